// Opening the place a notification is about, from the notification center and from a clicked
// native notification, and the read markings that go with it: the store first, then the service
// (whose failure is ignored: the next count update from the hub corrects the view).
import { conversationApi, notificationApi, serverApi } from '../api';
import type { ChannelRecord, NotificationItem } from '../api/types';
import { describeApiError } from '../session/describeApiError';
import { useConversationStore } from '../stores/conversationStore';
import { useMessageStore } from '../stores/messageStore';
import { useNotificationStore } from '../stores/notificationStore';
import { isTextLikeChannel, useServerStore } from '../stores/serverStore';
import { toast } from '../stores/toastStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { selectChannel, selectHome, selectServer } from '../views/shell/navigation';

/** What a notification points at: a conversation, or a server with an optional channel and message. */
export interface NotificationTarget {
  conversationId?: string | null;
  serverId?: string | null;
  channelId?: string | null;
  messageId?: string | null;
  friendshipId?: string | null;
  /** The item's kind, when known (a native click carries none). */
  type?: NotificationItem['type'];
}

const ignore = () => undefined;

// ---- read markings ---------------------------------------------------------------------------

/** The user opened one item: it is read locally and on the service. Already read: nothing. */
export function markNotificationRead(notificationId: string): void {
  const item = useNotificationStore.getState().notifications.find((entry) => entry.id === notificationId);
  if (!item || item.isRead) return;
  useNotificationStore.getState().markNotificationAsRead(notificationId);
  void notificationApi.markAsRead(notificationId).catch(ignore);
}

/** The user opened a conversation: its notifications are read locally and on the service. */
export function markConversationNotificationsRead(conversationId: string): void {
  useNotificationStore.getState().markConversationNotificationsAsRead(conversationId);
  void notificationApi.markConversationAsRead(conversationId).catch(ignore);
}

/** The center's "Mark as read": everything is read locally and on the service. */
export function markAllNotificationsRead(): void {
  useNotificationStore.getState().markAllNotificationsAsRead();
  void notificationApi.markAllAsRead().catch(ignore);
}

// ---- opening targets -------------------------------------------------------------------------

function isFriendTarget(target: NotificationTarget): boolean {
  return target.type === 'friendRequest' || target.type === 'friendAccepted' || !!target.friendshipId;
}

/** The item's channel in the server's loaded list, or else the first channel matching `fallback`. */
function targetChannel(
  serverId: string,
  channelId: string | null | undefined,
  fallback: (channel: ChannelRecord) => boolean,
): ChannelRecord | null {
  const channels = useServerStore.getState().channels[serverId] ?? [];
  return (
    (channelId ? channels.find((channel) => channel.id === channelId) : undefined) ?? channels.find(fallback) ?? null
  );
}

function queueJump(serverId: string, channelId: string, messageId: string): void {
  useMessageStore.getState().queueJumpTarget({ serverId, channelId, messageId, source: 'notification' });
}

function clearJump(): void {
  const messages = useMessageStore.getState();
  messages.clearPendingJumpTarget();
  messages.setJumpLoading(false);
}

/** Shows a channel: a voice channel only becomes the active channel (no room is joined); others open. */
function showChannel(channel: ChannelRecord): void {
  if (channel.type === 'voice') useServerStore.getState().setActiveChannel(channel.id);
  else selectChannel(channel);
}

/**
 * Opens an item's target from the notification center: its conversation in the home workspace,
 * or its server, channel and message. A friend request opens the home workspace, where the
 * friends column lists it. A server the user is not in, or an item without a place, does nothing.
 */
export async function openNotificationTarget(target: NotificationTarget): Promise<void> {
  const workspace = useWorkspaceStore.getState();
  if (target.conversationId) {
    const conversationId = target.conversationId;
    workspace.setActiveWorkspace('friends');
    workspace.setSelectedConversationId(conversationId);
    try {
      useConversationStore.getState().upsertConversationSummary(await conversationApi.getConversation(conversationId));
    } catch {
      // The stored summary (if any) stays; the next conversation event refreshes it.
    }
    return;
  }
  const serverId = target.serverId ?? null;
  if (serverId === null) {
    if (isFriendTarget(target)) selectHome();
    return;
  }
  const servers = useServerStore.getState();
  if (!servers.servers.some((server) => server.id === serverId)) return;
  const alreadyOpen =
    servers.activeServerId === serverId &&
    workspace.activeWorkspace === 'server' &&
    servers.channels[serverId] !== undefined;
  if (!alreadyOpen && !(await selectServer(serverId))) return;
  const channel = targetChannel(serverId, target.channelId, (entry) => entry.type === 'text');
  if (!channel) return;
  // A message is only looked for in its own channel, not in the fallback one.
  if (target.messageId && channel.id === target.channelId) queueJump(serverId, channel.id, target.messageId);
  showChannel(channel);
}

/**
 * Opens a clicked native notification's target. A conversation is fetched before it opens (a
 * failure shows a toast); a server that is not in the list yet makes the list reload first, and
 * the message is jumped to once its channel opens. Any failure drops the queued jump.
 */
export async function openNativeNotificationTarget(target: NotificationTarget): Promise<void> {
  const workspace = useWorkspaceStore.getState();
  if (target.conversationId) {
    workspace.setActiveWorkspace('friends');
    try {
      const summary = await conversationApi.getConversation(target.conversationId);
      useConversationStore.getState().upsertConversationSummary(summary);
      useWorkspaceStore.getState().setSelectedConversationId(summary.id ?? target.conversationId);
    } catch (failure) {
      toast.error(describeApiError(failure, 'notifications.openConversationFailed'));
    }
    return;
  }
  const serverId = target.serverId ?? null;
  if (serverId === null) {
    if (isFriendTarget(target)) selectHome();
    return;
  }
  workspace.setActiveWorkspace('server');
  if (target.channelId && target.messageId) queueJump(serverId, target.channelId, target.messageId);
  try {
    if (!useServerStore.getState().servers.some((server) => server.id === serverId)) {
      const list = await serverApi.getAll();
      if (Array.isArray(list)) useServerStore.getState().setServers(list);
    }
    if (
      !useServerStore.getState().servers.some((server) => server.id === serverId) ||
      !(await selectServer(serverId))
    ) {
      clearJump();
      return;
    }
    const channel = targetChannel(serverId, target.channelId, isTextLikeChannel);
    if (!channel) {
      clearJump();
      return;
    }
    // The message's channel is gone or hidden: the fallback channel opens without the jump.
    if (channel.id !== target.channelId) clearJump();
    showChannel(channel);
  } catch (failure) {
    console.warn('[app] opening a notification failed', failure);
    clearJump();
  }
}
