// The server settings window's rules that need no view: which sections a user sees, where the
// window opens, the field clean-ups and limits, the role drag arithmetic and the invite lifetime.
import { hasServerPermission, type PermissionServer, type ServerPermission } from '../../permissions';

export type SectionId =
  | 'general'
  | 'permissions'
  | 'roles'
  | 'reactionRoles'
  | 'emojis'
  | 'stickers'
  | 'sounds'
  | 'directory'
  | 'moderation'
  | 'bans'
  | 'invites';

/** The sections in navigation order. */
export const SECTION_ORDER: readonly SectionId[] = [
  'general',
  'permissions',
  'roles',
  'reactionRoles',
  'emojis',
  'stickers',
  'sounds',
  'directory',
  'moderation',
  'bans',
  'invites',
];

const MODERATION_PERMISSIONS: readonly ServerPermission[] = [
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'BanMembers',
  'TimeoutMembers',
];

export function hasModerationAccess(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
): boolean {
  return MODERATION_PERMISSIONS.some((permission) => hasServerPermission(server, permission, userId));
}

export function isSectionVisible(
  section: SectionId,
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
): boolean {
  const has = (permission: ServerPermission) => hasServerPermission(server, permission, userId);
  switch (section) {
    case 'general':
    case 'directory':
      return has('ManageServerSettings');
    case 'permissions':
      return has('EditChannels');
    case 'roles':
    case 'reactionRoles':
      return has('ManageRoles');
    case 'emojis':
    case 'stickers':
    case 'sounds':
      return has('ManageCustomEmoji');
    case 'moderation':
    case 'bans':
      return hasModerationAccess(server, userId);
    case 'invites':
      return has('CreateInvites') || has('ManageInvites');
  }
}

/** The visible sections among those this build offers, in navigation order. */
export function visibleSections(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  offered: readonly SectionId[] = SECTION_ORDER,
): SectionId[] {
  return SECTION_ORDER.filter((section) => offered.includes(section) && isSectionVisible(section, server, userId));
}

/** The section the window opens on for this user. */
export function initialSection(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
): SectionId {
  const has = (permission: ServerPermission) => hasServerPermission(server, permission, userId);
  if (has('ManageServerSettings')) return 'general';
  if (has('EditChannels')) return 'permissions';
  if (has('ManageRoles')) return 'roles';
  if (has('ManageCustomEmoji')) return 'emojis';
  if (hasModerationAccess(server, userId)) return 'moderation';
  if (has('ManageInvites') || has('CreateInvites')) return 'invites';
  return 'general';
}

/** Whether the server settings window would show the user any section (the menus offer it then). */
export function canOpenServerSettings(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
): boolean {
  return SECTION_ORDER.some((section) => isSectionVisible(section, server, userId));
}

/** Sticker and sound-clip management: ManageCustomEmoji (the owner and administrators hold it). */
export function canManageServerMedia(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
): boolean {
  return hasServerPermission(server, 'ManageCustomEmoji', userId);
}

/** Scheduled events are managed with ManageServerSettings (the owner and administrators hold it). */
export function canManageEvents(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
): boolean {
  return hasServerPermission(server, 'ManageServerSettings', userId);
}

// ---- permission rules ---------------------------------------------------------------------------

/** A permission rule's target as the editor holds it. */
export interface RuleTarget {
  targetType: 'Everyone' | 'Role' | 'Member';
  targetRoleId: string | null;
  targetUserId: string | null;
}

/**
 * The role and member ids that no rule other than `except` targets yet, in the order given, and
 * whether the everyone rule is free: one place takes one rule (the service refuses a second).
 */
export function freeRuleTargets(
  rules: readonly RuleTarget[],
  roleIds: readonly string[],
  userIds: readonly string[],
  except: RuleTarget | null = null,
): { everyone: boolean; roleIds: string[]; userIds: string[] } {
  const others = rules.filter((rule) => rule !== except);
  const takenRoles = new Set(others.filter((rule) => rule.targetType === 'Role').map((rule) => rule.targetRoleId));
  const takenUsers = new Set(others.filter((rule) => rule.targetType === 'Member').map((rule) => rule.targetUserId));
  return {
    everyone: !others.some((rule) => rule.targetType === 'Everyone'),
    roleIds: roleIds.filter((id) => !takenRoles.has(id)),
    userIds: userIds.filter((id) => !takenUsers.has(id)),
  };
}

/** The target of a new rule: the first free role, else everyone, else the first free member; null when every place has one. */
export function newRuleTarget(
  rules: readonly RuleTarget[],
  roleIds: readonly string[],
  userIds: readonly string[],
): RuleTarget | null {
  const free = freeRuleTargets(rules, roleIds, userIds);
  if (free.roleIds.length > 0) return { targetType: 'Role', targetRoleId: free.roleIds[0], targetUserId: null };
  if (free.everyone) return { targetType: 'Everyone', targetRoleId: null, targetUserId: null };
  if (free.userIds.length > 0) return { targetType: 'Member', targetRoleId: null, targetUserId: free.userIds[0] };
  return null;
}

// ---- limits and clean-ups ------------------------------------------------------------------------

export const SERVER_NAME_MAX = 100;
export const VANITY_MAX = 32;
export const ROLE_NAME_MAX = 64;
export const EMOJI_NAME_MAX = 32;
export const MEDIA_NAME_MAX = 32;
export const MEDIA_NAME_MIN = 2;
export const STICKER_QUOTA = 30;
export const SOUND_QUOTA = 24;
export const SOUND_MAX_MS = 5000;
export const DIRECTORY_DESCRIPTION_MAX = 300;
export const EVENT_NAME_MAX = 100;

export const ROLE_COLOR_PRESETS = [
  '#E67E22',
  '#E74C3C',
  '#1ABC9C',
  '#2ECC71',
  '#3498DB',
  '#9B59B6',
  '#95A5A6',
] as const;
export const NEUTRAL_ROLE_COLOR = '#5c6578';

/** The vanity field as typed: letters, digits, "_" and "-" only, lower case, at most 32. */
export function cleanVanityCode(text: string): string {
  return text
    .replace(/[^A-Za-z0-9_-]/g, '')
    .toLowerCase()
    .slice(0, VANITY_MAX);
}

/**
 * A sticker's or clip's name from its file name: the extension removed, only letters, digits,
 * "_" and "-" kept, at most 32 characters; null when fewer than 2 remain.
 */
export function mediaNameFromFile(fileName: string): string | null {
  const dot = fileName.lastIndexOf('.');
  const stem = dot > 0 ? fileName.slice(0, dot) : dot === 0 ? '' : fileName;
  const name = stem.replace(/[^A-Za-z0-9_-]/g, '').slice(0, MEDIA_NAME_MAX);
  return name.length >= MEDIA_NAME_MIN ? name : null;
}

/** The reaction-role emoji key: kept when already prefixed, else a unicode emoji. */
export function reactionEmojiKey(text: string): string {
  const trimmed = text.trim();
  if (trimmed.startsWith('unicode:') || trimmed.startsWith('custom:')) return trimmed;
  return `unicode:${trimmed}`;
}

/** The avatar's fallback: the upper-case first letters of the first two words. */
export function serverInitials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => Array.from(word)[0] ?? '')
    .join('')
    .toUpperCase();
}

// ---- role order ----------------------------------------------------------------------------------

/**
 * The role list after dropping the role at index `from` on the slot at index `slot`. The first
 * `locked` roles (those the user cannot edit) keep their places: the slot is clamped to
 * [locked, count], and moving a role down counts the place it leaves. Null when nothing moves.
 */
export function moveRole<T>(list: readonly T[], from: number, slot: number, locked: number): T[] | null {
  if (from < locked || from >= list.length) return null;
  let target = Math.min(Math.max(slot, locked), list.length);
  if (from < target) target -= 1;
  if (target === from) return null;
  const next = list.slice();
  const [moved] = next.splice(from, 1);
  next.splice(target, 0, moved);
  return next;
}

// ---- invites -------------------------------------------------------------------------------------

export type InviteLifetime =
  | { key: 'serverSettings.invites.lifetimeUnlimited' }
  | { key: 'serverSettings.invites.lifetimeExpired' }
  | { key: 'serverSettings.invites.lifetimeDaysHours'; params: { days: number; hours: number } }
  | { key: 'serverSettings.invites.lifetimeHoursMinutes'; params: { hours: number; minutes: number } }
  | { key: 'serverSettings.invites.lifetimeMinutes'; params: { minutes: number } };

/** How long an invite still runs, in whole minutes rounded up. */
export function inviteLifetime(expiresAt: string | null | undefined, now: number = Date.now()): InviteLifetime {
  if (!expiresAt) return { key: 'serverSettings.invites.lifetimeUnlimited' };
  const end = Date.parse(expiresAt);
  if (Number.isNaN(end)) return { key: 'serverSettings.invites.lifetimeUnlimited' };
  if (end <= now) return { key: 'serverSettings.invites.lifetimeExpired' };
  const minutes = Math.ceil((end - now) / 60_000);
  const days = Math.floor(minutes / 1440);
  const hours = Math.floor((minutes % 1440) / 60);
  const rest = minutes % 60;
  if (days > 0) return { key: 'serverSettings.invites.lifetimeDaysHours', params: { days, hours } };
  if (hours > 0) return { key: 'serverSettings.invites.lifetimeHoursMinutes', params: { hours, minutes: rest } };
  return { key: 'serverSettings.invites.lifetimeMinutes', params: { minutes: rest } };
}

// ---- notification mute ---------------------------------------------------------------------------

export const MUTE_CHOICES_MINUTES = [15, 60, 180, 480, 1440] as const;

/** The highlighted mute chip: null (off) when not muted, else the smallest duration covering the rest. */
export function muteChipFor(mutedUntil: string | null | undefined, now: number = Date.now()): number | null {
  if (!mutedUntil) return null;
  const end = Date.parse(mutedUntil);
  if (Number.isNaN(end) || end <= now) return null;
  const remaining = (end - now) / 60_000;
  return (
    MUTE_CHOICES_MINUTES.find((minutes) => minutes >= remaining) ??
    MUTE_CHOICES_MINUTES[MUTE_CHOICES_MINUTES.length - 1]
  );
}
