import { beforeEach, describe, expect, it } from 'vitest';
import { hasTranslation, t } from '../i18n';
import { usePreferencesStore } from '../stores/preferencesStore';
import {
  PERMISSION_GROUPS,
  SERVER_PERMISSIONS,
  canBanMember,
  canCreateRoles,
  canEditRole,
  canForwardTo,
  canKickMember,
  canManageChannelMessages,
  canManageMemberNickname,
  canManageMemberRoles,
  canMoveMember,
  canMuteMember,
  canSendInThread,
  canTimeoutMember,
  cyclePermissionPill,
  getAssignableRoles,
  getMemberColor,
  getPermissionOptions,
  getTopRole,
  getTopRolePosition,
  groupMembersByRole,
  hasChannelPermission,
  hasServerPermission,
  permissionKeys,
  sortRolesByRank,
  togglePermissionState,
  type PermissionOverride,
  type RankedMember,
  type RankedRole,
  type ServerPermission,
} from './index';

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
});

const role = (id: string, position: number, extra: Partial<RankedRole> = {}): RankedRole => ({
  id,
  name: id,
  colorHex: null,
  position,
  ...extra,
});
const roles: RankedRole[] = [
  role('everyone', 0, { isSystemDefault: true, colorHex: '#000000' }),
  role('member', 1, { colorHex: '#3498DB' }),
  role('mod', 2, { displaySeparately: true, colorHex: '#E67E22' }),
  role('admin', 3, { displaySeparately: true }),
];
const person = (userId: string, roleIds: string[], extra: Partial<RankedMember> = {}): RankedMember => ({
  userId,
  displayName: userId,
  nickname: null,
  roleIds: ['everyone', ...roleIds],
  status: 'online',
  ...extra,
});

const owner = person('owner', []);
const admin = person('admin', ['admin']);
const mod = person('mod', ['mod', 'member']);
const mod2 = person('mod2', ['mod']);
const plain = person('plain', ['member']);
const nobody = person('nobody', []);

const server = (permissions: string[]) => ({ ownerId: 'owner', currentUserPermissions: permissions });

describe('server and channel checks', () => {
  it.each<
    [
      string,
      { ownerId?: string | null; currentUserPermissions?: string[] } | null,
      string | null,
      ServerPermission,
      boolean,
    ]
  >([
    ['no server', null, 'owner', 'KickMembers', false],
    ['the owner with an empty list', server([]), 'owner', 'ManageRoles', true],
    ['Administrator in the list', server(['Administrator']), 'u', 'BanMembers', true],
    ['the permission in the list', server(['KickMembers']), 'u', 'KickMembers', true],
    ['another permission only', server(['KickMembers']), 'u', 'BanMembers', false],
    ['signed out, with an owner', server([]), null, 'KickMembers', false],
    [
      'signed out, and no owner on the record',
      { ownerId: null, currentUserPermissions: [] },
      null,
      'KickMembers',
      false,
    ],
    ['an empty user id and an empty owner id', { ownerId: '', currentUserPermissions: [] }, '', 'KickMembers', false],
    ['a record without an owner and a list', {}, 'u', 'KickMembers', false],
  ])('hasServerPermission: %s', (_name, record, userId, permission, expected) => {
    expect(hasServerPermission(record, permission, userId)).toBe(expected);
  });

  it.each<
    [string, { effectivePermissions?: string[]; currentUserPermissions?: string[] } | null, string | null, boolean]
  >([
    ['no channel', null, 'u', false],
    ['a channel without a list', {}, 'u', false],
    ['a channel without a list, for the owner', {}, 'owner', true],
    ['the permission in the channel list', { effectivePermissions: ['AddReactions'] }, 'u', true],
    ['Administrator in the channel list', { effectivePermissions: ['Administrator'] }, 'u', true],
    ['only the server list grants it', { effectivePermissions: [] }, 'u', false],
  ])('hasChannelPermission: %s', (_name, channel, userId, expected) => {
    expect(hasChannelPermission(server(['AddReactions']), channel, 'AddReactions', userId)).toBe(expected);
  });

  it('message moderation reads the channel\u2019s or the server\u2019s list; forwarding needs view and send', () => {
    expect(canManageChannelMessages(server([]), { currentUserPermissions: ['ManageMessages'] })).toBe(true);
    expect(canManageChannelMessages(server(['Administrator']), {})).toBe(true);
    expect(canManageChannelMessages(server([]), { effectivePermissions: ['ManageMessages'] })).toBe(false);
    expect(canForwardTo({ effectivePermissions: ['ViewChannel', 'SendMessages'] })).toBe(true);
    expect(canForwardTo({ effectivePermissions: ['ViewChannel'] })).toBe(false);
    expect(canForwardTo({ effectivePermissions: ['Administrator'] })).toBe(true);
  });

  it.each([
    [
      'an archived thread, even for moderators',
      { isArchived: true, effectivePermissions: ['ManageMessages', 'SendMessages'] },
      false,
    ],
    ['a locked thread for a moderator', { isLocked: true, effectivePermissions: ['ManageMessages'] }, true],
    ['a locked thread for a sender', { isLocked: true, effectivePermissions: ['SendMessages'] }, false],
    ['an open thread for a sender', { effectivePermissions: ['SendMessages'] }, true],
    ['an open thread without the permission', { effectivePermissions: [] }, false],
  ])('canSendInThread: %s', (_name, thread, expected) => {
    expect(canSendInThread(thread)).toBe(expected);
  });
});

describe('role ranking', () => {
  it('ranks by position, ties by name, and ignores the default role and unknown roles', () => {
    const tied = [role('zeta', 2), role('Alpha', 2), role('top', 5)];
    expect(sortRolesByRank(tied).map((r) => r.id)).toEqual(['top', 'Alpha', 'zeta']);
    expect(getTopRole(person('x', ['zeta', 'Alpha']), tied)?.id).toBe('Alpha');
    expect(getTopRolePosition(nobody, roles)).toBe(0);
    expect(getTopRolePosition(person('ghost', ['deleted-role']), roles)).toBe(0);
    expect(getTopRolePosition(mod, roles)).toBe(2);
  });

  it('takes the member colour from the highest coloured role other than the default role', () => {
    expect(getMemberColor(admin, roles)).toBeNull();
    expect(getMemberColor(person('both', ['admin', 'mod']), roles)).toBe('#E67E22');
    expect(getMemberColor(nobody, roles)).toBeNull();
  });

  it('groups by hoisted role, then online, then offline ranked by top role', () => {
    const members = [
      person('zed', ['mod']),
      person('amy', ['mod'], { nickname: 'Amy' }),
      person('boss', ['admin']),
      person('x', ['member']),
      person('ghost', ['gone']),
      person('away-mod', ['mod'], { status: 'offline' }),
      person('away-plain', [], { status: 'offline' }),
      person('away-admin', ['admin'], { status: 'offline' }),
    ];
    const groups = groupMembersByRole(members, roles);
    expect(groups.map((g) => [g.key, g.title, g.members.map((m) => m.userId)])).toEqual([
      ['role:admin', 'admin', ['boss']],
      ['role:mod', 'mod', ['amy', 'zed']],
      ['online', 'Online', ['ghost', 'x']],
      ['offline', 'Offline', ['away-admin', 'away-mod', 'away-plain']],
    ]);
    expect(groupMembersByRole([person('solo', [])], roles).map((g) => g.key)).toEqual(['online']);
  });
});

describe('hierarchy', () => {
  const checks = { canKickMember, canBanMember, canMuteMember, canTimeoutMember, canManageMemberNickname } as const;
  const permissionOf: Record<keyof typeof checks, ServerPermission> = {
    canKickMember: 'KickMembers',
    canBanMember: 'BanMembers',
    canMuteMember: 'MuteMembers',
    canTimeoutMember: 'TimeoutMembers',
    canManageMemberNickname: 'ManageNicknames',
  };

  // [case, my user id, me, my permissions, target, expected]
  const table: [string, string | null, RankedMember | null, string[], RankedMember, boolean][] = [
    ['the owner acts on anyone else', 'owner', owner, [], admin, true],
    ['the owner never acts on themselves', 'owner', owner, [], owner, false],
    ['a holder acts on a lower member', 'mod', mod, ['P'], plain, true],
    ['a holder cannot act on an equal member', 'mod', mod, ['P'], mod2, false],
    ['a holder cannot act on a higher member', 'mod', mod, ['P'], admin, false],
    ['nobody acts on the owner', 'admin', admin, ['Administrator'], owner, false],
    ['nobody acts on themselves', 'mod', mod, ['P'], mod, false],
    ['Administrator passes the permission but not the rank', 'mod', mod, ['Administrator'], mod2, false],
    ['Administrator with a higher rank acts', 'admin', admin, ['Administrator'], mod, true],
    ['without the permission', 'mod', mod, [], plain, false],
    ['an unknown me', 'mod', null, ['P'], plain, false],
    ['signed out on a record whose owner is unknown', null, null, [], plain, false],
  ];

  for (const [checkName, check] of Object.entries(checks)) {
    it.each(table)(`${checkName}: %s`, (_name, userId, me, permissions, target, expected) => {
      const list = permissions.map((p) => (p === 'P' ? permissionOf[checkName as keyof typeof checks] : p));
      const record = userId === null ? { ownerId: null, currentUserPermissions: list } : server(list);
      expect(check(record, userId, me, target, roles)).toBe(expected);
    });
  }

  it('moving oneself needs only the permission; moving others follows the hierarchy', () => {
    expect(canMoveMember(server(['MoveMembers']), 'plain', plain, plain, roles)).toBe(true);
    expect(canMoveMember(server([]), 'plain', plain, plain, roles)).toBe(false);
    expect(canMoveMember(server(['MoveMembers']), 'plain', plain, mod, roles)).toBe(false);
    expect(canMoveMember(server(['MoveMembers']), 'mod', mod, plain, roles)).toBe(true);
    expect(canMoveMember(server([]), 'owner', owner, owner, roles)).toBe(true);
  });

  it.each<[string, string, RankedMember | null, string[], boolean]>([
    ['the owner', 'owner', owner, [], true],
    ['a role manager with a rank', 'mod', mod, ['ManageRoles'], true],
    ['a role manager with only the default role', 'nobody', nobody, ['ManageRoles'], false],
    ['an unknown me', 'mod', null, ['ManageRoles'], false],
    ['without ManageRoles', 'mod', mod, [], false],
  ])('canCreateRoles: %s', (_name, userId, me, permissions, expected) => {
    expect(canCreateRoles(server(permissions), userId, me, roles)).toBe(expected);
  });

  it.each<[string, string, RankedMember, string[], string, boolean]>([
    ['the owner edits the top role', 'owner', owner, [], 'admin', true],
    ['a manager edits a role below their rank', 'mod', mod, ['ManageRoles'], 'member', true],
    ['a manager cannot edit their own top role', 'mod', mod, ['ManageRoles'], 'mod', false],
    ['Administrator cannot edit a role above their rank', 'mod', mod, ['Administrator'], 'admin', false],
    ['a manager with a rank edits the default role', 'mod', mod, ['ManageRoles'], 'everyone', true],
    ['rank 0 cannot even edit the default role', 'nobody', nobody, ['ManageRoles'], 'everyone', false],
  ])('canEditRole: %s', (_name, userId, me, permissions, roleId, expected) => {
    expect(
      canEditRole(
        server(permissions),
        userId,
        me,
        roles.find((r) => r.id === roleId)!,
        roles,
      ),
    ).toBe(expected);
  });

  it('assignable roles are the editable ones, highest first, without the default role', () => {
    expect(getAssignableRoles(server([]), 'owner', owner, roles).map((r) => r.id)).toEqual(['admin', 'mod', 'member']);
    expect(getAssignableRoles(server(['ManageRoles']), 'mod', mod, roles).map((r) => r.id)).toEqual(['member']);
    expect(getAssignableRoles(server(['ManageRoles']), 'plain', plain, roles)).toEqual([]);
  });

  it.each<[string, string, RankedMember, string[], RankedMember, boolean]>([
    ['the owner on anyone', 'owner', owner, [], admin, true],
    ['a manager on themselves', 'mod', mod, ['ManageRoles'], mod, true],
    ['a manager on the owner', 'admin', admin, ['ManageRoles'], owner, false],
    ['a manager on a lower member', 'mod', mod, ['ManageRoles'], plain, true],
    ['a manager on an equal member', 'mod', mod, ['ManageRoles'], mod2, false],
    ['without ManageRoles', 'mod', mod, ['KickMembers'], plain, false],
  ])('canManageMemberRoles: %s', (_name, userId, me, permissions, target, expected) => {
    expect(canManageMemberRoles(server(permissions), userId, me, target, roles)).toBe(expected);
  });
});

describe('names, groups and override rules', () => {
  it('lists 26 permissions with translated labels in both languages, and groups that leave out only Administrator', () => {
    expect(SERVER_PERMISSIONS).toHaveLength(26);
    for (const permission of SERVER_PERMISSIONS) {
      const { labelKey, descriptionKey } = permissionKeys(permission);
      for (const language of ['en', 'tr'] as const) {
        expect(hasTranslation(labelKey, language), labelKey).toBe(true);
        expect(hasTranslation(descriptionKey, language), descriptionKey).toBe(true);
      }
    }
    const options = getPermissionOptions(t);
    expect(options.map((o) => o.value)).toEqual([...SERVER_PERMISSIONS]);
    expect(options[0]).toEqual({
      value: 'Administrator',
      label: 'Administrator',
      description: t('serverPermissions.administrator.description'),
    });
    expect(options.find((o) => o.value === 'ManageServerSettings')?.label).toBe(
      t('serverPermissions.manageServerSettings.label'),
    );
    usePreferencesStore.getState().setLocalePreference('tr');
    expect(getPermissionOptions(t)[0].label).toBe('Yönetici');
    const grouped = PERMISSION_GROUPS.flatMap((g) => g.permissions);
    expect(new Set(grouped).size).toBe(grouped.length);
    expect(SERVER_PERMISSIONS.filter((p) => !grouped.includes(p))).toEqual(['Administrator']);
    for (const group of PERMISSION_GROUPS) expect(hasTranslation(group.titleKey), group.titleKey).toBe(true);
  });

  const rule = (allow: string[], deny: string[]): PermissionOverride => ({
    targetType: 'Role',
    targetRoleId: 'mod',
    targetUserId: null,
    allowPermissions: allow,
    denyPermissions: deny,
  });

  it.each<[string, PermissionOverride, 'allow' | 'deny', string[], string[]]>([
    ['allow on a neutral permission', rule([], []), 'allow', ['SendMessages'], []],
    ['allow on an allowed permission removes it', rule(['SendMessages'], []), 'allow', [], []],
    [
      'deny on an allowed permission moves it',
      rule(['SendMessages', 'Speak'], []),
      'deny',
      ['Speak'],
      ['SendMessages'],
    ],
    ['allow on a denied permission moves it back', rule([], ['SendMessages']), 'allow', ['SendMessages'], []],
    ['a rule holding it in both lists ends with one', rule(['SendMessages'], ['SendMessages']), 'deny', [], []],
  ])('togglePermissionState: %s', (_name, before, mode, allow, deny) => {
    const after = togglePermissionState(before, 'SendMessages', mode);
    expect(after).not.toBe(before);
    expect([after.allowPermissions, after.denyPermissions]).toEqual([allow, deny]);
    expect(after.allowPermissions.includes('SendMessages') && after.denyPermissions.includes('SendMessages')).toBe(
      false,
    );
  });

  it('the pill cycles neutral, allow, deny, allow', () => {
    let state = rule([], []);
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      state = cyclePermissionPill(state, 'Connect');
      seen.push(
        state.allowPermissions.includes('Connect')
          ? 'allow'
          : state.denyPermissions.includes('Connect')
            ? 'deny'
            : 'neutral',
      );
    }
    expect(seen).toEqual(['allow', 'deny', 'allow']);
  });
});
