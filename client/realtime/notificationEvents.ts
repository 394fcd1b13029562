// The chat hub's notification events: a new notification (marked read at once when the user is
// looking at its channel or conversation, otherwise listed and offered to the native
// notifications) and the service's own unread counts, which correct the local ones after every
// change.
import { fetchFriendsOverview, markNotificationReadInBackground } from '../api/direct';
import { normalizeChannelTagCounts, notificationApi, toNotificationItem } from '../api/notifications';
import type { NotificationItem } from '../api/types';
import { isApplicationInFront, showNativeNotification } from '../notifications/nativeNotifications';
import { getStoredUserId, hasStoredSession } from '../session/tokenStorage';
import { useConversationStore } from '../stores/conversationStore';
import { asFriendsOverview, useFriendsStore } from '../stores/friendsStore';
import { useNotificationStore } from '../stores/notificationStore';
import { useServerStore } from '../stores/serverStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { onHubResync } from './chatHub';
import { registerHubEventFamily, type HubEventHandler, type Payload } from './events';

/** What happened to an arriving notification (for tests and diagnostics). */
export type NotificationArrival = 'ignored' | 'read-in-channel' | 'read-in-conversation' | 'listed';

async function reloadFriendsOverview(): Promise<void> {
  const overview = await fetchFriendsOverview();
  if (overview) useFriendsStore.getState().applyOverview(asFriendsOverview(overview));
}

function isFriendItem(item: NotificationItem): boolean {
  return item.type === 'friendRequest' || item.type === 'friendAccepted' || item.friendshipId !== null;
}

/**
 * The channel the user is looking at: the active channel while the server workspace shows and the
 * application is in front (a window hidden in the tray, minimized or unfocused shows nothing).
 */
function viewedChannelId(): string | null {
  if (useWorkspaceStore.getState().activeWorkspace !== 'server' || !isApplicationInFront()) return null;
  return useServerStore.getState().activeChannelId;
}

/** The conversation the user is looking at: the open one while the home workspace shows, in front. */
function viewedConversationId(): string | null {
  if (useWorkspaceStore.getState().activeWorkspace !== 'friends' || !isApplicationInFront()) return null;
  return useConversationStore.getState().activeConversationId;
}

/** Handles a `NotificationCreated` payload. */
export function receiveNotification(payload: unknown): NotificationArrival {
  const item = toNotificationItem(payload);
  if (item === null) return 'ignored';
  const me = getStoredUserId();
  if (me !== null && item.actorId === me) return 'ignored';

  const store = useNotificationStore.getState();
  if (!item.isRead && item.channelId !== null && item.channelId === viewedChannelId()) {
    store.markNotificationAsRead(item.id);
    void markNotificationReadInBackground(item.id);
    return 'read-in-channel';
  }
  if (!item.isRead && item.conversationId !== null && item.conversationId === viewedConversationId()) {
    store.markConversationNotificationsAsRead(item.conversationId);
    void markNotificationReadInBackground(item.id);
    return 'read-in-conversation';
  }

  store.upsertNotification(item);
  if (isFriendItem(item)) void reloadFriendsOverview().catch(() => undefined);
  void showNativeNotification(item).catch(() => false);
  return 'listed';
}

/**
 * The user is back in front: what was listed meanwhile for the channel or conversation on screen
 * is read now, here and at the service (as opening it would). Does nothing away from the front.
 */
export function readWhatIsOnScreen(): void {
  const store = useNotificationStore.getState();
  const channelId = viewedChannelId();
  if (
    channelId !== null &&
    ((store.channelTagCounts[channelId] ?? 0) > 0 ||
      store.notifications.some((item) => !item.isRead && item.channelId === channelId))
  ) {
    store.markChannelNotificationsAsRead(channelId);
    void notificationApi.markChannelAsRead(channelId).catch(() => undefined);
  }
  const conversationId = viewedConversationId();
  if (
    conversationId !== null &&
    store.notifications.some((item) => !item.isRead && item.conversationId === conversationId)
  ) {
    store.markConversationNotificationsAsRead(conversationId);
    void notificationApi.markConversationAsRead(conversationId).catch(() => undefined);
  }
}

/** Handles a `NotificationCountsUpdated` payload. */
export function receiveNotificationCounts(payload: Payload): void {
  const unreadCount = typeof payload.unreadCount === 'number' ? payload.unreadCount : 0;
  useNotificationStore
    .getState()
    .applyCountsSnapshot({ unreadCount, channelTagCounts: normalizeChannelTagCounts(payload.channelTagCounts) });
}

export const notificationEventHandlers: Record<string, HubEventHandler> = {
  NotificationCreated: (payload) => void receiveNotification(payload),
  NotificationCountsUpdated: receiveNotificationCounts,
};

registerHubEventFamily('notifications', notificationEventHandlers);
// The notification center missed while the connection was down is read again after it comes back.
onHubResync(async () => {
  const center = await notificationApi.getCenter();
  if (hasStoredSession()) useNotificationStore.getState().applyCenterSnapshot(center);
});
