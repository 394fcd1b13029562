import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { friendsApi } from '../api';
import type { ConversationSummary, FriendsOverview, ReactionRecord } from '../api/types';
import { appendConversationMessage, sortConversations, useConversationStore } from './conversationStore';
import { MAX_KEPT_MESSAGES } from './messageLists';
import { useReadStateStore } from './readStateStore';
import { conversationMessageRecord } from '../test/records';
import {
  asFriendsOverview,
  changeUserSearch,
  loadFriendsOverview,
  refreshUserSearch,
  useFriendsStore,
  USER_SEARCH_DEBOUNCE_MS,
} from './friendsStore';

const message = conversationMessageRecord;

const summary = (id: string, extra: Partial<ConversationSummary> = {}): ConversationSummary => ({
  id,
  type: 'direct',
  name: null,
  members: [
    { userId: 'u1', username: 'deniz', displayName: 'Deniz', avatarUrl: null, status: 'online', isOwner: false },
    { userId: 'u2', username: 'mert', displayName: 'Mert', avatarUrl: null, status: 'online', isOwner: false },
  ],
  lastMessage: null,
  lastMessageAt: null,
  updatedAt: '2026-03-01T09:00:00Z',
  ...extra,
});

const reaction = (key: string, count: number, mine: boolean): ReactionRecord => ({
  key,
  kind: 'unicode',
  unicodeEmoji: key,
  count,
  reactedByCurrentUser: mine,
});

const overview = (): FriendsOverview => ({
  friends: [
    {
      userId: 'u2',
      username: 'mert',
      displayName: 'Mert',
      avatarUrl: null,
      status: 'online',
      directConversationId: 'c1',
      friendsSince: '2026-01-01T00:00:00Z',
    },
  ],
  incomingRequests: [
    {
      friendshipId: 'f1',
      createdAt: '2026-02-01T00:00:00Z',
      user: { userId: 'u3', username: 'ayse', displayName: 'Ayşe', avatarUrl: null, status: 'idle' },
    },
  ],
  outgoingRequests: [],
  blockedUsers: [{ userId: 'u4', username: 'john', displayName: 'John', avatarUrl: null }],
  blockedByUsers: [],
});

beforeEach(() => {
  useConversationStore.getState().reset();
  useFriendsStore.getState().reset();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('conversation messages', () => {
  it('keeps the newest messages like a channel while the conversation is not read further back', () => {
    useReadStateStore.getState().reset();
    for (let index = 0; index <= MAX_KEPT_MESSAGES; index++) appendConversationMessage(message(`m${index}`));
    let state = useConversationStore.getState();
    expect(state.messages.c1).toHaveLength(MAX_KEPT_MESSAGES);
    expect(state.messages.c1[0].id).toBe('m1');
    // The dropped one is the next older page.
    expect([state.hasMore.c1, state.oldestId.c1]).toEqual([true, 'm1']);

    // Read further back: nothing is dropped under the reader.
    useReadStateStore.getState().setViewportState('c1', false);
    appendConversationMessage(message('late'));
    state = useConversationStore.getState();
    expect(state.messages.c1).toHaveLength(MAX_KEPT_MESSAGES + 1);
    useReadStateStore.getState().reset();
  });

  it('appends idempotently by id, so the send answer and its hub event leave one copy', () => {
    const store = useConversationStore.getState();
    expect(store.appendMessage(message('m1'))).toBe(true);
    const before = useConversationStore.getState();
    expect(store.appendMessage(message('m1', { content: 'again' }))).toBe(false);
    expect(useConversationStore.getState()).toBe(before);
    expect(useConversationStore.getState().messages.c1.map((m) => m.content)).toEqual(['message m1']);
  });

  it('prepends only unknown messages, replaces the paging state and keeps order oldest first', () => {
    const store = useConversationStore.getState();
    store.setMessages('c1', [message('m3'), message('m4')], true, 'm3');
    store.prependMessages('c1', [message('m1'), message('m2'), message('m3')], false, 'm1');
    const state = useConversationStore.getState();
    expect(state.messages.c1.map((m) => m.id)).toEqual(['m1', 'm2', 'm3', 'm4']);
    expect(state.hasMore.c1).toBe(false);
    expect(state.oldestId.c1).toBe('m1');
    // The same page again changes nothing at all.
    store.prependMessages('c1', [message('m1')], false, 'm1');
    expect(useConversationStore.getState()).toBe(state);
  });

  it('merges hub reactions keeping the user own flags by key, new keys unflagged', () => {
    const store = useConversationStore.getState();
    store.setMessages(
      'c1',
      [message('m1', { reactions: [reaction('👍', 1, true), reaction('🎉', 2, false)] })],
      false,
      null,
    );
    // The service's broadcast has no notion of "me": every flag arrives false (or wrong).
    store.mergeConversationMessageReactions('c1', 'm1', [
      reaction('👍', 2, false),
      reaction('🎉', 1, true),
      reaction('🔥', 1, true),
    ]);
    expect(useConversationStore.getState().messages.c1[0].reactions).toEqual([
      reaction('👍', 2, true),
      reaction('🎉', 1, false),
      reaction('🔥', 1, false),
    ]);
  });

  it('updates, replaces reactions of and deletes one message; unknown ids change nothing', () => {
    const store = useConversationStore.getState();
    store.setMessages('c1', [message('m1'), message('m2')], false, null);
    store.updateMessage(message('m2', { content: 'edited', editedAt: '2026-03-01T11:00:00Z' }));
    store.setConversationMessageReactions('c1', 'm1', [reaction('👍', 1, true)]);
    let state = useConversationStore.getState();
    expect(state.messages.c1[1].content).toBe('edited');
    expect(state.messages.c1[0].reactions).toEqual([reaction('👍', 1, true)]);
    store.updateMessage(message('zz'));
    store.deleteMessage('c1', 'zz');
    store.deleteMessage('other', 'm1');
    expect(useConversationStore.getState()).toBe(state);
    store.deleteMessage('c1', 'm1');
    state = useConversationStore.getState();
    expect(state.messages.c1.map((m) => m.id)).toEqual(['m2']);
  });

  it('an edit of the last message renews the inbox preview, even before the conversation is opened', () => {
    const store = useConversationStore.getState();
    store.setConversationSummaries([summary('c1', { lastMessage: message('m2', { content: 'typo' }) })]);
    store.updateMessage(message('m1', { content: 'older edit' }));
    expect(useConversationStore.getState().summaries.c1.lastMessage?.content).toBe('typo');
    store.updateMessage(message('m2', { content: 'fixed', editedAt: '2026-03-01T11:00:00Z' }));
    expect(useConversationStore.getState().summaries.c1.lastMessage?.content).toBe('fixed');
  });

  it('sets loading only when it changes', () => {
    const store = useConversationStore.getState();
    store.setLoading('c1', true);
    const state = useConversationStore.getState();
    store.setLoading('c1', true);
    expect(useConversationStore.getState()).toBe(state);
    expect(state.loading.c1).toBe(true);
  });
});

describe('conversation summaries', () => {
  it('replaces the inbox wholesale (an empty list empties it) and upserts one at a time', () => {
    const store = useConversationStore.getState();
    store.setConversationSummaries([summary('c1'), summary('c2')]);
    store.upsertConversationSummary(summary('c2', { name: 'renamed' }));
    store.upsertConversationSummary(summary('c3'));
    expect(Object.keys(useConversationStore.getState().summaries).sort()).toEqual(['c1', 'c2', 'c3']);
    expect(useConversationStore.getState().summaries.c2.name).toBe('renamed');
    store.setConversationSummaries([]);
    expect(useConversationStore.getState().summaries).toEqual({});
  });

  it('sorts newest first by last message, else by last update', () => {
    const list = [
      summary('old', { lastMessageAt: '2026-01-01T00:00:00Z', updatedAt: '2026-03-05T00:00:00Z' }),
      summary('quiet', { lastMessageAt: null, updatedAt: '2026-02-01T00:00:00Z' }),
      summary('new', { lastMessageAt: '2026-03-01T00:00:00Z' }),
    ];
    expect(sortConversations(list).map((c) => c.id)).toEqual(['new', 'quiet', 'old']);
  });
});

describe('profile propagation', () => {
  it('reaches members, last messages, messages and replies in the conversation store', () => {
    const store = useConversationStore.getState();
    store.setConversationSummaries([summary('c1', { lastMessage: message('m0') })]);
    store.setMessages(
      'c1',
      [
        message('m1'),
        message('m2', {
          authorId: 'u1',
          replyTo: { id: 'm1', authorId: 'u2', authorDisplayName: 'Mert', authorAvatarUrl: null },
        }),
      ],
      false,
      null,
    );
    store.updateUserProfile('u2', { authorDisplayName: 'Mert K.', authorAvatarUrl: 'https://cdn.test/a.png' });
    const state = useConversationStore.getState();
    const member = state.summaries.c1.members.find((m) => m.userId === 'u2')!;
    // Without a username every stored username stays.
    expect(member).toMatchObject({ displayName: 'Mert K.', avatarUrl: 'https://cdn.test/a.png', username: 'mert' });
    expect(state.summaries.c1.members[0].displayName).toBe('Deniz');
    expect(state.summaries.c1.lastMessage).toMatchObject({ authorDisplayName: 'Mert K.', authorUsername: 'mert' });
    expect(state.messages.c1[0]).toMatchObject({
      authorDisplayName: 'Mert K.',
      authorAvatarUrl: 'https://cdn.test/a.png',
    });
    expect(state.messages.c1[1].authorDisplayName).toBe('Mert');
    expect(state.messages.c1[1].replyTo).toMatchObject({
      authorDisplayName: 'Mert K.',
      authorAvatarUrl: 'https://cdn.test/a.png',
    });

    store.updateUserProfile('u2', { authorUsername: 'mertk' });
    expect(useConversationStore.getState().summaries.c1.members[1]).toMatchObject({
      username: 'mertk',
      displayName: 'Mert K.',
    });
    const unchanged = useConversationStore.getState();
    store.updateUserProfile('nobody', { authorDisplayName: 'X' });
    expect(useConversationStore.getState()).toBe(unchanged);
  });

  it('reaches friends, requests, blocked entries and search results in the friends store', () => {
    const store = useFriendsStore.getState();
    store.applyOverview({
      ...overview(),
      blockedByUsers: [{ userId: 'u3', username: 'ayse', displayName: 'Ayşe', avatarUrl: null }],
    });
    store.setSearchResults([
      {
        userId: 'u3',
        username: 'ayse',
        displayName: 'Ayşe',
        avatarUrl: null,
        status: 'idle',
        relationshipState: 'incoming',
        friendshipId: 'f1',
      },
    ]);
    store.updateUserProfile('u3', { displayName: 'Ayşe Y.', avatarUrl: 'https://cdn.test/y.png' });
    const state = useFriendsStore.getState();
    expect(state.incomingRequests[0].user).toMatchObject({
      displayName: 'Ayşe Y.',
      avatarUrl: 'https://cdn.test/y.png',
      username: 'ayse',
    });
    expect(state.blockedByUsers[0].displayName).toBe('Ayşe Y.');
    expect(state.searchResults[0].displayName).toBe('Ayşe Y.');
    store.updateUserProfile('u2', { username: 'mert2' });
    expect(useFriendsStore.getState().friends[0]).toMatchObject({ username: 'mert2', displayName: 'Mert' });
  });
});

describe('friends store', () => {
  it('updates a friend status and removes a friend; unknown users change nothing', () => {
    const store = useFriendsStore.getState();
    store.applyOverview(overview());
    store.updateFriendStatus('u2', 'dnd');
    expect(useFriendsStore.getState().friends[0].status).toBe('dnd');
    const state = useFriendsStore.getState();
    store.updateFriendStatus('u9', 'online');
    store.removeFriend('u9');
    store.updateFriendStatus('u2', 'dnd');
    expect(useFriendsStore.getState()).toBe(state);
    store.removeFriend('u2');
    expect(useFriendsStore.getState().friends).toEqual([]);
  });

  it('reads an overview answer with missing lists or malformed entries as empty', () => {
    const read = asFriendsOverview({
      friends: [{ userId: 'u2' }, null, { nope: 1 }],
      incomingRequests: [{ friendshipId: 'f', user: {} }],
    });
    expect(read.friends.map((f) => f.userId)).toEqual(['u2']);
    expect(read).toMatchObject({ incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] });
  });

  it('a failed first overview load leaves five empty lists, loaded; a failed reload keeps the loaded overview', async () => {
    const getOverview = vi.spyOn(friendsApi, 'getOverview').mockRejectedValue(new Error('offline'));
    await loadFriendsOverview();
    expect(useFriendsStore.getState()).toMatchObject({
      ...asFriendsOverview({}),
      overviewLoaded: true,
      overviewLoading: false,
    });

    getOverview.mockResolvedValueOnce(overview());
    await loadFriendsOverview();
    expect(useFriendsStore.getState().friends).toHaveLength(1);
    await loadFriendsOverview();
    expect(useFriendsStore.getState()).toMatchObject({ overviewLoaded: true, overviewLoading: false });
    expect(useFriendsStore.getState().friends).toHaveLength(1);
  });
});

describe('user search', () => {
  it('sends nothing under two characters and searches 240 ms after the last change, dropping older answers', async () => {
    vi.useFakeTimers();
    const search = vi.spyOn(friendsApi, 'search').mockImplementation(async (q: string) => [
      {
        userId: `id-${q}`,
        username: q,
        displayName: q,
        avatarUrl: null,
        status: 'online',
        relationshipState: 'none',
      },
    ]);
    changeUserSearch(' a ');
    await vi.advanceTimersByTimeAsync(1000);
    expect(search).not.toHaveBeenCalled();
    expect(useFriendsStore.getState()).toMatchObject({ searchQuery: ' a ', searchResults: [], searchLoading: false });

    changeUserSearch('ay');
    await vi.advanceTimersByTimeAsync(USER_SEARCH_DEBOUNCE_MS - 10);
    changeUserSearch('ays ');
    await vi.advanceTimersByTimeAsync(USER_SEARCH_DEBOUNCE_MS - 10);
    expect(search).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(10);
    expect(search).toHaveBeenCalledExactlyOnceWith('ays');
    expect(useFriendsStore.getState().searchResults).toEqual([
      {
        userId: 'id-ays',
        username: 'ays',
        displayName: 'ays',
        avatarUrl: null,
        status: 'online',
        relationshipState: 'none',
        friendshipId: null,
      },
    ]);

    // An answer that arrives after a newer search began is dropped.
    let release!: () => void;
    search.mockImplementationOnce(
      () =>
        new Promise(
          (resolve) =>
            (release = () =>
              resolve([{ userId: 'stale', username: 's', displayName: 's', avatarUrl: null, status: 'online' }])),
        ),
    );
    const stale = refreshUserSearch();
    changeUserSearch('x');
    release();
    await stale;
    expect(useFriendsStore.getState().searchResults).toEqual([]);
  });
});
