// What the home workspace shows about people and conversations: contacts built from the friends
// overview and the loaded member lists, the servers shared with a person, conversation names,
// previews, unread counts and the inbox filter.
import type {
  ConversationMessage,
  ConversationSummary,
  FriendEntry,
  MemberRecord,
  ServerRecord,
} from '../../api/types';
import { compareText, foldForSearch, t } from '../../i18n';
import { conversationTime, sortConversations } from '../../stores/conversationStore';
import { normalizeStatus, type OtherStatus } from '../../presence/status';
import type { DirectPerson } from '../shell/navigation';
import { inviteCodeOf } from '../../session/inviteLinks';

/** A person as the home workspace shows them, friend or not. */
export interface Contact {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: OtherStatus;
  directConversationId: string | null;
  friendsSince: string | null;
  isFriend: boolean;
  sharedServers: ServerRecord[];
  sharedServerLabel: string;
}

/** The loaded servers whose member list (or loaded directory) holds the person, by name. */
export function sharedServersOf(
  userId: string,
  servers: readonly ServerRecord[],
  members: Record<string, MemberRecord[]>,
  directory: Record<string, MemberRecord[]> = {},
): ServerRecord[] {
  const holds = (list: MemberRecord[] | undefined) => list?.some((member) => member.userId === userId) ?? false;
  return servers
    .filter((server) => holds(members[server.id]) || holds(directory[server.id]))
    .sort((a, b) => compareText(a.name, b.name));
}

/** None, one name, two names joined, or the first two and "+" the number of the others. */
export function sharedServerLabel(servers: readonly Pick<ServerRecord, 'name'>[]): string {
  if (servers.length === 0) return t('social.friendsCenter.noSharedServersShort');
  if (servers.length === 1) return servers[0].name;
  if (servers.length === 2) return t('social.sharedServers.two', { first: servers[0].name, second: servers[1].name });
  return t('social.sharedServers.more', { first: servers[0].name, second: servers[1].name, count: servers.length - 2 });
}

export function contactOf(
  person: DirectPerson,
  friend: FriendEntry | undefined,
  sharedServers: ServerRecord[],
): Contact {
  return {
    userId: person.userId,
    username: person.username,
    displayName: person.displayName,
    avatarUrl: person.avatarUrl,
    status: normalizeStatus(friend?.status ?? person.status),
    directConversationId: friend?.directConversationId ?? person.directConversationId ?? null,
    friendsSince: friend?.friendsSince ?? null,
    isFriend: friend !== undefined,
    sharedServers,
    sharedServerLabel: sharedServerLabel(sharedServers),
  };
}

const STATUS_ORDER: Record<OtherStatus, number> = { online: 0, idle: 1, dnd: 2, offline: 3 };

/** Friends by presence (online, idle, do not disturb, offline), then by display name. */
export function sortFriends<T extends { status: string; displayName: string; username: string }>(
  friends: readonly T[],
): T[] {
  return [...friends].sort(
    (a, b) =>
      STATUS_ORDER[normalizeStatus(a.status)] - STATUS_ORDER[normalizeStatus(b.status)] ||
      compareText(a.displayName || a.username, b.displayName || b.username),
  );
}

export function personName(person: { displayName?: string | null; username?: string | null }): string {
  return person.displayName?.trim() || person.username || '';
}

/** The members other than the user. */
export function otherMembers(conversation: ConversationSummary, userId: string | null) {
  return conversation.members.filter((member) => member.userId !== userId);
}

/** The name a conversation is shown under. */
export function conversationName(conversation: ConversationSummary, userId: string | null): string {
  const name = conversation.name?.trim();
  if (name) return name;
  const others = otherMembers(conversation, userId);
  if (conversation.type === 'direct') {
    const person = others[0] ?? conversation.members[0];
    return (person && personName(person)) || t('social.inbox.directFallback');
  }
  const listed = (others.length > 0 ? others : conversation.members).slice(0, 3).map(personName).filter(Boolean);
  return listed.length > 0 ? listed.join(', ') : t('social.inbox.groupFallback');
}

export const PREVIEW_LIMIT = 55;

/** The last message as the inbox shows it: author, ": " and its collapsed text, cut at 55. */
export function lastMessagePreview(message: Pick<ConversationMessage, 'authorDisplayName' | 'content'> | null): string {
  if (!message) return t('social.inbox.noMessages');
  const text =
    inviteCodeOf(message.content ?? '') !== null
      ? t('social.inviteCard.kicker')
      : (message.content ?? '').replace(/\s+/g, ' ').trim();
  const cut = text.length > PREVIEW_LIMIT + 1 ? `${text.slice(0, PREVIEW_LIMIT)}…` : text;
  return message.authorDisplayName ? `${message.authorDisplayName}: ${cut}` : cut;
}

export type InboxFilter = 'all' | 'direct' | 'group';

/** The conversations that pass the type filter and contain the query, newest first. */
export function filterInbox(
  conversations: readonly ConversationSummary[],
  filter: InboxFilter,
  query: string,
  userId: string | null,
): ConversationSummary[] {
  const needle = foldForSearch(query.trim());
  return sortConversations(conversations).filter((conversation) => {
    if (filter !== 'all' && conversation.type !== filter) return false;
    if (needle === '') return true;
    const haystack = foldForSearch(
      `${conversationName(conversation, userId)} ${conversation.lastMessage?.content ?? ''}`,
    );
    return haystack.includes(needle);
  });
}

export { conversationTime };
