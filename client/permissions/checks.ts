// Permission names and the checks the views call. The service decides every permission: the
// client only reads the lists it sends (`currentUserPermissions` on servers, `effectivePermissions`
// on channels and threads) and never derives a permission from roles or overrides itself.
import type { OverrideTargetType } from '../api/types';

/** Every permission, in the role editor's display order. */
export const SERVER_PERMISSIONS = [
  'Administrator',
  'ManageServerSettings',
  'CreateInvites',
  'ManageInvites',
  'CreateChannels',
  'EditChannels',
  'DeleteChannels',
  'ManageChannelOrder',
  'ManageRoles',
  'KickMembers',
  'MuteMembers',
  'MoveMembers',
  'ManageNicknames',
  'ManageMessages',
  'AddReactions',
  'ManageReactions',
  'ManageCustomEmoji',
  'UseExternalEmoji',
  'BanMembers',
  'TimeoutMembers',
  'ViewChannel',
  'SendMessages',
  'ReadMessageHistory',
  'Connect',
  'Speak',
  'Stream',
] as const;

export type ServerPermission = (typeof SERVER_PERMISSIONS)[number];

/** The same names as a lookup object: `ServerPermission.ManageRoles`. */
export const ServerPermission = Object.freeze(
  Object.fromEntries(SERVER_PERMISSIONS.map((name) => [name, name])) as { readonly [K in ServerPermission]: K },
);

export function isServerPermission(value: unknown): value is ServerPermission {
  return typeof value === 'string' && (SERVER_PERMISSIONS as readonly string[]).includes(value);
}

export type PermissionGroupId = 'server' | 'invites' | 'moderation' | 'reactions' | 'channel';

export interface PermissionGroup {
  id: PermissionGroupId;
  titleKey: string;
  bodyKey: string;
  permissions: readonly ServerPermission[];
}

function group(id: PermissionGroupId, permissions: readonly ServerPermission[]): PermissionGroup {
  return {
    id,
    titleKey: `serverSettings.permissions.group.${id}.title`,
    bodyKey: `serverSettings.permissions.group.${id}.body`,
    permissions,
  };
}

/** The override editor's groups; a permission in no group (Administrator) cannot be set there. */
export const PERMISSION_GROUPS: readonly PermissionGroup[] = Object.freeze([
  group('server', [
    'ManageServerSettings',
    'CreateChannels',
    'EditChannels',
    'DeleteChannels',
    'ManageChannelOrder',
    'ManageRoles',
  ]),
  group('invites', ['CreateInvites', 'ManageInvites']),
  group('moderation', [
    'KickMembers',
    'MuteMembers',
    'BanMembers',
    'TimeoutMembers',
    'ManageMessages',
    'MoveMembers',
    'ManageNicknames',
  ]),
  group('reactions', ['AddReactions', 'ManageReactions', 'ManageCustomEmoji', 'UseExternalEmoji']),
  group('channel', ['ViewChannel', 'SendMessages', 'ReadMessageHistory', 'Connect', 'Speak', 'Stream']),
]);

/** The label and description keys of a permission (its name with a lower-case first letter). */
export function permissionKeys(permission: ServerPermission): { labelKey: string; descriptionKey: string } {
  const name = permission.charAt(0).toLowerCase() + permission.slice(1);
  return { labelKey: `serverPermissions.${name}.label`, descriptionKey: `serverPermissions.${name}.description` };
}

export interface PermissionOption {
  value: ServerPermission;
  label: string;
  description: string;
}

export function getPermissionOptions(translate: (key: string) => string): PermissionOption[] {
  return SERVER_PERMISSIONS.map((value) => {
    const { labelKey, descriptionKey } = permissionKeys(value);
    return { value, label: translate(labelKey), description: translate(descriptionKey) };
  });
}

// ---- checks -------------------------------------------------------------------------------------

/** The fields of a server record that the checks read. */
export interface PermissionServer {
  ownerId?: string | null;
  currentUserPermissions?: readonly string[] | null;
}

/** The fields of a channel record that the checks read. */
export interface PermissionChannel {
  effectivePermissions?: readonly string[] | null;
  currentUserPermissions?: readonly string[] | null;
}

export interface PermissionThread {
  effectivePermissions?: readonly string[] | null;
  isArchived?: boolean;
  isLocked?: boolean;
}

/**
 * Whether the user owns the server. Both ids must be known: a signed-out user or a record
 * without an owner never counts as the owner.
 */
export function isServerOwner(server: PermissionServer | null | undefined, userId: string | null | undefined): boolean {
  return Boolean(server && userId && server.ownerId && server.ownerId === userId);
}

/** The list grants the permission, or holds Administrator. */
export function hasPermission(list: readonly string[] | null | undefined, permission: ServerPermission): boolean {
  if (!Array.isArray(list)) return false;
  return list.includes('Administrator') || list.includes(permission);
}

export function hasServerPermission(
  server: PermissionServer | null | undefined,
  permission: ServerPermission,
  userId: string | null | undefined,
): boolean {
  if (!server) return false;
  if (isServerOwner(server, userId)) return true;
  return hasPermission(server.currentUserPermissions, permission);
}

export function hasChannelPermission(
  server: PermissionServer | null | undefined,
  channel: PermissionChannel | null | undefined,
  permission: ServerPermission,
  userId: string | null | undefined,
): boolean {
  if (!server || !channel) return false;
  if (isServerOwner(server, userId)) return true;
  return hasPermission(channel.effectivePermissions, permission);
}

/** Plain membership in the server's list: no owner rule, Administrator only where the caller names it. */
export function holdsListed(server: PermissionServer | null | undefined, permission: ServerPermission): boolean {
  return Array.isArray(server?.currentUserPermissions) && server!.currentUserPermissions!.includes(permission);
}

/** Pinning and the other moderator actions on a channel's messages. */
export function canManageChannelMessages(
  server: PermissionServer | null | undefined,
  channel: PermissionChannel | null | undefined,
): boolean {
  return (
    hasPermission(channel?.currentUserPermissions, 'ManageMessages') ||
    hasPermission(server?.currentUserPermissions, 'ManageMessages')
  );
}

/** Text channels offered as forward targets. */
export function canForwardTo(channel: PermissionChannel | null | undefined): boolean {
  return (
    hasPermission(channel?.effectivePermissions, 'ViewChannel') &&
    hasPermission(channel?.effectivePermissions, 'SendMessages')
  );
}

/** Channels the quick switcher lists. */
export function canViewChannel(channel: PermissionChannel | null | undefined): boolean {
  return hasPermission(channel?.effectivePermissions, 'ViewChannel');
}

export function canManageThreadMessages(thread: PermissionThread | null | undefined): boolean {
  return hasPermission(thread?.effectivePermissions, 'ManageMessages');
}

export function canSendInThread(thread: PermissionThread | null | undefined): boolean {
  if (!thread || thread.isArchived) return false;
  if (thread.isLocked) return canManageThreadMessages(thread);
  return hasPermission(thread.effectivePermissions, 'SendMessages');
}

// ---- override rules -----------------------------------------------------------------------------

export interface PermissionOverride {
  targetType: OverrideTargetType;
  targetRoleId: string | null;
  targetUserId: string | null;
  allowPermissions: string[];
  denyPermissions: string[];
}

/** The editors' local key of a rule: its service id, or one derived from its target. */
export function overrideKey(rule: PermissionOverride & { id?: string | null }): string {
  if (rule.id) return rule.id;
  if (rule.targetType === 'Everyone') return 'everyone';
  if (rule.targetType === 'Role') return `role:${rule.targetRoleId ?? ''}`;
  return `member:${rule.targetUserId ?? ''}`;
}

/**
 * Toggles a permission in one list of a rule: removed when present, appended otherwise; either
 * way it leaves the other list, so it never stands in both.
 */
export function togglePermissionState<R extends PermissionOverride>(
  rule: R,
  permission: ServerPermission,
  mode: 'allow' | 'deny',
): R {
  const [own, other] =
    mode === 'allow'
      ? (['allowPermissions', 'denyPermissions'] as const)
      : (['denyPermissions', 'allowPermissions'] as const);
  const current = rule[own] ?? [];
  const nextOwn = current.includes(permission) ? current.filter((p) => p !== permission) : [...current, permission];
  const nextOther = (rule[other] ?? []).filter((p) => p !== permission);
  return { ...rule, [own]: nextOwn, [other]: nextOther };
}

/** The pill editor's click: deny when the permission is allowed, allow otherwise. */
export function cyclePermissionPill<R extends PermissionOverride>(rule: R, permission: ServerPermission): R {
  return togglePermissionState(rule, permission, rule.allowPermissions?.includes(permission) ? 'deny' : 'allow');
}
