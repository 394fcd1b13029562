// How a notification item reads in the center: its kind label, headline, preview, the place it
// is about (server or conversation, then channel) and the name its avatar's initial comes from.
import type { ChannelRecord, NotificationItem, NotificationKind, ServerRecord } from '../../api/types';
import { inviteCodeOf } from '../../session/inviteLinks';

type Translate = (key: string, params?: Record<string, string | number>) => string;

const PRODUCT_NAME = 'Corvane';

function trimmed(value: string | null | undefined): string | null {
  const text = value?.trim();
  return text ? text : null;
}

const KIND_LABEL: Partial<Record<NotificationKind, string>> = {
  channelTag: 'notifications.kind.tag',
  reply: 'notifications.kind.reply',
  reaction: 'notifications.kind.reaction',
  friendRequest: 'notifications.kind.friend',
  friendAccepted: 'notifications.kind.friend',
  conversation: 'notifications.kind.conversation',
  conversationVoicePing: 'notifications.kind.call',
};

export function kindLabel(item: Pick<NotificationItem, 'type'>, t: Translate): string {
  return t(KIND_LABEL[item.type] ?? 'notifications.kind.default');
}

const ACTOR_HEADLINE: Partial<Record<NotificationKind, string>> = {
  channelTag: 'notifications.headline.tag',
  reply: 'notifications.headline.reply',
  reaction: 'notifications.headline.reaction',
  friendRequest: 'notifications.headline.friendRequest',
  friendAccepted: 'notifications.headline.friendAccepted',
};

/**
 * The item's headline. `friendIds` are the user's friends now: a friend request from one of them
 * has been accepted since, and reads so rather than as a request still waiting.
 */
export function headline(
  item: Pick<NotificationItem, 'type' | 'title' | 'actorId' | 'actorDisplayName' | 'conversationName'>,
  t: Translate,
  friendIds: ReadonlySet<string> = new Set(),
): string {
  const title = trimmed(item.title);
  if (title) return title;
  const actorName = trimmed(item.actorDisplayName);
  const accepted = item.type === 'friendRequest' && item.actorId !== null && friendIds.has(item.actorId);
  const actorKey = accepted ? 'notifications.headline.friendRequestAccepted' : ACTOR_HEADLINE[item.type];
  if (actorKey) return t(actorKey, { actor: actorName ?? t('notifications.actor.someone') });
  if (item.type === 'conversation')
    return trimmed(item.conversationName) ?? t('notifications.headline.conversationDefault');
  if (item.type === 'conversationVoicePing')
    return trimmed(item.conversationName) ?? t('notifications.headline.callDefault');
  return actorName ?? t('notifications.headline.default');
}

/** The item's preview; a message that carries a server invite reads as one, never as its raw code. */
export function preview(item: Pick<NotificationItem, 'type' | 'preview' | 'body'>, t: Translate): string {
  const text = trimmed(item.preview) ?? trimmed(item.body);
  if (text !== null && inviteCodeOf(text) !== null) return t('notifications.preview.invite');
  return text ?? t(item.type === 'channelTag' ? 'notifications.preview.tag' : 'notifications.preview.default');
}

/**
 * "Server • #channel", or the server (or conversation) name alone. Friend requests and accepted
 * requests belong to no place and show none; a conversation without a name (a direct message)
 * reads as one; a server that is neither named by the item nor in the list reads as an unknown
 * server.
 */
export function placeLabel(
  item: Pick<
    NotificationItem,
    'type' | 'conversationId' | 'conversationName' | 'serverName' | 'serverId' | 'channelName' | 'channelId'
  >,
  servers: readonly Pick<ServerRecord, 'id' | 'name'>[],
  channels: Readonly<Record<string, readonly Pick<ChannelRecord, 'id' | 'name'>[]>>,
  t: Translate,
): string {
  const named =
    trimmed(item.conversationName) ??
    trimmed(item.serverName) ??
    trimmed(servers.find((entry) => entry.id === item.serverId)?.name);
  if (!named && !item.serverId && !item.channelId && (item.type === 'friendRequest' || item.type === 'friendAccepted'))
    return '';
  if (!named && item.conversationId) return t('notifications.place.directMessage');
  const server = named ?? t('notifications.place.unknownServer');
  const storedChannel = item.channelId
    ? Object.values(channels)
        .flat()
        .find((entry) => entry.id === item.channelId)?.name
    : null;
  const channel = trimmed(item.channelName) ?? trimmed(storedChannel) ?? '';
  return channel ? `${server} • #${channel}` : server;
}

/** The name whose first letter stands in for a missing avatar picture. */
export function avatarName(item: Pick<NotificationItem, 'actorDisplayName' | 'serverName' | 'channelName'>): string {
  return trimmed(item.actorDisplayName) ?? trimmed(item.serverName) ?? trimmed(item.channelName) ?? PRODUCT_NAME;
}
