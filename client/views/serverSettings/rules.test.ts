import { describe, expect, it } from 'vitest';
import type { ChannelRecord } from '../../api/types';
import {
  canManageEvents,
  canManageServerMedia,
  canOpenServerSettings,
  cleanVanityCode,
  initialSection,
  inviteLifetime,
  freeRuleTargets,
  mediaNameFromFile,
  newRuleTarget,
  moveRole,
  muteChipFor,
  reactionEmojiKey,
  visibleSections,
} from './rules';
import { channelRecord } from '../../test/records';

const server = (permissions: string[], ownerId = 'someone-else') => ({ ownerId, currentUserPermissions: permissions });

describe('sections by permission', () => {
  it.each([
    [['CreateInvites'], ['invites'], 'invites'],
    [['ManageInvites'], ['invites'], 'invites'],
    [['TimeoutMembers'], ['moderation', 'bans'], 'moderation'],
    [['ManageCustomEmoji'], ['emojis', 'stickers', 'sounds'], 'emojis'],
    [['EditChannels', 'ManageRoles'], ['permissions', 'roles', 'reactionRoles', 'moderation', 'bans'], 'permissions'],
    [['ManageServerSettings'], ['general', 'directory'], 'general'],
    [['SendMessages'], [], 'general'],
  ])('%j sees %j and opens on %s', (permissions, sections, first) => {
    expect(visibleSections(server(permissions), 'me')).toEqual(sections);
    expect(initialSection(server(permissions), 'me')).toBe(first);
    // The rail's menu and the sidebar header offer the window exactly when it has a section to show.
    expect(canOpenServerSettings(server(permissions), 'me')).toBe(sections.length > 0);
  });

  it('the owner and Administrator see every section; only offered ones are listed', () => {
    expect(visibleSections(server([], 'me'), 'me')).toHaveLength(11);
    expect(visibleSections(server(['Administrator']), 'me', ['invites', 'general'])).toEqual(['general', 'invites']);
  });

  it('stickers, sounds and events are managed by the owner, administrators and the named right', () => {
    for (const [entry, manages] of [
      [server([], 'me'), true],
      [server(['Administrator']), true],
      [server(['ManageCustomEmoji', 'ManageServerSettings']), true],
      [server(['SendMessages']), false],
    ] as const) {
      expect([canManageServerMedia(entry, 'me'), canManageEvents(entry, 'me')]).toEqual([manages, manages]);
    }
  });
});

describe('field clean-ups', () => {
  it.each([
    ['Cool Server!', 'coolserver'],
    ['My_Club-2026', 'my_club-2026'],
    ['ÇokGüzel', 'okgzel'],
    ['a'.repeat(40), 'a'.repeat(32)],
  ])('vanity %j becomes %j', (typed, kept) => expect(cleanVanityCode(typed)).toBe(kept));

  it.each([
    ['party parrot.png', 'partyparrot'],
    ['.png', null],
    ['x.gif', null],
    ['ab.webp', 'ab'],
    ['no-extension', 'no-extension'],
    [`${'y'.repeat(40)}.png`, 'y'.repeat(32)],
    ['çğ.png', null],
  ])('sticker name from %j is %j', (file, name) => expect(mediaNameFromFile(file)).toBe(name));

  it.each([
    ['🎉', 'unicode:🎉'],
    ['  unicode:🎉 ', 'unicode:🎉'],
    ['custom:42', 'custom:42'],
  ])('reaction emoji %j is keyed %j', (text, key) => expect(reactionEmojiKey(text)).toBe(key));
});

describe('role drag', () => {
  const roles = ['top', 'mine', 'a', 'b', 'c'];
  it.each([
    // from, slot, locked, result
    [4, 2, 2, ['top', 'mine', 'c', 'a', 'b']],
    [2, 5, 2, ['top', 'mine', 'b', 'c', 'a']],
    [2, 4, 2, ['top', 'mine', 'b', 'a', 'c']],
    [4, 0, 2, ['top', 'mine', 'c', 'a', 'b']], // slots above the editable roles clamp down
    [3, 9, 0, ['top', 'mine', 'a', 'c', 'b']],
  ])('moving %i onto slot %i with %i locked', (from, slot, locked, result) => {
    expect(moveRole(roles, from, slot, locked)).toEqual(result);
  });

  it.each([
    [2, 2, 0],
    [2, 3, 0],
    [1, 4, 2], // a locked role never moves
  ])('%i onto slot %i (%i locked) changes nothing', (from, slot, locked) =>
    expect(moveRole(roles, from, slot, locked)).toBeNull(),
  );
});

describe('invite lifetime', () => {
  const now = Date.parse('2026-12-16T10:00:00Z');
  const at = (ms: number) => new Date(now + ms).toISOString();
  it.each([
    [null, 'serverSettings.invites.lifetimeUnlimited', undefined],
    [at(0), 'serverSettings.invites.lifetimeExpired', undefined],
    [at(-5000), 'serverSettings.invites.lifetimeExpired', undefined],
    [at(61_000), 'serverSettings.invites.lifetimeMinutes', { minutes: 2 }],
    [at(90 * 60_000), 'serverSettings.invites.lifetimeHoursMinutes', { hours: 1, minutes: 30 }],
    [at(60 * 60_000), 'serverSettings.invites.lifetimeHoursMinutes', { hours: 1, minutes: 0 }],
    [at((26 * 60 + 10) * 60_000), 'serverSettings.invites.lifetimeDaysHours', { days: 1, hours: 2 }],
  ])('%s', (expiresAt, key, params) => {
    expect(inviteLifetime(expiresAt, now)).toEqual(params ? { key, params } : { key });
  });
});

describe('mute chip', () => {
  const now = Date.parse('2026-12-16T10:00:00Z');
  const inMinutes = (minutes: number) => new Date(now + minutes * 60_000).toISOString();
  it.each([
    [null, null],
    [inMinutes(-1), null],
    [inMinutes(10), 15],
    [inMinutes(15), 15],
    [inMinutes(16), 60],
    [inMinutes(400), 480],
    [inMinutes(5000), 1440],
  ])('muted until %s highlights %s', (until, chip) => expect(muteChipFor(until, now)).toBe(chip));
});

describe('list orders', () => {
  it('lists channels outside categories first, then by category, position and name', async () => {
    const { orderedChannels } = await import('./PermissionsSection');
    const channel = (name: string, categoryId: string | null, position: number): ChannelRecord =>
      channelRecord(name, 's', { categoryId, position });
    const ordered = orderedChannels([
      channel('b2', 'k-b', 1),
      channel('a-late', 'k-a', 2),
      channel('loose', null, 5),
      channel('a-first', 'k-a', 0),
      channel('b1', 'k-b', 1),
    ]);
    expect(ordered.map((c) => c.name)).toEqual(['loose', 'a-first', 'a-late', 'b1', 'b2']);
  });

  it('lists running timeouts soonest end first and leaves ended ones out', async () => {
    const { activeTimeouts } = await import('./ModerationSections');
    const now = Date.parse('2026-12-16T10:00:00Z');
    const member = (userId: string, timedOutUntil: string | null) => ({ userId, timedOutUntil }) as never;
    const list = activeTimeouts(
      [
        member('later', '2026-12-16T12:00:00Z'),
        member('ended', '2026-12-16T09:00:00Z'),
        member('none', null),
        member('soon', '2026-12-16T10:05:00Z'),
      ],
      now,
    );
    expect(list.map((m: { userId: string }) => m.userId)).toEqual(['soon', 'later']);
  });
});

describe('permission rule targets', () => {
  const role = (id: string) => ({ targetType: 'Role' as const, targetRoleId: id, targetUserId: null });
  const everyone = { targetType: 'Everyone' as const, targetRoleId: null, targetUserId: null };
  const member = (id: string) => ({ targetType: 'Member' as const, targetRoleId: null, targetUserId: id });

  it('a new rule takes a role without one, then everyone, then a member without one, then nothing', () => {
    expect(newRuleTarget([], ['r1', 'r2'], ['u1'])).toEqual(role('r1'));
    expect(newRuleTarget([role('r1')], ['r1', 'r2'], ['u1'])).toEqual(role('r2'));
    expect(newRuleTarget([role('r1'), role('r2')], ['r1', 'r2'], ['u1'])).toEqual(everyone);
    expect(newRuleTarget([role('r1'), role('r2'), everyone], ['r1', 'r2'], ['u1'])).toEqual(member('u1'));
    expect(newRuleTarget([role('r1'), role('r2'), everyone, member('u1')], ['r1', 'r2'], ['u1'])).toBeNull();
    expect(newRuleTarget([everyone], [], [])).toBeNull();
  });

  it('a rule may keep its own place and move only to a free one', () => {
    const own = role('r1');
    const rules = [own, role('r2'), member('u1')];
    expect(freeRuleTargets(rules, ['r1', 'r2', 'r3'], ['u1', 'u2'], own)).toEqual({
      everyone: true,
      roleIds: ['r1', 'r3'],
      userIds: ['u2'],
    });
  });
});
