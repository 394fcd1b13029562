import { beforeEach, describe, expect, it, vi } from 'vitest';
import { sessionAnswer } from '../session/testFetch';
import { reloadStoredSession, writeSignedInSession } from '../session/tokenStorage';
import { useConversationStore } from '../stores/conversationStore';
import { useFriendsStore } from '../stores/friendsStore';
import { useNotificationStore } from '../stores/notificationStore';
import { useServerStore } from '../stores/serverStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { allChatEventHandlers } from './events';
import { readWhatIsOnScreen, receiveNotification } from './notificationEvents';

const service = vi.hoisted(() => ({
  markRead: vi.fn(async (_id: string) => undefined),
  friends: vi.fn(
    async () =>
      ({
        friends: [{ userId: 'u9' }],
        incomingRequests: [],
        outgoingRequests: [],
        blockedUsers: [],
        blockedByUsers: [],
      }) as never,
  ),
  showNative: vi.fn(async (_item: unknown) => true),
  markChannel: vi.fn(async (_id: string) => undefined),
  markConversation: vi.fn(async (_id: string) => undefined),
}));

vi.mock('../api/direct', async (original) => ({
  ...(await original<typeof import('../api/direct')>()),
  markNotificationReadInBackground: service.markRead,
  fetchFriendsOverview: service.friends,
}));
vi.mock('../api/notifications', async (original) => {
  const actual = await original<typeof import('../api/notifications')>();
  return {
    ...actual,
    notificationApi: {
      ...actual.notificationApi,
      markChannelAsRead: service.markChannel,
      markConversationAsRead: service.markConversation,
    },
  };
});
vi.mock('../notifications/nativeNotifications', async (original) => ({
  ...(await original<typeof import('../notifications/nativeNotifications')>()),
  showNativeNotification: service.showNative,
}));

const ME = 'me';
const handlers = allChatEventHandlers({ leaveChannel: async () => undefined, leaveServer: async () => undefined });

function notification(fields: Record<string, unknown> = {}) {
  return {
    id: 'n1',
    type: 'user_tagged',
    serverId: 's1',
    channelId: 'c1',
    messageId: 'm1',
    actor: { userId: 'other', displayName: 'Mert', avatarUrl: null },
    body: 'hi <@me>',
    isRead: false,
    createdAt: '2026-01-01T10:00:00.000Z',
    ...fields,
  };
}

beforeEach(() => {
  reloadStoredSession();
  writeSignedInSession(sessionAnswer('access-1', 'refresh-1', ME));
  useNotificationStore.getState().reset();
  useServerStore.getState().reset();
  useConversationStore.getState().reset();
  useWorkspaceStore.getState().reset();
  useFriendsStore.getState().reset();
  service.markRead.mockClear();
  service.friends.mockClear();
  service.showNative.mockClear();
  service.markChannel.mockClear();
  service.markConversation.mockClear();
});

describe('NotificationCreated', () => {
  it('lists a notification from someone else and offers it to the native notifications', () => {
    useServerStore.getState().setActiveChannel('c2');
    handlers.NotificationCreated(notification());
    const state = useNotificationStore.getState();
    expect(state.notifications.map((item) => [item.id, item.type, item.actorDisplayName])).toEqual([
      ['n1', 'channelTag', 'Mert'],
    ]);
    expect(state.unreadCount).toBe(1);
    expect(service.showNative).toHaveBeenCalledWith(expect.objectContaining({ id: 'n1', channelId: 'c1' }));
    expect(service.markRead).not.toHaveBeenCalled();
    expect(service.friends).not.toHaveBeenCalled();
  });

  it("ignores the user's own action", () => {
    const before = useNotificationStore.getState();
    expect(receiveNotification(notification({ actor: { userId: ME, displayName: 'Me' } }))).toBe('ignored');
    expect(receiveNotification({ type: 'user_tagged' })).toBe('ignored');
    expect(useNotificationStore.getState()).toBe(before);
    expect(service.showNative).not.toHaveBeenCalled();
    expect(service.markRead).not.toHaveBeenCalled();
  });

  it('marks a notification for the open channel read on the service instead of listing it', () => {
    useServerStore.getState().setActiveChannel('c1');
    useNotificationStore.getState().applyCountsSnapshot({ unreadCount: 0, channelTagCounts: {} });
    expect(receiveNotification(notification())).toBe('read-in-channel');
    expect(useNotificationStore.getState().notifications).toEqual([]);
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(service.markRead).toHaveBeenCalledWith('n1');
    expect(service.showNative).not.toHaveBeenCalled();
  });

  it.each([
    ['hidden (in the tray or minimized)', () => vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden')],
    ['visible but without the focus', () => vi.spyOn(document, 'hasFocus').mockReturnValue(false)],
  ])(
    'lists and shows natively a mention of the open channel or conversation while the window is %s, and reads it once the user is back',
    (_label, leaveFront) => {
      leaveFront();
      useServerStore.getState().setActiveChannel('c1');
      expect(receiveNotification(notification())).toBe('listed');
      useWorkspaceStore.getState().setActiveWorkspace('friends');
      useConversationStore.getState().setActiveConversation('d1');
      const direct = notification({
        id: 'n2',
        type: 'conversation_message_received',
        serverId: null,
        channelId: null,
        conversationId: 'd1',
      });
      expect(receiveNotification(direct)).toBe('listed');
      expect(
        useNotificationStore
          .getState()
          .notifications.map((item) => [item.id, item.isRead])
          .sort(),
      ).toEqual([
        ['n1', false],
        ['n2', false],
      ]);
      expect(service.showNative.mock.calls.map(([item]) => (item as { id: string }).id)).toEqual(['n1', 'n2']);
      expect(service.markRead).not.toHaveBeenCalled();

      // Still away: nothing is read. Back in front: the open conversation's item is, then the channel's.
      readWhatIsOnScreen();
      expect(service.markConversation).not.toHaveBeenCalled();
      vi.restoreAllMocks();
      readWhatIsOnScreen();
      expect(service.markConversation).toHaveBeenCalledWith('d1');
      useWorkspaceStore.getState().setActiveWorkspace('server');
      readWhatIsOnScreen();
      expect(service.markChannel).toHaveBeenCalledWith('c1');
      expect(useNotificationStore.getState().notifications.map((item) => item.isRead)).toEqual([true, true]);
      expect(useNotificationStore.getState().unreadCount).toBe(0);
      readWhatIsOnScreen();
      expect([service.markChannel.mock.calls.length, service.markConversation.mock.calls.length]).toEqual([1, 1]);
    },
  );

  it('lists a mention of the last open channel while the home workspace shows', () => {
    useServerStore.getState().setActiveChannel('c1');
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    expect(receiveNotification(notification())).toBe('listed');
    expect(service.markRead).not.toHaveBeenCalled();
  });

  it("marks the open conversation's notifications read", () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useConversationStore.getState().setActiveConversation('d1');
    useNotificationStore.getState().setNotifications([
      { ...receiveable('old', 'd1'), isRead: false },
      { ...receiveable('other', 'd2'), isRead: false },
    ]);
    const arrival = receiveNotification(
      notification({
        id: 'n2',
        type: 'conversation_message_received',
        serverId: null,
        channelId: null,
        conversationId: 'd1',
      }),
    );
    expect(arrival).toBe('read-in-conversation');
    const state = useNotificationStore.getState();
    expect(state.notifications.map((item) => [item.id, item.isRead])).toEqual([
      ['old', true],
      ['other', false],
    ]);
    expect(state.unreadCount).toBe(1);
    expect(service.markRead).toHaveBeenCalledWith('n2');
  });

  it.each([
    ['a friend request', { type: 'friend_request_received', friendshipId: 'f1' }],
    ['an accepted request', { type: 'friend_request_accepted' }],
    ['any item with a friendship', { type: 'something_new', friendshipId: 'f2' }],
  ])('%s reloads the friends overview', async (_label, fields) => {
    receiveNotification(notification({ serverId: null, channelId: null, messageId: null, ...fields }));
    await vi.waitFor(() => expect(useFriendsStore.getState().friends).toEqual([{ userId: 'u9' }]));
    expect(service.friends).toHaveBeenCalledTimes(1);
  });

  it('an item already read is listed, not counted, and not marked again', () => {
    useServerStore.getState().setActiveChannel('c1');
    expect(receiveNotification(notification({ isRead: true }))).toBe('listed');
    expect(useNotificationStore.getState().unreadCount).toBe(0);
    expect(service.markRead).not.toHaveBeenCalled();
  });
});

describe('NotificationCountsUpdated', () => {
  it.each([
    [
      'a list of entries',
      {
        unreadCount: 4,
        channelTagCounts: [
          { channelId: 'c1', count: 2 },
          { channelId: 'c2', count: '3' },
          { channelId: 'c3', count: 0 },
        ],
      },
      4,
      { c1: 2 },
    ],
    ['a map', { unreadCount: 1, channelTagCounts: { c1: 1, c2: -1 } }, 1, { c1: 1 }],
    ['missing and mistyped fields', { unreadCount: '9' }, 0, {}],
  ])('applies %s as the service counts them', (_label, payload, total, tags) => {
    useNotificationStore.getState().setNotifications([receiveable('kept', 'd1')]);
    handlers.NotificationCountsUpdated(payload);
    const state = useNotificationStore.getState();
    expect(state.unreadCount).toBe(total);
    expect(state.channelTagCounts).toEqual(tags);
    expect(state.notifications.map((item) => item.id)).toEqual(['kept']);
  });
});

function receiveable(id: string, conversationId: string) {
  return {
    id,
    type: 'conversation' as const,
    rawType: 'conversation_message_received',
    friendshipId: null,
    serverId: null,
    serverName: null,
    channelId: null,
    channelName: null,
    messageId: null,
    conversationId,
    conversationName: null,
    conversationMessageId: null,
    actorId: 'other',
    actorDisplayName: null,
    actorAvatarUrl: null,
    title: null,
    body: null,
    preview: null,
    isRead: false,
    createdAt: id === 'old' ? '2026-01-01T09:00:00.000Z' : '2026-01-01T08:00:00.000Z',
    readAt: null,
  };
}
