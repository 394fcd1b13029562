// The member menu: one menu of person-related actions on a member-list row or a message author,
// with its moderation dialogs. Which items show follows the role hierarchy; every change goes to
// the service, role and server-mute toggles optimistically with a rollback.
import { useEffect, useMemo, useRef, useState } from 'react';
import { conversationApi, friendsApi, serverApi } from '../../api';
import type { MemberRecord, RoleRecord, ServerRecord } from '../../api/types';
import { formatPercent, useTranslation } from '../../i18n';
import { getAssignableRoles, getMemberLabel } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useAuthStore } from '../../stores/authStore';
import { useConversationStore } from '../../stores/conversationStore';
import { asFriendsOverview, useFriendsStore } from '../../stores/friendsStore';
import { normalizeMemberVolume, usePreferencesStore } from '../../stores/preferencesStore';
import { ensureServerMembers, reloadServerStructure, useServerStore } from '../../stores/serverStore';
import { toast } from '../../stores/toastStore';
import { ContextMenu, type MenuEntry } from '../ui';
import { useMeasuredSize } from '../ui/measure';
import {
  inviteToServer,
  openDirectConversation,
  openDirectMessage,
  updateBlockedUser,
  type DirectPerson,
} from '../shell/navigation';
import { ModerationDialog, type ModerationDialogKind } from './ModerationDialogs';
import {
  hasAnyCapability,
  inviteTargets,
  isTimedOut,
  menuCapabilities,
  placeMemberMenu,
  roleColor,
  submenuSide,
  type MemberMenuVariant,
  type Size,
} from './memberMenu';

/** The person a message author menu shows when the member list holds no record for them. */
export interface MenuPerson {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  isBot?: boolean;
}

export interface MemberMenuRequest {
  userId: string;
  x: number;
  y: number;
  /** Who the person is when there is no member record (message authors). */
  person?: MenuPerson;
}

export interface MemberMenuLayerProps {
  serverId: string | null;
  variant: MemberMenuVariant;
  request: MemberMenuRequest;
  onClose: () => void;
}

const EMPTY_ROLES: RoleRecord[] = [];
const DEFAULT_MENU_SIZE: Record<MemberMenuVariant, Size> = {
  'member-list': { width: 196, height: 520 },
  'message-author': { width: 196, height: 220 },
};

async function reloadFriendsOverview(): Promise<void> {
  try {
    useFriendsStore.getState().applyOverview(asFriendsOverview(await friendsApi.getOverview()));
  } catch {
    // The overview catches up with the next friends event.
  }
}

/**
 * Reloads after a member change. The member list reloads the server's structure; the author menu
 * reads the server record, its member list and the first directory page again.
 */
export async function reloadMemberServer(serverId: string, variant: MemberMenuVariant): Promise<void> {
  if (variant === 'member-list') {
    await reloadServerStructure(serverId);
    return;
  }
  try {
    const [server, members, page] = await Promise.all([
      serverApi.getServer(serverId),
      serverApi.getMembers(serverId),
      serverApi.getMemberDirectoryPage(serverId),
    ]);
    const store = useServerStore.getState();
    store.updateServer(server);
    store.setMembers(serverId, members);
    store.setMemberDirectoryPage(serverId, page);
  } catch {
    // Hub events catch the view up.
  }
}

/** The record the menu acts on: the full member list first, the directory page otherwise. */
function findMember(
  state: { members: Record<string, MemberRecord[]>; memberDirectory: Record<string, MemberRecord[]> },
  serverId: string | null,
  userId: string,
) {
  if (!serverId) return null;
  return (
    state.members[serverId]?.find((member) => member.userId === userId) ??
    state.memberDirectory[serverId]?.find((member) => member.userId === userId) ??
    null
  );
}

/** The menu and, once an item opens one, its dialog (the menu hides while the dialog is open). */
export function MemberMenuLayer({ serverId, variant, request, onClose }: MemberMenuLayerProps) {
  const target = useServerStore((state) => findMember(state, serverId, request.userId));
  const [dialog, setDialog] = useState<{ kind: ModerationDialogKind; member: MemberRecord } | null>(null);
  const dialogBusy = useRef(false);
  const hadRecord = useRef(target !== null);

  // The person left the member list: the menu closes, and so does a dialog that is not sending.
  useEffect(() => {
    if (target !== null) {
      hadRecord.current = true;
      return;
    }
    if (hadRecord.current && !dialogBusy.current) onClose();
  }, [target, onClose]);

  if (dialog && serverId)
    return (
      <ModerationDialog
        kind={dialog.kind}
        serverId={serverId}
        member={target ?? dialog.member}
        onClose={onClose}
        onBusyChange={(busy) => {
          dialogBusy.current = busy;
        }}
        reload={() => reloadMemberServer(serverId, variant)}
        onTimeoutApplied={
          variant === 'message-author'
            ? (until) => useServerStore.getState().updateMemberTimeout(serverId, dialog.member.userId, until)
            : undefined
        }
      />
    );
  return (
    <MemberMenu
      serverId={serverId}
      variant={variant}
      request={request}
      target={target}
      onClose={onClose}
      onOpenDialog={(kind, member) => setDialog({ kind, member })}
    />
  );
}

interface MemberMenuProps {
  serverId: string | null;
  variant: MemberMenuVariant;
  request: MemberMenuRequest;
  target: MemberRecord | null;
  onClose: () => void;
  onOpenDialog: (kind: ModerationDialogKind, member: MemberRecord) => void;
}

function MemberMenu({ serverId, variant, request, target, onClose, onOpenDialog }: MemberMenuProps) {
  const { t } = useTranslation();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const server = useServerStore((state) =>
    serverId ? (state.servers.find((entry) => entry.id === serverId) ?? null) : null,
  );
  const roles = useServerStore((state) => (serverId ? state.roles[serverId] : undefined) ?? EMPTY_ROLES);
  const me = useServerStore((state) => (userId ? findMember(state, serverId, userId) : null));
  const servers = useServerStore((state) => state.servers);
  const membersByServer = useServerStore((state) => state.members);
  const blocked = useFriendsStore((state) => state.blockedUsers.some((entry) => entry.userId === request.userId));
  const localMuted = usePreferencesStore((state) =>
    serverId ? (state.localMutedUsersByServer[serverId]?.includes(request.userId) ?? false) : false,
  );
  const volume = usePreferencesStore(
    (state) => (serverId ? state.memberVolumesByServer[serverId]?.[request.userId] : undefined) ?? 100,
  );
  const [busy, setBusy] = useState<{
    role?: string;
    invite?: string;
    mute?: boolean;
    block?: boolean;
    message?: boolean;
  }>({});
  const running = useRef(false);

  const person: DirectPerson & { isBot: boolean } = target
    ? {
        userId: target.userId,
        username: target.username,
        displayName: target.displayName,
        avatarUrl: target.avatarUrl,
        status: target.status,
        isBot: target.isBot,
      }
    : {
        userId: request.userId,
        username: request.person?.username ?? '',
        displayName: request.person?.displayName ?? request.person?.username ?? '',
        avatarUrl: request.person?.avatarUrl ?? null,
        isBot: request.person?.isBot ?? false,
      };
  const name = target ? getMemberLabel(target) : person.displayName;

  const inviteServers = useMemo(
    () => inviteTargets(servers, membersByServer, userId, request.userId),
    [servers, membersByServer, userId, request.userId],
  );
  const capabilities = menuCapabilities({
    variant,
    server,
    userId,
    me,
    target,
    targetUserId: request.userId,
    targetIsBot: person.isBot,
    roles,
    inviteServers,
  });

  // The menu is drawn by the shared context menu, which offers no handle on its element.
  const size = useMeasuredSize(
    () => document.querySelector<HTMLElement>('.member-context-menu'),
    DEFAULT_MENU_SIZE[variant],
  );

  const nothingToOffer = !hasAnyCapability(capabilities);
  useEffect(() => {
    if (nothingToOffer) onClose();
  }, [nothingToOffer, onClose]);
  if (nothingToOffer) return null;

  /** One request at a time from the menu. */
  const once = async (marker: typeof busy, task: () => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(marker);
    try {
      await task();
    } finally {
      running.current = false;
      setBusy({});
    }
  };

  const reload = () => (serverId ? reloadMemberServer(serverId, variant) : Promise.resolve());

  const toggleRole = (role: RoleRecord) =>
    once({ role: role.id }, async () => {
      if (!serverId || !target) return;
      const before = target.roleIds;
      const next = before.includes(role.id) ? before.filter((id) => id !== role.id) : [...before, role.id];
      useServerStore.getState().updateMemberRoles(serverId, target.userId, next);
      try {
        await serverApi.updateMemberRoles(serverId, target.userId, next);
      } catch (failure) {
        useServerStore.getState().updateMemberRoles(serverId, target.userId, before);
        toast.error(describeApiError(failure, 'moderation.memberRolesUpdateFailed'));
        await reload();
      }
    });

  const toggleServerMute = () =>
    once({ mute: true }, async () => {
      if (!serverId || !target) return;
      const before = target.isMuted;
      useServerStore.getState().updateMemberMute(serverId, target.userId, !before);
      try {
        await serverApi.updateMemberMute(serverId, target.userId, !before);
      } catch (failure) {
        useServerStore.getState().updateMemberMute(serverId, target.userId, before);
        toast.error(describeApiError(failure, 'moderation.memberMuteUpdateFailed'));
        await reload();
      }
    });

  const clearTimeout = () =>
    once({}, async () => {
      if (!serverId || !target) return;
      try {
        await serverApi.clearMemberTimeout(serverId, target.userId);
      } catch (failure) {
        toast.error(describeApiError(failure, 'moderation.timeoutLiftFailed'));
        return;
      }
      if (variant === 'message-author') useServerStore.getState().updateMemberTimeout(serverId, target.userId, null);
      toast.success(t('moderation.toast.timeoutCleared', { name }));
      onClose();
      await reload();
    });

  const invite = (to: ServerRecord) =>
    once({ invite: to.id }, async () => {
      if (variant === 'member-list') {
        try {
          await inviteToServer(person, to);
          onClose();
        } catch {
          // inviteToServer has shown the toast; the menu stays open.
        }
        return;
      }
      const members = await ensureServerMembers(to.id);
      if (members?.some((member) => member.userId === person.userId)) {
        toast.info(t('moderation.toast.inviteAlreadyMember', { name, server: to.name }));
        return;
      }
      try {
        const result = await serverApi.sendDirectInvite(to.id, person.userId);
        if (result?.conversationId) {
          try {
            useConversationStore
              .getState()
              .upsertConversationSummary(await conversationApi.getConversation(result.conversationId));
          } catch {
            // The conversation list catches up with the next message event.
          }
        }
        toast.success(t('moderation.toast.inviteSent', { server: to.name, name }));
      } catch (failure) {
        toast.error(describeApiError(failure, 'social.serverInviteSendFailed'));
      }
    });

  const message = () =>
    once({ message: true }, async () => {
      if (variant === 'member-list') {
        openDirectMessage(person);
        onClose();
        return;
      }
      try {
        const known =
          useFriendsStore.getState().friends.find((friend) => friend.userId === person.userId)?.directConversationId ??
          null;
        await openDirectConversation(person.userId, known);
        onClose();
      } catch (failure) {
        toast.error(describeApiError(failure, 'social.directMessageOpenFailed'));
      }
    });

  const block = () =>
    once({ block: true }, async () => {
      if (variant === 'member-list') {
        try {
          await updateBlockedUser(person, !blocked);
          onClose();
        } catch {
          // updateBlockedUser has shown the toast.
        }
        return;
      }
      try {
        if (blocked) await friendsApi.unblockUser(person.userId);
        else await friendsApi.blockUser(person.userId);
      } catch (failure) {
        toast.error(describeApiError(failure, blocked ? 'social.userUnblockFailed' : 'social.userBlockFailed'));
        return;
      }
      await reloadFriendsOverview();
      toast.success(t(blocked ? 'moderation.toast.userUnblocked' : 'moderation.toast.userBlocked', { name }));
      onClose();
    });

  const toggleLocalMute = () => {
    if (!serverId) return;
    usePreferencesStore.getState().setMemberLocallyMuted(serverId, request.userId, !localMuted);
    toast.info(t(localMuted ? 'moderation.toast.localMuteDisabled' : 'moderation.toast.localMuteEnabled', { name }));
  };

  const groups: MenuEntry[][] = [];
  const people: MenuEntry[] = [];
  if (capabilities.canManageRoles && target) {
    const assignable = getAssignableRoles(server, userId, me, roles);
    people.push({
      id: 'roles',
      label: t('moderation.menu.manageRoles'),
      submenuHint: t('moderation.menu.rolesHelp'),
      submenu: assignable.map((role) => {
        const has = target.roleIds.includes(role.id);
        return {
          id: `role:${role.id}`,
          keepOpen: true,
          checked: has,
          disabled: busy.role !== undefined && busy.role !== role.id,
          icon: <span className="member-menu__swatch" style={{ background: roleColor(role.colorHex, '#5c6578') }} />,
          label: (
            <span style={roleColor(role.colorHex) ? { color: roleColor(role.colorHex)! } : undefined}>{role.name}</span>
          ),
          hint: busy.role === role.id ? '…' : has ? t('moderation.menu.roleEnabled') : undefined,
          onSelect: () => void toggleRole(role),
        };
      }),
    });
  }
  if (capabilities.canInviteToServer) {
    people.push({
      id: 'invite',
      label: t('moderation.menu.inviteToServer'),
      submenuHint: t('moderation.menu.inviteHelp'),
      submenu: inviteServers.map((entry) => ({
        id: `invite:${entry.id}`,
        keepOpen: true,
        disabled: busy.invite !== undefined,
        label: entry.name,
        hint: busy.invite === entry.id ? '…' : t('common.membersCount', { count: entry.memberCount }),
        onSelect: () => void invite(entry),
      })),
    });
  }
  if (capabilities.canMessage)
    people.push({
      id: 'message',
      keepOpen: true,
      disabled: busy.message,
      label: busy.message ? t('moderation.menu.messageOpening') : t('moderation.menu.message'),
      onSelect: () => void message(),
    });
  if (capabilities.canBlock)
    people.push({
      id: 'block',
      keepOpen: true,
      danger: !blocked,
      disabled: busy.block,
      label: busy.block
        ? t(blocked ? 'moderation.menu.unblocking' : 'moderation.menu.blocking')
        : t(blocked ? 'moderation.menu.unblock' : 'moderation.menu.block'),
      onSelect: () => void block(),
    });
  groups.push(people);

  const audio: MenuEntry[] = [];
  if (capabilities.canLocalMute && serverId) {
    audio.push({
      kind: 'label',
      id: 'volume',
      label: (
        <label className="member-menu__volume">
          <span>{t('moderation.audio.volume')}</span>
          <input
            type="range"
            min={0}
            max={200}
            step={5}
            value={volume}
            aria-label={t('moderation.audio.volumeAria')}
            onChange={(event) =>
              usePreferencesStore
                .getState()
                .setMemberVolume(serverId, request.userId, normalizeMemberVolume(Number(event.target.value)))
            }
          />
          <output>{formatPercent(volume)}</output>
        </label>
      ),
    });
    audio.push({
      id: 'local-mute',
      checked: localMuted,
      keepOpen: true,
      label: t('moderation.audio.localMute'),
      onSelect: toggleLocalMute,
    });
  }
  groups.push(audio);

  const moderation: MenuEntry[] = [];
  if (target) {
    if (capabilities.canTimeout) {
      if (isTimedOut(target))
        moderation.push({
          id: 'timeout',
          checked: true,
          keepOpen: true,
          label: t('moderation.menu.timeoutClear'),
          onSelect: () => void clearTimeout(),
        });
      else
        moderation.push({
          id: 'timeout',
          keepOpen: true,
          label: t('moderation.menu.timeoutApply'),
          onSelect: () => onOpenDialog('timeout', target),
        });
    }
    if (capabilities.canMute)
      moderation.push({
        id: 'server-mute',
        keepOpen: true,
        checked: target.isMuted,
        hint: busy.mute ? '…' : undefined,
        disabled: busy.mute,
        label: t('moderation.menu.serverMute'),
        onSelect: () => void toggleServerMute(),
      });
    if (capabilities.canBan)
      moderation.push({
        id: 'ban',
        danger: true,
        keepOpen: true,
        label: t('moderation.menu.ban'),
        onSelect: () => onOpenDialog('ban', target),
      });
    if (capabilities.canManageNickname)
      moderation.push({
        id: 'nickname',
        keepOpen: true,
        label: t('moderation.menu.nickname'),
        onSelect: () => onOpenDialog('nickname', target),
      });
    if (capabilities.canKick)
      moderation.push({
        id: 'kick',
        danger: true,
        keepOpen: true,
        label: t('moderation.menu.kick'),
        onSelect: () => onOpenDialog('kick', target),
      });
  }
  groups.push(moderation);

  const entries: MenuEntry[] = [];
  for (const group of groups.filter((entry) => entry.length > 0)) {
    if (entries.length > 0) entries.push({ kind: 'separator', id: `separator-${entries.length}` });
    entries.push(...group);
  }

  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const position = placeMemberMenu(request.x, request.y, size, viewport);
  return (
    <ContextMenu
      x={position.left}
      y={position.top}
      placement={{ right: 0, bottom: 0 }}
      entries={entries}
      label={name}
      onClose={onClose}
      closeOnScroll
      className={['member-context-menu', `is-${variant}`, submenuSide(request.x, viewport.width)].join(' ')}
    />
  );
}
