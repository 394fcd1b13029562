// What the member menu offers for one person, the timeout presets and the placement of the menu
// and the popout. Pure functions over store records, so the views stay thin.
import type { MemberRecord, RoleRecord, ServerRecord } from '../../api/types';
import { compareText } from '../../i18n';
import {
  canBanMember,
  canKickMember,
  canManageMemberNickname,
  canManageMemberRoles,
  canMuteMember,
  canTimeoutMember,
  getAssignableRoles,
  hasServerPermission,
} from '../../permissions';

/** Where the menu was opened: a row of the member list or a message author in a timeline. */
export type MemberMenuVariant = 'member-list' | 'message-author';

export interface MenuCapabilities {
  canManageRoles: boolean;
  canInviteToServer: boolean;
  canMessage: boolean;
  canBlock: boolean;
  canLocalMute: boolean;
  canTimeout: boolean;
  canMute: boolean;
  canBan: boolean;
  canManageNickname: boolean;
  canKick: boolean;
}

export interface MenuContext {
  variant: MemberMenuVariant;
  server: ServerRecord | null;
  /** The signed-in user's id. */
  userId: string | null;
  /** The signed-in user's member record in the server, when loaded. */
  me: MemberRecord | null;
  /** The person's member record; null for a message author the member list does not hold. */
  target: MemberRecord | null;
  targetUserId: string;
  targetIsBot: boolean;
  roles: readonly RoleRecord[];
  /** The servers the person can be invited to (see `inviteTargets`). */
  inviteServers: readonly ServerRecord[];
}

export function menuCapabilities(context: MenuContext): MenuCapabilities {
  const { variant, server, userId, me, target, roles } = context;
  const self = userId !== null && context.targetUserId === userId;
  const person = !self && !context.targetIsBot;
  const inList = variant === 'member-list';
  const member = (check: typeof canKickMember) => (target ? check(server, userId, me, target, roles) : false);
  return {
    canManageRoles:
      target !== null && getAssignableRoles(server, userId, me, roles).length > 0 && member(canManageMemberRoles),
    canInviteToServer: context.inviteServers.length > 0 && (!inList || person),
    canMessage: person,
    canBlock: person,
    canLocalMute: !self && (inList || server !== null),
    canTimeout: member(canTimeoutMember),
    canMute: member(canMuteMember),
    canBan: member(canBanMember),
    canManageNickname: inList && !self && member(canManageMemberNickname),
    canKick: member(canKickMember),
  };
}

export function hasAnyCapability(capabilities: MenuCapabilities): boolean {
  return Object.values(capabilities).some(Boolean);
}

/**
 * The servers a person can be invited to: the user may create invites there, the server's member
 * list is loaded and does not hold the person. Sorted by name.
 */
export function inviteTargets(
  servers: readonly ServerRecord[],
  membersByServer: Record<string, MemberRecord[] | undefined>,
  userId: string | null,
  targetUserId: string,
): ServerRecord[] {
  return servers
    .filter((server) => {
      const members = membersByServer[server.id];
      return (
        hasServerPermission(server, 'CreateInvites', userId) &&
        members !== undefined &&
        !members.some((member) => member.userId === targetUserId)
      );
    })
    .sort((a, b) => compareText(a.name, b.name));
}

export function isTimedOut(member: Pick<MemberRecord, 'timedOutUntil'> | null | undefined, now = Date.now()): boolean {
  if (!member?.timedOutUntil) return false;
  const until = Date.parse(member.timedOutUntil);
  return Number.isFinite(until) && until > now;
}

// ---- timeout presets ----------------------------------------------------------------------------

export type TimeoutPreset = '30' | '60' | '360' | '1440' | '4320' | '10080' | 'custom';

export const TIMEOUT_PRESETS: readonly { value: TimeoutPreset; labelKey: string }[] = [
  { value: '30', labelKey: 'moderation.timeoutPreset.30m' },
  { value: '60', labelKey: 'moderation.timeoutPreset.1h' },
  { value: '360', labelKey: 'moderation.timeoutPreset.6h' },
  { value: '1440', labelKey: 'moderation.timeoutPreset.24h' },
  { value: '4320', labelKey: 'moderation.timeoutPreset.3d' },
  { value: '10080', labelKey: 'moderation.timeoutPreset.7d' },
  { value: 'custom', labelKey: 'moderation.timeoutPreset.custom' },
];

const pad = (value: number) => String(value).padStart(2, '0');

/** A local time as the value of a date-time input: year-month-dayThour:minute. */
export function localDateTimeValue(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}T${pad(date.getHours())}:${pad(date.getMinutes())}`;
}

/** The custom end a fresh dialog starts from: an hour from now. */
export function defaultCustomEnd(now = Date.now()): string {
  return localDateTimeValue(new Date(now + 60 * 60_000));
}

export type TimeoutRequest = { durationMinutes: number; untilUtc: null } | { durationMinutes: null; untilUtc: string };

/**
 * The request for the chosen preset, or null when the choice is not valid: a preset's minutes
 * must be a positive integer, a custom end a valid local time later than now.
 */
export function timeoutRequest(preset: TimeoutPreset, customEnd: string, now = Date.now()): TimeoutRequest | null {
  if (preset !== 'custom') {
    const minutes = Number(preset);
    return Number.isInteger(minutes) && minutes > 0 ? { durationMinutes: minutes, untilUtc: null } : null;
  }
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(customEnd.trim());
  if (!match) return null;
  const [year, month, day, hour, minute] = match.slice(1).map(Number);
  const end = new Date(year, month - 1, day, hour, minute);
  // new Date rolls impossible fields over (31 February); such an input is not a valid time.
  if (
    end.getFullYear() !== year ||
    end.getMonth() !== month - 1 ||
    end.getDate() !== day ||
    end.getHours() !== hour ||
    end.getMinutes() !== minute
  )
    return null;
  if (end.getTime() <= now) return null;
  return { durationMinutes: null, untilUtc: end.toISOString() };
}

// ---- placement ----------------------------------------------------------------------------------

export interface Size {
  width: number;
  height: number;
}

const MENU_MARGIN = 12;

/** The menu at the pointer, pulled in so it stays 12 pixels inside the window. */
export function placeMemberMenu(x: number, y: number, menu: Size, viewport: Size): { left: number; top: number } {
  return {
    left: Math.min(Math.max(x, MENU_MARGIN), Math.max(MENU_MARGIN, viewport.width - menu.width - MENU_MARGIN)),
    top: Math.min(Math.max(y, MENU_MARGIN), Math.max(MENU_MARGIN, viewport.height - menu.height - MENU_MARGIN)),
  };
}

/** Submenus open to the left when a submenu to the right would pass the window's edge. */
export function submenuSide(x: number, viewportWidth: number): 'is-left' | 'is-right' {
  return x + 196 + 260 > viewportWidth - MENU_MARGIN ? 'is-left' : 'is-right';
}

export interface AnchorBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

const POPOUT_MARGIN = 16;

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), Math.max(low, high));

/** The popout beside the clicked element: to its right when it fits, else to its left, inside the window. */
export function placePopout(anchor: AnchorBox, popout: Size, viewport: Size): { left: number; top: number } {
  const top = clamp(anchor.y - 24, POPOUT_MARGIN, viewport.height - popout.height - POPOUT_MARGIN);
  const right = anchor.x + anchor.width + 18;
  const left =
    right + popout.width + POPOUT_MARGIN <= viewport.width
      ? right
      : clamp(anchor.x - popout.width - 18, POPOUT_MARGIN, viewport.width - popout.width - POPOUT_MARGIN);
  return { left, top };
}

// ---- role colours -------------------------------------------------------------------------------

const HEX_COLOUR = /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

/**
 * A role colour from the service as a CSS colour, or the fallback. Only hex colours pass: the
 * value goes into backgrounds and gradients, where anything else (an url(), a second layer) would
 * change what the style does.
 */
export function roleColor(value: string | null | undefined, fallback: string): string;
export function roleColor(value: string | null | undefined, fallback?: null): string | null;
export function roleColor(value: string | null | undefined, fallback: string | null = null): string | null {
  const trimmed = value?.trim() ?? '';
  return HEX_COLOUR.test(trimmed) ? trimmed : fallback;
}
