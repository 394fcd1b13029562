// The conversation view's rules that need no screen: titles, the invite card's state and the
// composer's placeholder.
import type { ConversationMember, ConversationSummary } from '../../../api/types';
import type { DirectContact } from '../../../stores/workspaceStore';

type Translate = (key: string, params?: Record<string, string | number>) => string;

function personName(member: Pick<ConversationMember, 'displayName' | 'username'>): string {
  return member.displayName?.trim() || member.username;
}

/** The other person of a direct conversation (the first member when the user is alone in it). */
export function otherMember(
  conversation: ConversationSummary,
  currentUserId: string | null,
): ConversationMember | null {
  return conversation.members.find((member) => member.userId !== currentUserId) ?? conversation.members[0] ?? null;
}

/**
 * The conversation's name: its own trimmed name; for a direct conversation the other person; for a
 * group the first three members.
 */
export function conversationTitle(
  conversation: ConversationSummary,
  currentUserId: string | null,
  t: Translate,
): string {
  const own = conversation.name?.trim();
  if (own) return own;
  if (conversation.type === 'direct') {
    const other = otherMember(conversation, currentUserId);
    return other ? personName(other) : t('social.inbox.directFallback');
  }
  const names = conversation.members.slice(0, 3).map(personName).filter(Boolean);
  return names.length > 0 ? names.join(', ') : t('social.inbox.groupFallback');
}

export type InviteState = 'expired' | 'maxUsesReached' | 'temporary' | 'permanent';

export interface InviteDetails {
  serverId: string;
  serverName: string;
  serverIconUrl: string | null;
  memberCount: number;
  /** Who made the invite, when the service says. */
  inviterName?: string | null;
  expiresAt: string | null;
  maxUses: number | null;
  useCount: number;
}

export function inviteState(
  invite: Pick<InviteDetails, 'expiresAt' | 'maxUses' | 'useCount'>,
  now = Date.now(),
): InviteState {
  const expires = invite.expiresAt ? Date.parse(invite.expiresAt) : NaN;
  if (Number.isFinite(expires) && expires <= now) return 'expired';
  if (typeof invite.maxUses === 'number' && invite.maxUses > 0 && invite.useCount >= invite.maxUses)
    return 'maxUsesReached';
  return Number.isFinite(expires) ? 'temporary' : 'permanent';
}

/** The initials of the first two words of a server's name, for a server without an icon. */
export function serverInitials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toLocaleUpperCase();
}

export function composerPlaceholder(
  input: { conversation: ConversationSummary | null; contact: DirectContact | null; currentUserId: string | null },
  t: Translate,
): string {
  const { conversation, contact, currentUserId } = input;
  if (conversation?.type === 'group')
    return t('social.conversationCenter.composer.group', { title: conversationTitle(conversation, currentUserId, t) });
  if (conversation?.type === 'direct') {
    const other = otherMember(conversation, currentUserId);
    if (other) return t('social.conversationCenter.composer.direct', { username: other.username });
  }
  if (!conversation && contact) return t('social.conversationCenter.composer.new', { username: contact.username });
  return t('social.conversationCenter.composer.default');
}
