// The notification center's requests and the normalisation of their answers.
import { api } from '../session/apiClient';
import { family, isRecord, read } from './request';
import type {
  ChannelTagCounts,
  MarkReadRequest,
  NotificationCenter,
  NotificationItem,
  NotificationKind,
} from './types';

const KIND_BY_TYPE: Readonly<Record<string, NotificationKind>> = {
  user_tagged: 'channelTag',
  role_tagged: 'channelTag',
  reply_received: 'reply',
  message_reacted: 'reaction',
  conversation_message_reacted: 'reaction',
  friend_request_received: 'friendRequest',
  friend_request_accepted: 'friendAccepted',
  conversation_message_received: 'conversation',
  conversation_member_added: 'conversation',
  conversation_voice_ping: 'conversationVoicePing',
};

export function notificationKind(type: unknown): NotificationKind {
  return typeof type === 'string' && Object.prototype.hasOwnProperty.call(KIND_BY_TYPE, type)
    ? KIND_BY_TYPE[type]
    : 'system';
}

function text(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** A service notification as the store holds it; null when it has no id. */
export function toNotificationItem(raw: unknown): NotificationItem | null {
  if (!isRecord(raw)) return null;
  const id = typeof raw.id === 'number' ? String(raw.id) : text(raw.id);
  if (id === null || id === '') return null;
  const actor = isRecord(raw.actor) ? raw.actor : {};
  return {
    id,
    type: notificationKind(raw.type),
    rawType: text(raw.type) ?? '',
    friendshipId: text(raw.friendshipId),
    serverId: text(raw.serverId),
    serverName: text(raw.serverName),
    channelId: text(raw.channelId),
    channelName: text(raw.channelName),
    messageId: text(raw.messageId),
    conversationId: text(raw.conversationId),
    conversationName: text(raw.conversationName),
    conversationMessageId: text(raw.conversationMessageId),
    actorId: text(actor.userId),
    actorDisplayName: text(actor.displayName),
    actorAvatarUrl: text(actor.avatarUrl),
    title: text(raw.title),
    body: text(raw.body),
    preview: text(raw.body),
    isRead: raw.isRead === true,
    createdAt: text(raw.createdAt) ?? '',
    readAt: text(raw.readAt),
  };
}

/** A list, or an object whose `notifications` is a list, mapped item by item; anything else is empty. */
export function normalizeNotificationList(answer: unknown): NotificationItem[] {
  const list = Array.isArray(answer)
    ? answer
    : isRecord(answer) && Array.isArray(answer.notifications)
      ? answer.notifications
      : [];
  return list.map(toNotificationItem).filter((item): item is NotificationItem => item !== null);
}

function positiveCount(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0;
}

/** Unread mention counts per channel, from any of the shapes the service uses; counts are above 0. */
export function normalizeChannelTagCounts(answer: unknown): ChannelTagCounts {
  const counts: ChannelTagCounts = {};
  if (Array.isArray(answer)) {
    for (const entry of answer) {
      if (isRecord(entry) && typeof entry.channelId === 'string' && positiveCount(entry.count))
        counts[entry.channelId] = entry.count;
    }
    return counts;
  }
  if (!isRecord(answer)) return counts;
  if ('channelTagCounts' in answer) return normalizeChannelTagCounts(answer.channelTagCounts);
  for (const [channelId, count] of Object.entries(answer)) {
    if (positiveCount(count)) counts[channelId] = count;
  }
  return counts;
}

/** The answer's `unreadCount` when it is a number, else 0. */
export function normalizeUnreadCount(answer: unknown): number {
  return isRecord(answer) && typeof answer.unreadCount === 'number' && Number.isFinite(answer.unreadCount)
    ? answer.unreadCount
    : 0;
}

const getNotifications = async () => normalizeNotificationList(await read<unknown>(api.get('/notifications')));
const getUnreadCount = async () => normalizeUnreadCount(await read<unknown>(api.get('/notifications/unread-count')));
const getChannelTagCounts = async () =>
  normalizeChannelTagCounts(await read<unknown>(api.get('/notifications/channel-tag-counts')));
const markRead = (request: MarkReadRequest) => read<unknown>(api.post('/notifications/read', request));

export const notificationApi = family({
  getNotifications,
  getUnreadCount,
  getChannelTagCounts,
  /** The three requests at once; fails when any of them fails. */
  getCenter: async (): Promise<NotificationCenter> => {
    const [notifications, channelTagCounts, unreadCount] = await Promise.all([
      getNotifications(),
      getChannelTagCounts(),
      getUnreadCount(),
    ]);
    return { notifications, channelTagCounts, unreadCount };
  },
  markRead,
  markAsRead: async (notificationId: string) => {
    await markRead({ notificationIds: [notificationId] });
  },
  markChannelAsRead: async (channelId: string) => {
    await markRead({ channelId });
  },
  markConversationAsRead: async (conversationId: string) => {
    await markRead({ conversationId });
  },
  markAllAsRead: async () => {
    await markRead({ markAll: true });
  },
});
