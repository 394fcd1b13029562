import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConversationMessage, ConversationSummary, FriendsOverview, MemberRecord } from '../api/types';
import { empty, installFetch, json, makeToken, sessionAnswer, type FetchHandler } from '../session/testFetch';
import { reloadStoredSession, writeSignedInSession } from '../session/tokenStorage';
import { useAuthStore } from '../stores/authStore';
import { useConversationStore } from '../stores/conversationStore';
import { useFriendsStore } from '../stores/friendsStore';
import { useMessageStore } from '../stores/messageStore';
import { useServerStore } from '../stores/serverStore';
import { useVoiceStore } from '../stores/voiceStore';
import { allChatEventHandlers, type HubEventHandler } from './events';
import './socialEvents';
import { conversationMessageRecord } from '../test/records';

const ME = 'user-1';
const hub = { leaveChannel: async () => undefined, leaveServer: async () => undefined };
let handlers: Record<string, HubEventHandler>;

const message = (id: string, extra: Partial<ConversationMessage> = {}) =>
  conversationMessageRecord(id, { authorId: 'user-2', content: id, ...extra });

const summary = (id: string, name: string | null = null): ConversationSummary => ({
  id,
  type: 'group',
  name,
  members: [
    { userId: 'user-2', username: 'mert', displayName: 'Mert', avatarUrl: null, status: 'online', isOwner: true },
  ],
  lastMessage: null,
  lastMessageAt: null,
  updatedAt: '2026-03-01T09:00:00Z',
});

const overview = (friendIds: string[]): FriendsOverview => ({
  friends: friendIds.map((userId) => ({
    userId,
    username: userId,
    displayName: userId,
    avatarUrl: null,
    status: 'online',
    directConversationId: null,
    friendsSince: '2026-01-01T00:00:00Z',
  })),
  incomingRequests: [],
  outgoingRequests: [],
  blockedUsers: [],
  blockedByUsers: [],
});

/** Lets the background reads started by a handler finish. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function serve(handler: FetchHandler) {
  return installFetch(handler);
}

beforeEach(() => {
  reloadStoredSession();
  const session = sessionAnswer(makeToken(3600), 'refresh-1', ME);
  writeSignedInSession(session);
  useAuthStore.setState({ user: session.user, isAuthenticated: true });
  useConversationStore.getState().reset();
  useFriendsStore.getState().reset();
  useServerStore.getState().reset();
  useMessageStore.getState().reset();
  useVoiceStore.getState().resetAll();
  handlers = allChatEventHandlers(hub);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('friendship events', () => {
  it('FriendshipUpdated reloads the overview and the direct conversation it names', async () => {
    const { requests } = serve((request) =>
      request.path === '/friends'
        ? json(overview(['user-2']))
        : request.path === '/conversations/c9'
          ? json(summary('c9', 'Fresh'))
          : empty(404),
    );
    handlers.FriendshipUpdated({ directConversationId: 'c9' });
    await settle();
    expect(requests.map((r) => r.path).sort()).toEqual(['/conversations/c9', '/friends']);
    expect(useFriendsStore.getState().friends.map((f) => f.userId)).toEqual(['user-2']);
    expect(useConversationStore.getState().summaries.c9.name).toBe('Fresh');
  });

  it('FriendshipRemoved drops the friend at once, even when the reload then fails', async () => {
    useFriendsStore.getState().applyOverview(overview(['user-2', 'user-3']));
    serve(() => json({ message: 'down' }, 503));
    handlers.FriendshipRemoved({ userId: 'user-2' });
    expect(useFriendsStore.getState().friends.map((f) => f.userId)).toEqual(['user-3']);
    await settle();
    expect(useFriendsStore.getState().friends.map((f) => f.userId)).toEqual(['user-3']);
  });

  it('a failed background reload of UserBlockUpdated or ConversationUpdated changes nothing', async () => {
    useFriendsStore.getState().applyOverview(overview(['user-2']));
    useConversationStore.getState().setConversationSummaries([summary('c1', 'Kept')]);
    const friends = useFriendsStore.getState();
    const conversations = useConversationStore.getState();
    const { requests } = serve(() => json({ message: 'down' }, 500));
    handlers.UserBlockUpdated({});
    handlers.ConversationUpdated({ conversationId: 'c1' });
    await settle();
    expect(requests).toHaveLength(2);
    expect(useFriendsStore.getState()).toBe(friends);
    expect(useConversationStore.getState()).toBe(conversations);
  });
});

describe('conversation message events', () => {
  it('create, update, react and delete reach the conversation store; malformed payloads are ignored', () => {
    useConversationStore.getState().setMessages(
      'c1',
      [
        message('m1', {
          reactions: [{ key: '👍', kind: 'unicode', unicodeEmoji: '👍', count: 1, reactedByCurrentUser: true }],
        }),
      ],
      false,
      null,
    );
    handlers.ConversationMessageCreated(message('m2') as never);
    handlers.ConversationMessageCreated(message('m2') as never);
    handlers.ConversationMessageCreated({ id: 'm3' });
    handlers.ConversationMessageUpdated(message('m2', { content: 'edited' }) as never);
    handlers.ConversationMessageReactionUpdated({
      conversationId: 'c1',
      messageId: 'm1',
      reactions: [{ key: '👍', kind: 'unicode', unicodeEmoji: '👍', count: 2, reactedByCurrentUser: false }],
    });
    let list = useConversationStore.getState().messages.c1;
    expect(list.map((m) => [m.id, m.content])).toEqual([
      ['m1', 'm1'],
      ['m2', 'edited'],
    ]);
    expect(list[0].reactions[0]).toMatchObject({ count: 2, reactedByCurrentUser: true });
    handlers.ConversationMessageDeleted({ conversationId: 'c1', messageId: 'm1' });
    list = useConversationStore.getState().messages.c1;
    expect(list.map((m) => m.id)).toEqual(['m2']);
  });
});

describe('UserProfileUpdated', () => {
  function seed(userId: string) {
    useServerStore
      .getState()
      .setMembers('s1', [{ userId, username: 'old', displayName: 'Old', avatarUrl: null } as unknown as MemberRecord]);
    useMessageStore.getState().setMessages(
      'ch1',
      [
        {
          id: 'cm1',
          channelId: 'ch1',
          authorId: userId,
          authorDisplayName: 'Old',
          authorAvatarUrl: null,
          authorUsername: 'old',
        } as never,
      ],
      false,
      null,
    );
    useFriendsStore.getState().applyOverview({
      ...overview([]),
      friends: [{ ...overview([userId]).friends[0], username: 'old', displayName: 'Old' }],
    });
    useConversationStore
      .getState()
      .setMessages(
        'c1',
        [message('m1', { authorId: userId, authorDisplayName: 'Old', authorUsername: 'old' })],
        false,
        null,
      );
    useVoiceStore.getState().upsertConversationParticipant('c1', {
      userId,
      displayName: 'Old',
      avatarUrl: 'https://cdn.test/v.png',
      isMuted: false,
      isSpeaking: false,
      isScreenSharing: false,
      screenShareLabel: null,
    });
  }

  it('reaches members, channel and conversation messages, friends and voice rosters, keeping usernames when absent', () => {
    seed('user-2');
    handlers.UserProfileUpdated({ userId: 'user-2', displayName: 'New', avatarUrl: 'https://cdn.test/n.png' });
    expect(useServerStore.getState().members.s1[0]).toMatchObject({
      displayName: 'New',
      avatarUrl: 'https://cdn.test/n.png',
      username: 'old',
    });
    expect(useMessageStore.getState().messages.ch1[0]).toMatchObject({
      authorDisplayName: 'New',
      authorUsername: 'old',
    });
    expect(useFriendsStore.getState().friends[0]).toMatchObject({ displayName: 'New', username: 'old' });
    expect(useConversationStore.getState().messages.c1[0]).toMatchObject({
      authorDisplayName: 'New',
      authorAvatarUrl: 'https://cdn.test/n.png',
      authorUsername: 'old',
    });
    expect(useVoiceStore.getState().conversationParticipants.c1[0]).toMatchObject({
      displayName: 'New',
      avatarUrl: 'https://cdn.test/n.png',
    });
    // Someone else's profile never touches the signed-in user's record.
    expect(useAuthStore.getState().user).toMatchObject({ displayName: 'Ada', username: 'ada' });
  });

  it('updates the signed-in user record, with the username when given', () => {
    handlers.UserProfileUpdated({ userId: ME, displayName: 'Ada L.', avatarUrl: null, username: 'adal' });
    expect(useAuthStore.getState().user).toMatchObject({ displayName: 'Ada L.', username: 'adal', avatarUrl: null });
  });
});
