import { beforeEach, describe, expect, it, vi } from 'vitest';
import { messageApi } from '../api/messages';
import type { ChannelMessage, ReactionRecord } from '../api/types';
import {
  HIGHLIGHT_MS,
  highlightShown,
  isRecentUnread,
  loadNewerMessages,
  loadOlderMessages,
  openChannelTimeline,
  reactionsAfterOwnAction,
  receiveNewMessage,
  showsAuthorHeader,
  unreadDividerId,
  useMessageStore,
  type MessageState,
} from './messageStore';
import { MAX_KEPT_MESSAGES } from './messageLists';
import { useReadStateStore } from './readStateStore';
import { channelMessageRecord } from '../test/records';

let clock = Date.parse('2026-03-01T10:00:00Z');
const message = (id: string, extra: Partial<ChannelMessage> = {}): ChannelMessage =>
  channelMessageRecord(id, {
    authorId: 'other',
    authorDisplayName: 'Other',
    authorUsername: 'other',
    createdAt: new Date((clock += 60_000)).toISOString(),
    ...extra,
  });

const reaction = (key: string, count: number, mine: boolean): ReactionRecord => ({
  key,
  kind: 'unicode',
  unicodeEmoji: key,
  count,
  reactedByCurrentUser: mine,
});

const store = () => useMessageStore.getState();
const ids = (channelId = 'c1') => (store().messages[channelId] ?? []).map((m) => m.id);

beforeEach(() => {
  store().reset();
  useReadStateStore.getState().reset();
});

describe('message lists', () => {
  it('appendMessage adds a message once and reports whether it was added', () => {
    const m = message('m1');
    expect(store().appendMessage(m)).toBe(true);
    const before = store();
    expect(store().appendMessage({ ...m, content: 'again' })).toBe(false);
    expect(store()).toBe(before);
    expect(store().messages.c1).toEqual([m]);
  });

  it('prependMessages adds only the missing messages in front, keeping the given order, and replaces the paging state', () => {
    store().setMessages('c1', [message('m3'), message('m4')], true, 'm3');
    const stored = store().messages.c1;
    store().prependMessages('c1', [message('m1'), message('m2'), message('m3'), message('m2')], false, 'm1');
    expect(ids()).toEqual(['m1', 'm2', 'm3', 'm4']);
    expect(store().messages.c1[2]).toBe(stored[0]);
    expect(store().hasMore.c1).toBe(false);
    expect(store().oldestId.c1).toBe('m1');

    const before = store();
    store().prependMessages('c1', [message('m1')], false, 'm1');
    expect(store()).toBe(before);
  });

  it('updateMessage and deleteMessage touch only stored messages, and follow the reply target', () => {
    const target = message('m1');
    store().setMessages('c1', [target, message('m2')], false, 'm1');
    store().setReplyTarget('c1', target);
    const before = store();
    store().updateMessage(message('unknown'));
    store().deleteMessage('c1', 'unknown');
    store().deleteMessage('other-channel', 'm1');
    expect(store()).toBe(before);

    store().updateMessage({ ...target, content: 'edited', editedAt: '2026-03-02T00:00:00Z' });
    expect(store().messages.c1[0].content).toBe('edited');
    expect(store().messages.c1[1]).toBe(before.messages.c1[1]);
    expect(store().replyTargets.c1?.content).toBe('edited');
    expect(before.messages.c1[0].content).toBe('message m1');

    store().deleteMessage('c1', 'm1');
    expect(ids()).toEqual(['m2']);
    expect(store().replyTargets.c1).toBeNull();
  });

  it('mergeMessageReactions keeps the user\u2019s own flags by key; setMessageReactions takes the given flags', () => {
    store().setMessages(
      'c1',
      [message('m1', { reactions: [reaction('👍', 2, true), reaction('🎉', 1, false)] })],
      false,
      'm1',
    );
    store().mergeMessageReactions('c1', 'm1', [
      { ...reaction('👍', 3, false) },
      { ...reaction('🎉', 2, true) },
      { ...reaction('🔥', 1, true) },
    ]);
    expect(store().messages.c1[0].reactions.map((r) => [r.key, r.count, r.reactedByCurrentUser])).toEqual([
      ['👍', 3, true],
      ['🎉', 2, false],
      ['🔥', 1, false],
    ]);
    store().setMessageReactions('c1', 'm1', [reaction('🔥', 1, true)]);
    expect(store().messages.c1[0].reactions).toEqual([reaction('🔥', 1, true)]);
  });

  it('updateAuthorProfile updates the author\u2019s messages, replies to them and reply targets, leaving absent fields', () => {
    const own = message('m1', { authorId: 'u1', authorUsername: 'old-name' });
    const reply = message('m2', {
      replyTo: { id: 'm1', authorId: 'u1', authorDisplayName: 'Old', authorAvatarUrl: 'a.png' },
    });
    const unrelated = message('m3');
    store().setMessages('c1', [own, reply, unrelated], false, 'm1');
    store().setReplyTarget('c2', own);
    store().updateAuthorProfile('u1', { authorDisplayName: 'New' });
    const [a, b, c] = store().messages.c1;
    expect(a).toMatchObject({ authorDisplayName: 'New', authorUsername: 'old-name' });
    expect(b.replyTo).toMatchObject({ authorDisplayName: 'New', authorAvatarUrl: 'a.png' });
    expect(c).toBe(unrelated);
    expect(store().replyTargets.c2?.authorDisplayName).toBe('New');

    const before = store();
    store().updateAuthorProfile('u1', { authorDisplayName: 'New' });
    store().updateAuthorProfile('nobody', { authorDisplayName: 'X' });
    expect(store()).toBe(before);
  });

  it.each<[string, (s: MessageState) => void]>([
    ['setLoading with the same flag', (s) => s.setLoading('c1', false)],
    ['clearReplyTarget without a target', (s) => s.clearReplyTarget('c1')],
    ['clearPendingJumpTarget without a target', (s) => s.clearPendingJumpTarget()],
    ['setHighlightedMessageId with the same id', (s) => s.setHighlightedMessageId(null)],
    ['setJumpLoading with the same flag', (s) => s.setJumpLoading(false)],
    ['setMessageReactions for an unknown message', (s) => s.setMessageReactions('c1', 'x', [])],
  ])('%s returns the same state', (_name, operation) => {
    store().setLoading('c1', false);
    const before = store();
    operation(before);
    expect(store()).toBe(before);
  });
});

describe('jump targets', () => {
  it('queuing the very same target while it loads changes nothing, another target replaces it', () => {
    const target = { channelId: 'c1', messageId: 'm1', source: 'search' as const };
    store().queueJumpTarget(target);
    const before = store();
    expect(before.jumpLoading).toBe(true);
    store().queueJumpTarget({ ...target });
    expect(store()).toBe(before);
    store().queueJumpTarget({ ...target, source: 'reply' });
    expect(store().pendingJumpTarget?.source).toBe('reply');
  });

  it('queuing the same target twice while it loads triggers one context load', async () => {
    const context = vi
      .spyOn(messageApi, 'getMessageContext')
      .mockResolvedValue({ messages: [message('m1')], hasOlder: false, messageId: 'm1' });
    const target = { channelId: 'c1', messageId: 'm1', source: 'notification' as const };
    // The timeline reopens the channel whenever a new target for it is queued; the second queue is no new target.
    let opens = 0;
    let last = store().pendingJumpTarget;
    const unsubscribe = useMessageStore.subscribe((state) => {
      const changed = state.pendingJumpTarget !== last;
      last = state.pendingJumpTarget;
      if (changed && state.pendingJumpTarget?.channelId === 'c1') {
        opens += 1;
        void openChannelTimeline('c1');
      }
    });
    store().queueJumpTarget(target);
    store().queueJumpTarget({ ...target });
    await vi.waitFor(() => expect(store().highlightedMessageId).toBe('m1'));
    unsubscribe();
    expect(opens).toBe(1);
    expect(context).toHaveBeenCalledTimes(1);
  });

  it.each<[string, boolean | undefined, number, boolean]>([
    ['the service says newer ones exist', true, 3, true],
    ['the service says it reaches the end', false, 25, false],
    ['an answer without the flag, full after the target', undefined, 25, true],
    ['an answer without the flag, short after the target', undefined, 24, false],
  ])('a jump whose context is read: %s', async (_name, hasNewer, after, flagged) => {
    const around = [
      message('before'),
      message('target'),
      ...Array.from({ length: after }, (_, index) => message(`after${index}`)),
    ];
    vi.spyOn(messageApi, 'getMessageContext').mockResolvedValue({
      messages: around,
      hasOlder: true,
      hasNewer,
      messageId: 'target',
    });
    store().queueJumpTarget({ channelId: 'c1', messageId: 'target', source: 'search' });
    await expect(openChannelTimeline('c1')).resolves.toEqual({ status: 'jumped', messageId: 'target' });
    expect(ids()).toEqual(around.map((m) => m.id));
    expect(store().hasNewer.c1 === true).toBe(flagged);
    // Newer than the context: counted, not glued to the stretch read.
    expect(receiveNewMessage(message('live'), 'me')).toBe(!flagged);
  });

  it('a jump within the timeline on screen highlights a loaded message in place, and reads the context of any other', async () => {
    const loaded = [message('m1'), message('m2'), message('m3')];
    store().setMessages('c1', loaded, true, 'm1');
    const context = vi
      .spyOn(messageApi, 'getMessageContext')
      .mockResolvedValue({ messages: [message('old')], hasOlder: true, hasNewer: true, messageId: 'old' });

    store().queueJumpTarget({ channelId: 'c1', messageId: 'm2', source: 'reply' });
    await expect(openChannelTimeline('c1', { onScreen: true })).resolves.toEqual({ status: 'jumped', messageId: 'm2' });
    expect(context).not.toHaveBeenCalled();
    expect(store().messages.c1).toBe(loaded);
    expect(store()).toMatchObject({ highlightedMessageId: 'm2', pendingJumpTarget: null });

    store().queueJumpTarget({ channelId: 'c1', messageId: 'old', source: 'reply' });
    await expect(openChannelTimeline('c1', { onScreen: true })).resolves.toEqual({
      status: 'jumped',
      messageId: 'old',
    });
    expect(context).toHaveBeenCalledTimes(1);
    expect(ids()).toEqual(['old']);
  });

  it('the highlight ends the jump and goes 2600 ms after the last highlighted message was shown', () => {
    vi.useFakeTimers();
    try {
      store().queueJumpTarget({ channelId: 'c1', messageId: 'm1', source: 'reply' });
      store().setHighlightedMessageId('m1');
      highlightShown('m1');
      expect(store().jumpLoading).toBe(false);
      vi.advanceTimersByTime(HIGHLIGHT_MS - 100);
      store().setHighlightedMessageId('m2');
      highlightShown('m2');
      vi.advanceTimersByTime(HIGHLIGHT_MS - 100);
      expect(store().highlightedMessageId).toBe('m2');
      vi.advanceTimersByTime(100);
      expect(store().highlightedMessageId).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('a newer opening of the same channel wins over a slower earlier one', async () => {
    let answerFirst: (page: {
      messages: ChannelMessage[];
      hasMore: boolean;
      oldestId: string | null;
    }) => void = () => {};
    vi.spyOn(messageApi, 'getMessages')
      .mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce({ messages: [message('new')], hasMore: false, oldestId: 'new' });
    const first = openChannelTimeline('c1');
    await expect(openChannelTimeline('c1')).resolves.toEqual({ status: 'latest' });
    answerFirst({ messages: [message('stale')], hasMore: false, oldestId: 'stale' });
    await expect(first).resolves.toEqual({ status: 'superseded' });
    expect(ids()).toEqual(['new']);
    expect(store().loading.c1).toBe(false);
  });

  it('keeps a message that arrived on the hub while the newest page was on its way', async () => {
    const older = message('m1');
    const paged = message('m2');
    let answer: (page: { messages: ChannelMessage[]; hasMore: boolean; oldestId: string | null }) => void = () => {};
    vi.spyOn(messageApi, 'getMessages').mockImplementationOnce(() => new Promise((resolve) => (answer = resolve)));
    const opening = openChannelTimeline('c1');
    receiveNewMessage(message('live'), 'me');
    answer({ messages: [older, paged], hasMore: false, oldestId: 'm1' });
    await expect(opening).resolves.toEqual({ status: 'latest' });
    expect(ids()).toEqual(['m1', 'm2', 'live']);
  });
});

describe('new messages and unread counts', () => {
  const readState = () => useReadStateStore.getState();

  it('counts a message once, even when it is delivered twice', () => {
    const m = message('m1');
    expect(receiveNewMessage(m, 'me')).toBe(true);
    expect(receiveNewMessage(m, 'me')).toBe(false);
    expect(readState().counts.c1).toBe(1);
    // The counter itself ignores a repeated message id too, also after the count was cleared.
    readState().incrementFromMessage('c1', 'm1', m.createdAt);
    expect(readState().counts.c1).toBe(1);
    readState().clearCount('c1');
    readState().incrementFromMessage('c1', 'm1', m.createdAt);
    expect(readState().counts.c1).toBe(0);
  });

  it('never counts the user\u2019s own messages, nor messages in the channel watched at its end', () => {
    receiveNewMessage(message('mine', { authorId: 'me' }), 'me');
    readState().setViewportState('c1', true);
    receiveNewMessage(message('seen'), 'me');
    expect(readState().counts.c1 ?? 0).toBe(0);
    expect(ids()).toEqual(['mine', 'seen']);

    readState().setViewportState('c1', false);
    const scrolledUp = message('scrolled-up');
    receiveNewMessage(scrolledUp, 'me');
    expect(readState().counts.c1).toBe(1);
    expect(readState().firstUnreadMessageId.c1).toBe('scrolled-up');
    expect(readState().firstUnreadAt.c1).toBe(scrolledUp.createdAt);
  });

  it('two messages in a channel not on screen keep the first as the first unread', () => {
    const first = message('m1', { channelId: 'c2' });
    receiveNewMessage(first, 'me');
    receiveNewMessage(message('m2', { channelId: 'c2' }), 'me');
    expect(readState().counts.c2).toBe(2);
    expect(readState().firstUnreadMessageId.c2).toBe('m1');
    expect(readState().firstUnreadAt.c2).toBe(first.createdAt);
  });

  it.each<[string, boolean | null, number]>([
    ['not on screen', null, MAX_KEPT_MESSAGES],
    ['followed at its end', true, MAX_KEPT_MESSAGES],
    ['read further back', false, MAX_KEPT_MESSAGES],
  ])('a long burst into a channel %s', async (_name, atEnd, kept) => {
    if (atEnd !== null) readState().setViewportState('c1', atEnd);
    const burst = Array.from({ length: MAX_KEPT_MESSAGES + 20 }, (_, index) => message(`m${index}`));
    // Whether a full list stayed the very same object as messages came (nothing to render again).
    let fullUntouched = true;
    for (const m of burst) {
      const before = store().messages.c1;
      receiveNewMessage(m, 'me');
      if (before?.length === kept && store().messages.c1 !== before) fullUntouched = false;
    }
    if (atEnd === false) {
      // Read further back, the loaded stretch stays; what does not fit waits to be paged in.
      expect(ids()).toEqual(burst.slice(0, kept).map((m) => m.id));
      expect(store().hasNewer.c1).toBe(true);
      expect(fullUntouched).toBe(true);
      return;
    }
    expect(ids()).toEqual(burst.slice(burst.length - kept).map((m) => m.id));
    // The dropped messages are the next older page, fetched again before the oldest kept one.
    expect(store().hasMore.c1).toBe(true);
    expect(store().oldestId.c1).toBe(`m20`);
    const older = vi
      .spyOn(messageApi, 'getMessages')
      .mockResolvedValue({ messages: burst.slice(0, 20), hasMore: false, oldestId: 'm0' });
    expect(await loadOlderMessages('c1')).toBe(true);
    expect(older).toHaveBeenCalledWith('c1', expect.objectContaining({ before: 'm20' }));
    // Paged back past the kept size, the newest make room.
    expect(ids()).toEqual(burst.slice(0, MAX_KEPT_MESSAGES).map((m) => m.id));
    expect(store().hasNewer.c1).toBe(true);
  });

  it('paging back past the kept size drops the newest, which come back page by page while live ones only count', async () => {
    const all = Array.from({ length: MAX_KEPT_MESSAGES + 60 }, (_, index) => message(`h${index}`));
    const tail = all.slice(60);
    store().setMessages('c1', tail, true, tail[0].id);
    readState().setViewportState('c1', false);
    vi.spyOn(messageApi, 'getMessages').mockResolvedValue({
      messages: all.slice(10, 60),
      hasMore: true,
      oldestId: 'h10',
    });
    expect(await loadOlderMessages('c1')).toBe(true);
    expect(ids()).toEqual(all.slice(10, 10 + MAX_KEPT_MESSAGES).map((m) => m.id));
    expect(store().hasNewer.c1).toBe(true);

    // A live message beyond the dropped stretch is not glued to the loaded one, but counts as unread.
    expect(receiveNewMessage(message('live'), 'me')).toBe(false);
    expect(ids()).not.toContain('live');
    expect(readState().counts.c1).toBe(1);

    const cursor = all[9 + MAX_KEPT_MESSAGES];
    const context = vi.spyOn(messageApi, 'getMessageContext').mockResolvedValue({
      messages: [cursor, ...all.slice(10 + MAX_KEPT_MESSAGES)],
      hasOlder: true,
      hasNewer: false,
      messageId: cursor.id,
    });
    expect(await loadNewerMessages('c1')).toBe(true);
    expect(context).toHaveBeenCalledWith('c1', cursor.id, { before: 0, after: 50 });
    expect(ids()).toEqual(all.slice(60).map((m) => m.id));
    expect(store().hasNewer.c1).toBe(false);
    expect(store().oldestId.c1).toBe('h60');

    store().setMessages('c1', [message('fresh')], false, 'fresh');
    expect(store().hasNewer.c1).toBe(false);
  });

  it('opening a channel clears its count but keeps the markers', async () => {
    vi.spyOn(messageApi, 'getMessages').mockResolvedValue({ messages: [], hasMore: false, oldestId: null });
    receiveNewMessage(message('m1'), 'me');
    await openChannelTimeline('c1');
    expect(readState().counts.c1).toBe(0);
    expect(readState().firstUnreadMessageId.c1).toBe('m1');
  });
});

describe('what the timeline shows', () => {
  it('puts one divider before the first recent-unread message, never before own or pre-join messages', () => {
    const beforeJoin = message('before-join');
    const joinedAt = new Date(Date.parse(beforeJoin.createdAt) + 30_000).toISOString();
    const read = message('read');
    const firstUnread = message('first-unread');
    const own = message('own', { authorId: 'me' });
    const later = message('later');
    const list = [beforeJoin, read, firstUnread, own, later];
    const context = {
      currentUserId: 'me',
      joinedAt,
      firstUnreadMessageId: 'first-unread',
      firstUnreadAt: firstUnread.createdAt,
    };
    expect(list.map((m) => isRecentUnread(m, context))).toEqual([false, false, true, false, true]);
    // The user's own reply between unread messages does not start a second divider.
    expect(unreadDividerId(list, context)).toBe('first-unread');
    // Unread marked by time only: the first later message from someone else, not the user's own.
    expect(unreadDividerId([read, own, later], { currentUserId: 'me', firstUnreadAt: read.createdAt })).toBe('later');

    // A message from before the user joined never shows the divider, even when named as first unread.
    expect(unreadDividerId(list, { ...context, firstUnreadMessageId: 'before-join', firstUnreadAt: null })).toBeNull();
    expect(
      isRecentUnread(message('bad-time', { createdAt: 'not a time' }), {
        currentUserId: 'me',
        firstUnreadAt: '2000-01-01T00:00:00Z',
      }),
    ).toBe(false);
  });

  it('shows the author header for the first message, a new author, or after five minutes', () => {
    const t0 = Date.parse('2026-04-01T12:00:00Z');
    const at = (seconds: number) => new Date(t0 + seconds * 1000).toISOString();
    const list = [
      message('a', { authorId: 'x', createdAt: at(0) }),
      message('b', { authorId: 'x', createdAt: at(300) }),
      message('c', { authorId: 'x', createdAt: at(601) }),
      message('d', { authorId: 'y', createdAt: at(602) }),
    ];
    expect(list.map((_, i) => showsAuthorHeader(list, i))).toEqual([true, false, true, true]);
  });

  it.each<
    [
      string,
      ReactionRecord[],
      { unicodeEmoji: string } | { customEmojiId: string },
      boolean,
      [string, number, boolean][],
    ]
  >([
    [
      'adding a new emoji appends it as the user\u2019s',
      [reaction('👍', 2, false)],
      { unicodeEmoji: '🎉' },
      true,
      [
        ['👍', 2, false],
        ['🎉', 1, true],
      ],
    ],
    ['adding an existing one raises it', [reaction('👍', 2, false)], { unicodeEmoji: '👍' }, true, [['👍', 3, true]]],
    [
      'adding one already reacted changes nothing',
      [reaction('👍', 2, true)],
      { unicodeEmoji: '👍' },
      true,
      [['👍', 2, true]],
    ],
    ['removing lowers the count', [reaction('👍', 2, true)], { unicodeEmoji: '👍' }, false, [['👍', 1, false]]],
    ['removing the last one drops it', [reaction('👍', 1, true)], { unicodeEmoji: '👍' }, false, []],
    [
      'removing an unknown one changes nothing',
      [reaction('👍', 1, true)],
      { unicodeEmoji: '🎉' },
      false,
      [['👍', 1, true]],
    ],
    [
      'a custom emoji is found by its id',
      [{ key: 'k', kind: 'custom', customEmoji: { id: 'e1' }, count: 1, reactedByCurrentUser: false }],
      { customEmojiId: 'e1' },
      true,
      [['k', 2, true]],
    ],
  ])('%s', (_name, reactions, target, adding, expected) => {
    const result = reactionsAfterOwnAction(reactions, target, adding);
    expect(result.map((r) => [r.key, r.count, r.reactedByCurrentUser])).toEqual(expected);
  });
});
