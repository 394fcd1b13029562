// Which items the member menu offers for viewers and targets of different rank, its placement,
// and the timeout dialog's rules for durations.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import type { MemberRecord, ServerRecord } from '../../api/types';
import { normalizeUser, useAuthStore } from '../../stores/authStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { memberWithRoles, roleRecord, serverRecord, type RoleEntry } from '../../test/records';
import { MemberMenuLayer, type MemberMenuRequest } from './MemberMenu';
import { placeMemberMenu, placePopout, roleColor, submenuSide, timeoutRequest, localDateTimeValue } from './memberMenu';
import type { MemberMenuVariant } from './memberMenu';

const MOD_PERMS = [
  'KickMembers',
  'MuteMembers',
  'BanMembers',
  'TimeoutMembers',
  'ManageNicknames',
  'ManageRoles',
  'CreateInvites',
];

const roles: RoleEntry[] = [
  roleRecord('r-everyone', '@everyone', 0, { isSystemDefault: true }),
  roleRecord('r-member', 'Member', 1, { colorHex: '#3498DB', mentionable: true }),
  roleRecord('r-mod', 'Moderator', 2, {
    colorHex: '#E67E22',
    permissions: MOD_PERMS,
    displaySeparately: true,
    mentionable: true,
  }),
  roleRecord('r-admin', 'Admin', 3, { colorHex: '#E74C3C', permissions: ['Administrator'], displaySeparately: true }),
];

const people = {
  owner: memberWithRoles('owner', []),
  admin: memberWithRoles('admin', ['r-admin']),
  mod: memberWithRoles('mod', ['r-mod']),
  mod2: memberWithRoles('mod2', ['r-mod']),
  plain: memberWithRoles('plain', ['r-member']),
  bot: memberWithRoles('bot', ['r-member'], { isBot: true }),
};
type Person = keyof typeof people;

const PERMISSIONS: Record<Person, string[]> = {
  owner: [],
  admin: ['Administrator'],
  mod: MOD_PERMS,
  mod2: MOD_PERMS,
  plain: ['SendMessages'],
  bot: [],
};

function server(id: string, viewer: Person, name = 'Lounge'): ServerRecord {
  return serverRecord(id, { name, memberCount: 6, currentUserPermissions: PERMISSIONS[viewer] });
}

/** Drops the person from the member list and its directory, as when they leave the server. */
function leaveList(userId: string) {
  const others = Object.values(people).filter((entry) => entry.userId !== userId);
  useServerStore.getState().setMembers('s1', others);
  useServerStore.getState().setMemberDirectoryPage('s1', { members: others, nextCursor: null });
}

function signInAs(viewer: Person, others: ServerRecord[] = [], otherMembers: Record<string, MemberRecord[]> = {}) {
  useAuthStore.setState({
    user: normalizeUser({ id: viewer, username: viewer, displayName: viewer, email: `${viewer}@example.test` }),
  });
  const store = useServerStore.getState();
  store.setServers([server('s1', viewer), ...others]);
  store.setRoles('s1', roles);
  store.setMembers('s1', Object.values(people));
  store.setMemberDirectoryPage('s1', { members: Object.values(people), nextCursor: null });
  for (const [id, list] of Object.entries(otherMembers)) store.setMembers(id, list);
}

function openMenu(target: string, variant: MemberMenuVariant = 'member-list', extra: Partial<MemberMenuRequest> = {}) {
  const onClose = vi.fn();
  render(
    <MemberMenuLayer
      serverId="s1"
      variant={variant}
      request={{ userId: target, x: 100, y: 100, ...extra }}
      onClose={onClose}
    />,
  );
  return onClose;
}

function items(): string[] {
  const root = document.querySelectorAll(
    '.member-context-menu > .ui-menu > .ui-menu__entry > .ui-menu__item .ui-menu__text',
  );
  return Array.from(root, (node) => node.textContent ?? '');
}

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  useServerStore.getState().reset();
});
afterEach(() => {
  cleanup();
  useAuthStore.setState({ user: null });
});

const PERSON = ['Send message', 'Block', 'Mute only for me'];
const MODERATION = ['Apply timeout', 'Mute on server', 'Ban on server', 'Change nickname', 'Remove from server'];

describe('member-list menu gating', () => {
  it.each<[Person, Person, string[]]>([
    ['owner', 'plain', ['Manage roles', ...PERSON, ...MODERATION]],
    ['owner', 'admin', ['Manage roles', ...PERSON, ...MODERATION]],
    ['owner', 'owner', ['Manage roles']],
    ['admin', 'mod', ['Manage roles', ...PERSON, ...MODERATION]],
    ['admin', 'owner', PERSON],
    ['mod', 'plain', ['Manage roles', ...PERSON, ...MODERATION]],
    // Equal top roles: neither may act on the other.
    ['mod', 'mod2', PERSON],
    ['mod', 'admin', PERSON],
    ['mod', 'owner', PERSON],
    ['mod', 'mod', ['Manage roles']],
    ['mod', 'bot', ['Manage roles', 'Mute only for me', ...MODERATION]],
    ['plain', 'mod', PERSON],
    ['plain', 'bot', ['Mute only for me']],
  ])('%s on %s', (viewer, target, expected) => {
    signInAs(viewer);
    openMenu(target);
    expect(items()).toEqual(expected);
  });

  it('opens no menu when nothing is offered', () => {
    signInAs('plain');
    const onClose = openMenu('plain');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onClose).toHaveBeenCalled();
  });

  it('follows the member list: a changed record updates the menu, a departed member closes it', () => {
    signInAs('mod');
    const onClose = openMenu('plain');
    expect(screen.getByRole('menuitemradio', { name: 'Mute on server' }).getAttribute('aria-checked')).toBe('false');
    act(() => useServerStore.getState().updateMemberMute('s1', 'plain', true));
    expect(screen.getByRole('menuitemradio', { name: 'Mute on server' }).getAttribute('aria-checked')).toBe('true');
    expect(onClose).not.toHaveBeenCalled();
    act(() => leaveList('plain'));
    expect(onClose).toHaveBeenCalled();
  });

  it('closes an idle dialog when its member leaves the list', () => {
    signInAs('mod');
    const onClose = openMenu('plain');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Remove from server' }));
    expect(screen.getByRole('alertdialog', { name: 'Remove from server' })).toBeTruthy();
    act(() => leaveList('plain'));
    expect(onClose).toHaveBeenCalled();
  });

  it('a running timeout reads "Clear timeout" with a check', () => {
    signInAs('mod');
    useServerStore.getState().updateMemberTimeout('s1', 'plain', new Date(Date.now() + 600_000).toISOString());
    openMenu('plain');
    const item = screen.getByRole('menuitemradio', { name: 'Clear timeout' });
    expect(item.getAttribute('aria-checked')).toBe('true');
    expect(items()).not.toContain('Apply timeout');
  });

  it('offers invites only to servers the person is not in, sorted, and never to bots on the member list', () => {
    const other = server('s2', 'mod', 'Zeta');
    const third = server('s3', 'mod', 'Alpha');
    const full = server('s4', 'mod', 'Beta');
    const noPermission = { ...server('s5', 'plain', 'Gamma') };
    const unloaded = server('s6', 'mod', 'Delta');
    signInAs('mod', [other, third, full, noPermission, unloaded], {
      s2: [people.mod],
      s3: [people.mod],
      s4: [people.mod, people.plain],
      s5: [people.mod],
    });
    openMenu('plain');
    expect(items()).toContain('Invite to server');
    fireEvent.click(screen.getByRole('menuitem', { name: /Invite to server/ }));
    const names = Array.from(document.querySelectorAll('.ui-menu--submenu .ui-menu__text')).map(
      (node) => node.textContent,
    );
    expect(names).toEqual(['Alpha', 'Zeta']);
    cleanup();
    openMenu('bot');
    expect(items()).not.toContain('Invite to server');
  });
});

describe('message-author menu gating', () => {
  it('an author the member list does not hold gets only the person items', () => {
    signInAs('owner');
    openMenu('stranger', 'message-author', {
      person: { userId: 'stranger', username: 'stranger', displayName: 'Stranger', avatarUrl: null },
    });
    // This server's list does not hold them either, so it is offered for an invite.
    expect(items()).toEqual(['Invite to server', ...PERSON]);
  });

  it('has no nickname item, and offers invites to bots', () => {
    signInAs('owner', [server('s2', 'owner', 'Zeta')], { s2: [people.owner] });
    openMenu('bot', 'message-author');
    expect(items()).toEqual([
      'Manage roles',
      'Invite to server',
      'Mute only for me',
      'Apply timeout',
      'Mute on server',
      'Ban on server',
      'Remove from server',
    ]);
  });
});

describe('placement', () => {
  const viewport = { width: 1000, height: 700 };
  it.each([
    [[500, 300], { left: 500, top: 300 }],
    [[2, 3], { left: 12, top: 12 }],
    [[950, 650], { left: 1000 - 196 - 12, top: 700 - 220 - 12 }],
  ])('the menu at %j lands at %j', ([x, y], expected) => {
    expect(placeMemberMenu(x, y, { width: 196, height: 220 }, viewport)).toEqual(expected);
  });

  it('keeps a menu taller than the window 12 pixels from the top', () => {
    expect(placeMemberMenu(300, 300, { width: 196, height: 900 }, viewport)).toEqual({ left: 300, top: 12 });
  });

  it('opens submenus to the left near the right edge', () => {
    expect(submenuSide(500, 1000)).toBe('is-right');
    expect(submenuSide(600, 1000)).toBe('is-left');
  });

  it('puts the popout right of the anchor when it fits, else left of it, inside the window', () => {
    const size = { width: 340, height: 440 };
    expect(placePopout({ x: 100, y: 200, width: 40, height: 20 }, size, viewport)).toEqual({ left: 158, top: 176 });
    expect(placePopout({ x: 900, y: 690, width: 60, height: 20 }, size, viewport)).toEqual({
      left: 900 - 340 - 18,
      top: 700 - 440 - 16,
    });
    expect(placePopout({ x: 100, y: 5, width: 880, height: 20 }, size, viewport)).toEqual({ left: 16, top: 16 });
  });
});

describe('role colours', () => {
  it.each([
    ['#E67E22', '#E67E22'],
    [' #abc ', '#abc'],
    [null, '#5c6578'],
    ['red', '#5c6578'],
    ['#12345', '#5c6578'],
    ['#fff) 0%, url(https://example.test/x.png', '#5c6578'],
  ])('%j is drawn as %j', (value, expected) => {
    expect(roleColor(value, '#5c6578')).toBe(expected);
  });
});

describe('timeout durations', () => {
  const now = new Date(2026, 5, 10, 12, 0).getTime();
  it.each([
    ['60', '', { durationMinutes: 60, untilUtc: null }],
    ['10080', '', { durationMinutes: 10080, untilUtc: null }],
    ['custom', '2026-06-10T14:30', { durationMinutes: null, untilUtc: new Date(2026, 5, 10, 14, 30).toISOString() }],
    ['custom', '2026-06-10T11:59', null],
    ['custom', '2026-06-10T12:00', null],
    ['custom', '', null],
    ['custom', '2026-02-31T10:00', null],
    ['custom', 'tomorrow', null],
  ] as const)('%s %j gives %j', (preset, end, expected) => {
    expect(timeoutRequest(preset, end, now)).toEqual(expected);
  });

  it('writes local times as a date-time input value', () => {
    expect(localDateTimeValue(new Date(2026, 0, 5, 7, 3))).toBe('2026-01-05T07:03');
  });
});
