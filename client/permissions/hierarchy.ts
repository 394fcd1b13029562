// Role ranking, member grouping and the role-hierarchy rules that decide which members and roles
// the signed-in user may act on. A member's rank is the position of their highest role other than
// the built-in default role; a member holding only the default role has rank 0.
import { compareText, translate } from '../i18n';
import { hasServerPermission, isServerOwner, type PermissionServer, type ServerPermission } from './checks';

export interface RankedRole {
  id: string;
  name: string;
  colorHex?: string | null;
  position: number;
  permissions?: readonly string[];
  /** The one built-in role every member has. */
  isSystemDefault?: boolean;
  displaySeparately?: boolean;
  mentionable?: boolean;
}

export interface RankedMember {
  userId: string;
  displayName: string;
  nickname?: string | null;
  roleIds?: readonly string[] | null;
  status?: string | null;
  isBot?: boolean;
}

export interface MemberGroup<M extends RankedMember = RankedMember> {
  key: string;
  title: string;
  members: M[];
}

/** The name a member goes by in this server. */
export function getMemberLabel(member: RankedMember): string {
  return member.nickname ?? member.displayName;
}

function compareRoles(a: RankedRole, b: RankedRole): number {
  return b.position - a.position || compareText(a.name, b.name);
}

/** A copy ranked from the highest position down; equal positions by name. */
export function sortRolesByRank<R extends RankedRole>(roles: readonly R[]): R[] {
  return roles.slice().sort(compareRoles);
}

function memberRoles<R extends RankedRole>(
  member: RankedMember | null | undefined,
  roles: readonly R[],
  keep: (role: R) => boolean,
): R[] {
  if (!member) return [];
  const ids = new Set(member.roleIds ?? []);
  return roles.filter((role) => ids.has(role.id) && !role.isSystemDefault && keep(role));
}

function best<R extends RankedRole>(candidates: R[]): R | null {
  return candidates.length === 0 ? null : candidates.reduce((top, role) => (compareRoles(role, top) < 0 ? role : top));
}

export function getTopRole<R extends RankedRole>(
  member: RankedMember | null | undefined,
  roles: readonly R[],
): R | null {
  return best(memberRoles(member, roles, () => true));
}

export function getTopRolePosition(member: RankedMember | null | undefined, roles: readonly RankedRole[]): number {
  return getTopRole(member, roles)?.position ?? 0;
}

export function getHoistedRole<R extends RankedRole>(
  member: RankedMember | null | undefined,
  roles: readonly R[],
): R | null {
  return best(memberRoles(member, roles, (role) => role.displaySeparately === true));
}

/** The colour of the member's highest-ranked coloured role, or null. */
export function getMemberColor(member: RankedMember | null | undefined, roles: readonly RankedRole[]): string | null {
  return best(memberRoles(member, roles, (role) => Boolean(role.colorHex)))?.colorHex ?? null;
}

/** The member list's groups: hoisted roles by rank, then online members, then offline members. */
export function groupMembersByRole<M extends RankedMember>(
  members: readonly M[],
  roles: readonly RankedRole[],
  translateKey: (key: string) => string = (key) => translate(key),
): MemberGroup<M>[] {
  const byLabel = (a: M, b: M) => compareText(getMemberLabel(a), getMemberLabel(b));
  const roleGroups = new Map<string, { role: RankedRole; members: M[] }>();
  const online: M[] = [];
  const offline: M[] = [];
  for (const member of members) {
    if (member.status === 'offline') {
      offline.push(member);
      continue;
    }
    const hoisted = getHoistedRole(member, roles);
    if (!hoisted) {
      online.push(member);
      continue;
    }
    const entry = roleGroups.get(hoisted.id) ?? { role: hoisted, members: [] };
    entry.members.push(member);
    roleGroups.set(hoisted.id, entry);
  }
  const groups: MemberGroup<M>[] = [...roleGroups.values()]
    .sort((a, b) => compareRoles(a.role, b.role))
    .map(({ role, members: list }) => ({ key: `role:${role.id}`, title: role.name, members: list.sort(byLabel) }));
  if (online.length > 0)
    groups.push({ key: 'online', title: translateKey('members.group.online'), members: online.sort(byLabel) });
  if (offline.length > 0) {
    const rank = new Map(offline.map((member) => [member.userId, getTopRolePosition(member, roles)]));
    offline.sort((a, b) => (rank.get(b.userId) ?? 0) - (rank.get(a.userId) ?? 0) || byLabel(a, b));
    groups.push({ key: 'offline', title: translateKey('members.group.offline'), members: offline });
  }
  return groups;
}

// ---- hierarchy checks ---------------------------------------------------------------------------

export function canCreateRoles(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  me: RankedMember | null | undefined,
  roles: readonly RankedRole[],
): boolean {
  if (!server) return false;
  if (isServerOwner(server, userId)) return true;
  return hasServerPermission(server, 'ManageRoles', userId) && Boolean(me) && getTopRolePosition(me, roles) > 0;
}

export function canEditRole(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  me: RankedMember | null | undefined,
  role: RankedRole,
  roles: readonly RankedRole[],
): boolean {
  if (!server) return false;
  if (isServerOwner(server, userId)) return true;
  if (!me || !hasServerPermission(server, 'ManageRoles', userId)) return false;
  const myRank = getTopRolePosition(me, roles);
  if (role.isSystemDefault) return myRank > 0;
  return role.position < myRank;
}

/** The roles the user may hand out, highest first, without the default role. */
export function getAssignableRoles<R extends RankedRole>(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  me: RankedMember | null | undefined,
  roles: readonly R[],
): R[] {
  return sortRolesByRank(roles).filter((role) => !role.isSystemDefault && canEditRole(server, userId, me, role, roles));
}

function isTargetSelf(target: RankedMember, userId: string | null | undefined): boolean {
  return Boolean(userId) && target.userId === userId;
}

export function canManageMemberRoles(
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  me: RankedMember | null | undefined,
  target: RankedMember,
  roles: readonly RankedRole[],
): boolean {
  if (!server) return false;
  if (isServerOwner(server, userId)) return true;
  if (!me || !hasServerPermission(server, 'ManageRoles', userId)) return false;
  if (isTargetSelf(target, userId)) return true;
  if (isServerOwner(server, target.userId)) return false;
  return getTopRolePosition(target, roles) < getTopRolePosition(me, roles);
}

/** The rule shared by the member actions, with the action's permission. */
function canActOnMember(
  permission: ServerPermission,
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  me: RankedMember | null | undefined,
  target: RankedMember,
  roles: readonly RankedRole[],
): boolean {
  if (!server) return false;
  const self = isTargetSelf(target, userId);
  if (isServerOwner(server, userId)) return !self;
  if (!me || self || !hasServerPermission(server, permission, userId) || isServerOwner(server, target.userId))
    return false;
  return getTopRolePosition(target, roles) < getTopRolePosition(me, roles);
}

type MemberCheck = (
  server: PermissionServer | null | undefined,
  userId: string | null | undefined,
  me: RankedMember | null | undefined,
  target: RankedMember,
  roles: readonly RankedRole[],
) => boolean;

export const canKickMember: MemberCheck = (...args) => canActOnMember('KickMembers', ...args);
export const canManageMemberNickname: MemberCheck = (...args) => canActOnMember('ManageNicknames', ...args);
export const canMuteMember: MemberCheck = (...args) => canActOnMember('MuteMembers', ...args);
export const canBanMember: MemberCheck = (...args) => canActOnMember('BanMembers', ...args);
export const canTimeoutMember: MemberCheck = (...args) => canActOnMember('TimeoutMembers', ...args);

/** Moving oneself between voice channels needs only the permission; moving others follows the hierarchy. */
export const canMoveMember: MemberCheck = (server, userId, me, target, roles) => {
  if (isTargetSelf(target, userId)) return hasServerPermission(server, 'MoveMembers', userId);
  return canActOnMember('MoveMembers', server, userId, me, target, roles);
};
