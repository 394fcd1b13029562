// The side column of a server workspace: the server header with its menu, the channel tree with
// unread and mention badges, collapsible categories, drag-and-drop ordering, voice participants,
// the channel and category menus with their dialogs, the invite dialog, and the user panel.
import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { messageApi, mutedUntilFor, type MuteChoice } from '../../api/messages';
import { serverApi } from '../../api/servers';
import type {
  CategoryRecord,
  ChannelRecord,
  ChannelType,
  MemberRecord,
  NotificationLevel,
  ServerRecord,
} from '../../api/types';
import { useTranslation } from '../../i18n';
import { canMoveMember } from '../../permissions';
import { describeApiError } from '../../session/describeApiError';
import { useAuthStore } from '../../stores/authStore';
import { anchorRectOf, usePopoutStore } from '../../stores/popoutStore';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useReadStateStore } from '../../stores/readStateStore';
import {
  isTextLikeChannel,
  isVoiceLikeChannel,
  reloadServerStructure,
  reorderChannelLayout,
  selectChannel,
  useServerStore,
} from '../../stores/serverStore';
import { error as errorToast, info as infoToast, success as successToast } from '../../stores/toastStore';
import { useVoiceStore, type VoiceParticipant } from '../../stores/voiceStore';
import { initialsOf } from '../ui/Avatar';
import { useRovingFocus } from '../ui/roving';
import { badgeText } from '../ui/Badge';
import { CreateDialog, DeleteDialog, SettingsDialog, type CreateRequest, type EntityTarget } from './ChannelDialogs';
import { ChannelIcon } from './ChannelIcon';
import { InviteDialog } from './InviteDialog';
import { buildTree, endTarget, moveLayoutItem, UNPLACED_POSITION, type Layout, type LayoutTarget } from './layout';
import { PermissionsDialog } from './PermissionsDialog';
import { sidebarRights } from './rights';
import { ServerExitDialog } from '../shell/ServerExitDialog';
import { SidebarMenu, type MenuEntry } from './SidebarMenu';
import { useSidebarDrag, type DragSubject, type DropTarget } from './useSidebarDrag';
import { UserPanel, type UserPanelProps } from './UserPanel';
import { VoiceParticipants, type VoiceRowPerson } from './VoiceParticipants';
import { useShellPanels } from '../shell/shellPanels';
import './sidebar.css';

export const NOTIFICATION_LEVELS: readonly NotificationLevel[] = ['Default', 'AllMessages', 'MentionsOnly', 'Nothing'];

/** Channel mute choices: menu key and the request's mute length. */
export const MUTE_CHOICES: readonly { key: string; choice: MuteChoice }[] = [
  { key: 'm15', choice: '15m' },
  { key: 'h1', choice: '1h' },
  { key: 'h8', choice: '8h' },
  { key: 'd1', choice: '1d' },
  { key: 'forever', choice: 'forever' },
  { key: 'clear', choice: 'clear' },
];

/** A person the voice member menu acts on. */
export interface SidebarPerson {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  isBot: boolean;
}

export interface ChannelSidebarProps {
  /** The server shown; the active server of the store when left out. */
  server?: ServerRecord | null;
  /** Selects a channel; the store's selection steps when left out. */
  onSelectChannel?: (channel: ChannelRecord) => void;
  onOpenDirectMessage?: (person: SidebarPerson) => void;
  /** Sends an invite to the person; rejects when it fails (the shell shows the toast). */
  onInviteToServer?: (person: SidebarPerson, server: ServerRecord) => Promise<void>;
  /** Blocks or unblocks the person; rejects when it fails (the shell shows the toast). */
  onUpdateBlockedUser?: (person: SidebarPerson, blocked: boolean) => Promise<void>;
  /** Ids of the users the signed-in user has blocked. */
  blockedUserIds?: readonly string[];
  /** Reloads the server's structure; `reloadServerStructure` when left out. */
  onRefreshStructure?: (serverId: string) => Promise<void>;
  /** Unread mentions per channel (the notification center's tag counts). */
  channelTagCounts?: Readonly<Record<string, number>>;
  /** Forwarded to the user panel under the column. */
  userPanel?: UserPanelProps | false;
}

type MenuState =
  | { kind: 'server'; x: number; y: number; anchor: HTMLElement | null }
  | { kind: 'channel'; channel: ChannelRecord; x: number; y: number; anchor: HTMLElement | null }
  | { kind: 'category'; category: CategoryRecord; x: number; y: number; anchor: HTMLElement | null }
  | { kind: 'insert'; target: LayoutTarget; category: CategoryRecord | null; x: number; y: number }
  | { kind: 'voice-member'; person: VoiceRowPerson; x: number; y: number; anchor: HTMLElement | null };

type DialogState =
  | { kind: 'create'; request: CreateRequest; target: LayoutTarget }
  | { kind: 'settings'; target: EntityTarget }
  | { kind: 'permissions'; target: EntityTarget }
  | { kind: 'delete'; target: EntityTarget }
  | { kind: 'invite' }
  | { kind: 'server-manage'; mode: 'delete' | 'leave' };

const EMPTY_CATEGORIES: CategoryRecord[] = [];
const EMPTY_CHANNELS: ChannelRecord[] = [];
const EMPTY_MEMBERS: MemberRecord[] = [];
const EMPTY_LIST: string[] = [];
const EMPTY_COUNTS: Readonly<Record<string, number>> = Object.freeze({});

export function ChannelSidebar(props: ChannelSidebarProps) {
  const { locale, t } = useTranslation();
  const activeServerId = useServerStore((s) => s.activeServerId);
  const storeServer = useServerStore((s) => s.servers.find((candidate) => candidate.id === s.activeServerId) ?? null);
  const server = props.server === undefined ? storeServer : props.server;
  return (
    // The language tag lets upper-casing and speech follow the interface language (Turkish dotted İ).
    <aside
      className="channel-sidebar"
      lang={locale}
      aria-label={t('a11y.channelSidebar')}
      data-server-id={server?.id ?? activeServerId ?? ''}
    >
      {server ? (
        <ServerColumn key={server.id} {...props} server={server} />
      ) : (
        <div className="channel-sidebar__empty" />
      )}
      {props.userPanel === false ? null : <UserPanel {...(props.userPanel ?? {})} />}
    </aside>
  );
}

function ServerColumn(props: ChannelSidebarProps & { server: ServerRecord }) {
  const { server, onSelectChannel } = props;
  const { t } = useTranslation();
  const serverId = server.id;
  const user = useAuthStore((s) => s.user);
  const userId = user?.id ?? null;
  const categories = useServerStore((s) => s.categories[serverId] ?? EMPTY_CATEGORIES);
  const channels = useServerStore((s) => s.channels[serverId] ?? EMPTY_CHANNELS);
  const members = useServerStore((s) => s.members[serverId] ?? EMPTY_MEMBERS);
  const roles = useServerStore((s) => s.roles[serverId]);
  const allServers = useServerStore((s) => s.servers);
  const allMembers = useServerStore((s) => s.members);
  const activeChannelId = useServerStore((s) => s.activeChannelId);
  const counts = useReadStateStore((s) => s.counts);
  const voiceScope = useVoiceStore((s) => s.activeScope);
  const voiceChannelId = useVoiceStore((s) => s.activeChannelId);
  const liveParticipants = useVoiceStore((s) => s.participants);
  const channelParticipants = useVoiceStore((s) => s.channelParticipants);
  const isDeafened = useVoiceStore((s) => s.isDeafened);
  const watchedShare = useVoiceStore((s) => s.activeScreenShareUserId);
  const locallyMuted = usePreferencesStore((s) => s.localMutedUsersByServer[serverId] ?? EMPTY_LIST);
  const tagCounts = props.channelTagCounts ?? EMPTY_COUNTS;

  const rights = useMemo(() => sidebarRights(server, userId), [server, userId]);
  const tree = useMemo(() => buildTree(categories, channels), [categories, channels]);
  const memberById = useMemo(() => new Map(members.map((member) => [member.userId, member])), [members]);
  const me = userId ? (memberById.get(userId) ?? null) : null;

  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [dialog, setDialog] = useState<DialogState | null>(null);
  const [saving, setSaving] = useState(false);
  const [movingMember, setMovingMember] = useState(false);
  const [blockBusy, setBlockBusy] = useState<string | null>(null);
  const savingRef = useRef(false);
  const movingRef = useRef(false);

  const refresh = useCallback(async () => {
    if (props.onRefreshStructure) await props.onRefreshStructure(serverId);
    else await reloadServerStructure(serverId);
  }, [props.onRefreshStructure, serverId]); // eslint-disable-line react-hooks/exhaustive-deps

  // ---- layout saving ------------------------------------------------------------------------

  /** Applies a layout at once and saves it; on refusal the store op shows the toast and reloads. */
  const saveLayout = useCallback(
    async (layout: Layout) => {
      savingRef.current = true;
      setSaving(true);
      try {
        await reorderChannelLayout(serverId, layout.categories, layout.channels);
      } finally {
        savingRef.current = false;
        setSaving(false);
      }
    },
    [serverId],
  );

  const dropLayout = useCallback(
    (item: { kind: 'category' | 'channel'; id: string }, target: LayoutTarget) => {
      if (savingRef.current) return;
      const state = useServerStore.getState();
      const currentCategories = state.categories[serverId] ?? [];
      const currentChannels = state.channels[serverId] ?? [];
      const layout = moveLayoutItem(currentCategories, currentChannels, item, target);
      if (!layout) return;
      const unchanged =
        layout.categories.every((category) => currentCategories.includes(category)) &&
        layout.channels.every((channel) => currentChannels.includes(channel));
      if (unchanged) return;
      void saveLayout(layout);
    },
    [serverId, saveLayout],
  );

  const moveVoiceMember = useCallback(
    async (targetUserId: string, channelId: string) => {
      movingRef.current = true;
      setMovingMember(true);
      try {
        await serverApi.moveMemberVoiceChannel(serverId, targetUserId, channelId);
      } catch (failure) {
        errorToast(describeApiError(failure, 'moderation.moveMemberFailed'));
      } finally {
        movingRef.current = false;
        setMovingMember(false);
      }
    },
    [serverId],
  );

  const onDrop = useCallback(
    (subject: DragSubject, target: DropTarget) => {
      if (subject.kind === 'layout' && target.kind === 'layout') dropLayout(subject.item, target.target);
      else if (subject.kind === 'voice-member' && target.kind === 'voice')
        void moveVoiceMember(subject.userId, target.channelId);
    },
    [dropLayout, moveVoiceMember],
  );

  /** Alt+Shift+Arrow moves a focused row one slot up or down inside its own list. */
  const onRowKeyDown = (
    event: React.KeyboardEvent<HTMLElement>,
    item: { kind: 'category' | 'channel'; id: string },
    list: string,
    index: number,
  ) => {
    if (!rights.manageChannelOrder || !event.altKey || !event.shiftKey) return;
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    const slot = event.key === 'ArrowUp' ? index - 1 : index + 2;
    if (slot < 0) return;
    dropLayout(
      item,
      list === 'top' ? { scope: 'top-level', index: slot } : { scope: 'category', categoryId: list, index: slot },
    );
    const focusId = item.id;
    requestAnimationFrame(() => document.querySelector<HTMLElement>(`[data-row-id="${CSS.escape(focusId)}"]`)?.focus());
  };

  const drag = useSidebarDrag({ canStart: () => !savingRef.current && !movingRef.current, onDrop });

  // ---- creating -----------------------------------------------------------------------------

  const create = useCallback(
    async (
      request: CreateRequest,
      target: LayoutTarget,
      values: { name: string; type: ChannelType; topic: string },
    ) => {
      let created: CategoryRecord | ChannelRecord;
      try {
        if (request.kind === 'category') created = await serverApi.createCategory(serverId, values.name);
        else
          created = await serverApi.createChannel(serverId, {
            name: values.name,
            topic: values.topic === '' ? null : values.topic,
            type: values.type,
            categoryId: request.category?.id ?? null,
          });
      } catch (failure) {
        errorToast(
          describeApiError(
            failure,
            request.kind === 'category' ? 'channelSidebar.createCategoryFailed' : 'channelSidebar.createChannelFailed',
          ),
        );
        throw failure;
      }
      // The new item waits at the very end of its list, then moves to the chosen slot.
      const state = useServerStore.getState();
      const currentCategories = (state.categories[serverId] ?? []).filter((category) => category.id !== created.id);
      const currentChannels = (state.channels[serverId] ?? []).filter((channel) => channel.id !== created.id);
      const placed = { ...created, position: UNPLACED_POSITION };
      const withNew =
        request.kind === 'category'
          ? { categories: [...currentCategories, placed as CategoryRecord], channels: currentChannels }
          : { categories: currentCategories, channels: [...currentChannels, placed as ChannelRecord] };
      const layout = moveLayoutItem(
        withNew.categories,
        withNew.channels,
        { kind: request.kind, id: created.id },
        target,
      );
      if (!layout) await refresh().catch(() => {});
      else await saveLayout(layout);
      // A new channel opens (a voice room waits for the user to join it).
      if (request.kind === 'channel' && !isVoiceLikeChannel(created as ChannelRecord)) {
        const channel = created as ChannelRecord;
        if (onSelectChannel) onSelectChannel(channel);
        else selectChannel(channel);
      }
    },
    [serverId, refresh, saveLayout, onSelectChannel],
  );

  const openCreate = (kind: 'channel' | 'category', category: CategoryRecord | null, target?: LayoutTarget) => {
    const state = useServerStore.getState();
    const slot =
      target ??
      endTarget(
        state.categories[serverId] ?? [],
        state.channels[serverId] ?? [],
        kind === 'channel' ? (category?.id ?? null) : null,
      );
    setDialog({ kind: 'create', request: { kind, category: kind === 'channel' ? category : null }, target: slot });
  };

  // ---- channel notification settings ----------------------------------------------------------

  const setNotificationLevel = async (channel: ChannelRecord, level: NotificationLevel) => {
    try {
      await messageApi.setNotificationLevel(channel.id, level);
      successToast(t(`channelSidebar.notifications.success.${level}`));
    } catch (failure) {
      errorToast(describeApiError(failure, 'channelSidebar.notifications.failed'));
    }
  };

  const setMute = async (channel: ChannelRecord, key: string, choice: MuteChoice) => {
    try {
      await messageApi.setMute(channel.id, mutedUntilFor(choice));
      successToast(t(`channelSidebar.muteSubmenu.success.${key}`));
    } catch (failure) {
      errorToast(describeApiError(failure, 'channelSidebar.muteSubmenu.failed'));
    }
  };

  // ---- selection ----------------------------------------------------------------------------

  const onChannelClick = (channel: ChannelRecord) => {
    if (drag.clickEndsDrag()) return;
    if (isTextLikeChannel(channel)) useReadStateStore.getState().clearCount(channel.id);
    if (props.onSelectChannel) props.onSelectChannel(channel);
    else selectChannel(channel);
  };

  const toggleCategory = (categoryId: string) => {
    if (drag.clickEndsDrag()) return;
    setCollapsed((current) => {
      const next = new Set(current);
      if (next.has(categoryId)) next.delete(categoryId);
      else next.add(categoryId);
      return next;
    });
  };

  // ---- menus --------------------------------------------------------------------------------

  const serverMenuEntries = (): MenuEntry[] => {
    const entries: MenuEntry[] = [];
    if (rights.openServerSettings) {
      entries.push({
        kind: 'item',
        id: 'settings',
        label: t('channelSidebar.serverMenu.settings'),
        onSelect: () => useShellPanels.getState().openServerPanel(server.id, 'settings'),
      });
    }
    if (rights.createInvites)
      entries.push({
        kind: 'item',
        id: 'invite',
        label: t('channelSidebar.serverMenu.invite'),
        onSelect: () => setDialog({ kind: 'invite' }),
      });
    if (rights.createChannels) {
      entries.push({
        kind: 'item',
        id: 'create-channel',
        label: t('channelSidebar.serverMenu.createChannel'),
        onSelect: () => openCreate('channel', null),
      });
      entries.push({
        kind: 'item',
        id: 'create-category',
        label: t('channelSidebar.serverMenu.createCategory'),
        onSelect: () => openCreate('category', null),
      });
    }
    if (entries.length > 0) entries.push({ kind: 'separator', id: 'sep' });
    if (rights.isOwner)
      entries.push({
        kind: 'item',
        id: 'delete-server',
        danger: true,
        label: t('channelSidebar.serverMenu.deleteServer'),
        onSelect: () => setDialog({ kind: 'server-manage', mode: 'delete' }),
      });
    else
      entries.push({
        kind: 'item',
        id: 'leave-server',
        danger: true,
        label: t('channelSidebar.serverMenu.leaveServer'),
        onSelect: () => setDialog({ kind: 'server-manage', mode: 'leave' }),
      });
    return entries;
  };

  const channelMenuEntries = (channel: ChannelRecord): MenuEntry[] => {
    const target: EntityTarget = { kind: 'channel', channel };
    const entries: MenuEntry[] = [];
    if (rights.editChannels || rights.deleteChannels) {
      entries.push({
        kind: 'item',
        id: 'settings',
        label: t('common.settings'),
        disabled: !rights.editChannels,
        onSelect: () => setDialog({ kind: 'settings', target }),
      });
      entries.push({
        kind: 'item',
        id: 'permissions',
        label: t('common.permissions'),
        disabled: !rights.editChannels,
        onSelect: () => setDialog({ kind: 'permissions', target }),
      });
      entries.push({ kind: 'separator', id: 'sep-admin' });
    }
    entries.push({ kind: 'heading', id: 'notifications', label: t('channelSidebar.notifications.label') });
    for (const level of NOTIFICATION_LEVELS) {
      entries.push({
        kind: 'item',
        id: `level-${level}`,
        label: t(`channelSidebar.notifications.${level}`),
        onSelect: () => void setNotificationLevel(channel, level),
      });
    }
    entries.push({ kind: 'separator', id: 'sep-mute' });
    entries.push({ kind: 'heading', id: 'mute', label: t('channelSidebar.muteSubmenu.label') });
    for (const { key, choice } of MUTE_CHOICES) {
      entries.push({
        kind: 'item',
        id: `mute-${key}`,
        label: t(`channelSidebar.muteSubmenu.${key}`),
        onSelect: () => void setMute(channel, key, choice),
      });
    }
    if (rights.deleteChannels) {
      entries.push({ kind: 'separator', id: 'sep-delete' });
      entries.push({
        kind: 'item',
        id: 'delete',
        danger: true,
        label: t('common.delete'),
        onSelect: () => setDialog({ kind: 'delete', target }),
      });
    }
    return entries;
  };

  const categoryMenuEntries = (category: CategoryRecord): MenuEntry[] => {
    const target: EntityTarget = { kind: 'category', category };
    const entries: MenuEntry[] = [];
    if (rights.createChannels)
      entries.push({
        kind: 'item',
        id: 'create-channel',
        label: t('channelSidebar.serverMenu.createChannel'),
        onSelect: () => openCreate('channel', category),
      });
    entries.push({
      kind: 'item',
      id: 'settings',
      label: t('common.settings'),
      disabled: !rights.editChannels,
      onSelect: () => setDialog({ kind: 'settings', target }),
    });
    entries.push({
      kind: 'item',
      id: 'permissions',
      label: t('common.permissions'),
      disabled: !rights.editChannels,
      onSelect: () => setDialog({ kind: 'permissions', target }),
    });
    if (rights.deleteChannels) {
      entries.push({ kind: 'separator', id: 'sep-delete' });
      entries.push({
        kind: 'item',
        id: 'delete',
        danger: true,
        label: t('common.delete'),
        onSelect: () => setDialog({ kind: 'delete', target }),
      });
    }
    return entries;
  };

  const insertMenuEntries = (target: LayoutTarget, category: CategoryRecord | null): MenuEntry[] => {
    const entries: MenuEntry[] = [
      {
        kind: 'item',
        id: 'create-channel',
        label: t('channelSidebar.serverMenu.createChannel'),
        onSelect: () => openCreate('channel', category, target),
      },
    ];
    if (target.scope === 'top-level')
      entries.push({
        kind: 'item',
        id: 'create-category',
        label: t('channelSidebar.serverMenu.createCategory'),
        onSelect: () => openCreate('category', null, target),
      });
    return entries;
  };

  const inviteServers = (person: SidebarPerson): ServerRecord[] =>
    allServers
      .filter((candidate) => sidebarRights(candidate, userId).createInvites)
      .filter((candidate) => {
        const list = allMembers[candidate.id];
        return list !== undefined && !list.some((member) => member.userId === person.userId);
      })
      .sort((a, b) => a.name.localeCompare(b.name));

  const voiceMemberEntries = (row: VoiceRowPerson, anchor: HTMLElement | null): MenuEntry[] => {
    const person = personOf(row);
    const isSelf = person.userId === userId;
    const entries: MenuEntry[] = [
      {
        kind: 'item',
        id: 'open-profile',
        label: t('channelSidebar.voice.openProfile'),
        onSelect: () =>
          usePopoutStore.getState().openPopout({
            serverId,
            userId: person.userId,
            anchorRect:
              anchor && anchor.isConnected
                ? anchorRectOf(anchor)
                : { x: menuPoint.current.x, y: menuPoint.current.y, width: 0, height: 0 },
            source: 'member-list',
          }),
      },
    ];
    if (!isSelf && !person.isBot) {
      if (props.onOpenDirectMessage)
        entries.push({
          kind: 'item',
          id: 'message',
          label: t('social.actions.message'),
          onSelect: () => props.onOpenDirectMessage!(person),
        });
      if (props.onInviteToServer) {
        const targets = inviteServers(person);
        entries.push({
          kind: 'heading',
          id: 'invite',
          label: t('channelSidebar.voice.inviteToServer'),
          hint: t('channelSidebar.voice.inviteHint'),
        });
        if (targets.length === 0)
          entries.push({
            kind: 'item',
            id: 'invite-none',
            label: t('channelSidebar.voice.inviteEmpty'),
            disabled: true,
            onSelect: () => {},
          });
        for (const target of targets) {
          entries.push({
            kind: 'item',
            id: `invite-${target.id}`,
            label: `${target.name} · ${t('common.membersCount', { count: allMembers[target.id]?.length ?? target.memberCount })}`,
            onSelect: () => void props.onInviteToServer!(person, target).catch(() => {}),
          });
        }
      }
      if (props.onUpdateBlockedUser) {
        const blocked = (props.blockedUserIds ?? []).includes(person.userId);
        const busy = blockBusy === person.userId;
        entries.push({ kind: 'separator', id: 'sep-block' });
        entries.push({
          kind: 'item',
          id: 'block',
          danger: !blocked,
          disabled: busy,
          label: busy
            ? t(blocked ? 'channelSidebar.voice.unblocking' : 'channelSidebar.voice.blocking')
            : t(blocked ? 'social.actions.unblock' : 'social.actions.block'),
          onSelect: () => {
            setBlockBusy(person.userId);
            props.onUpdateBlockedUser!(person, !blocked)
              .catch(() => {})
              .finally(() => setBlockBusy(null));
          },
        });
      }
    }
    if (!isSelf) {
      const muted = locallyMuted.includes(person.userId);
      entries.push({ kind: 'separator', id: 'sep-audio' });
      entries.push({
        kind: 'item',
        id: 'local-mute',
        label: t('channelSidebar.voice.muteForMe'),
        checked: muted,
        onSelect: () => {
          usePreferencesStore.getState().setMemberLocallyMuted(serverId, person.userId, !muted);
          infoToast(
            t(muted ? 'channelSidebar.voice.localUnmuted' : 'channelSidebar.voice.localMuted', {
              name: person.displayName,
            }),
          );
        },
      });
    }
    return entries;
  };

  const menuPoint = useRef({ x: 0, y: 0 });
  const openMenuAt = (event: React.MouseEvent, state: MenuState) => {
    event.preventDefault();
    event.stopPropagation();
    menuPoint.current = { x: state.x, y: state.y };
    setMenu(state);
  };

  // ---- rows ---------------------------------------------------------------------------------

  const voicePeople = (channel: ChannelRecord): VoiceRowPerson[] => {
    const connectedHere = voiceScope === 'channel' && voiceChannelId === channel.id;
    const list: VoiceParticipant[] = connectedHere ? liveParticipants : (channelParticipants[channel.id] ?? []);
    return list.map((participant) => ({ participant, member: memberById.get(participant.userId) ?? null }));
  };

  const canDragVoiceMember = (row: VoiceRowPerson) =>
    rights.moveMembers && row.member !== null && canMoveMember(server, userId, me, row.member, roles ?? []);

  const dropClass = (rowId: string) => {
    const drop = drag.view?.drop;
    if (!drop || drop.kind !== 'layout' || drop.rowId !== rowId) return '';
    return drop.place === 'into' ? 'is-drop-into' : drop.place === 'after' ? 'is-drop-after' : 'is-drop-before';
  };

  /** A category is being dropped right after this category (below its channels). */
  const dropAfterCategory = (categoryId: string) => {
    const drop = drag.view?.drop;
    return (
      drop?.kind === 'layout' &&
      drop.rowId === categoryId &&
      drop.place === 'after' &&
      drag.view?.subject.kind === 'layout' &&
      drag.view.subject.item.kind === 'category'
    );
  };

  const renderChannel = (channel: ChannelRecord, list: string, index: number): ReactNode => {
    const active = channel.id === activeChannelId;
    const connected = voiceScope === 'channel' && voiceChannelId === channel.id;
    const textLike = isTextLikeChannel(channel);
    const unread = textLike && !active && (counts[channel.id] ?? 0) > 0;
    const mentions = textLike ? badgeText(tagCounts[channel.id] ?? 0) : null;
    const people = isVoiceLikeChannel(channel) ? voicePeople(channel) : [];
    const voiceDrop = drag.view?.drop?.kind === 'voice' && drag.view.drop.channelId === channel.id;
    const classes = [
      'channel-row',
      `is-${channel.type}`,
      active ? 'is-active' : '',
      connected ? 'is-connected' : '',
      unread ? 'is-unread' : '',
      rights.manageChannelOrder ? 'is-draggable' : '',
      voiceDrop ? 'is-voice-drop-active' : '',
      dropClass(channel.id),
    ]
      .filter(Boolean)
      .join(' ');
    return (
      <li key={channel.id} className="channel-item">
        <button
          type="button"
          className={classes}
          data-row-id={channel.id}
          data-row-kind="channel"
          data-list={list}
          data-index={index}
          data-channel-name={channel.name}
          data-voice-drop={channel.type === 'voice' ? channel.id : undefined}
          aria-current={active ? 'page' : undefined}
          title={channel.topic ?? undefined}
          onClick={() => onChannelClick(channel)}
          onKeyDown={(event) => onRowKeyDown(event, { kind: 'channel', id: channel.id }, list, index)}
          aria-keyshortcuts={rights.manageChannelOrder ? 'Alt+Shift+ArrowUp Alt+Shift+ArrowDown' : undefined}
          onPointerDown={
            rights.manageChannelOrder
              ? (event) =>
                  drag.begin(event, {
                    kind: 'layout',
                    item: { kind: 'channel', id: channel.id },
                    label: channel.name,
                    symbol: channel.type,
                    previewKey: isVoiceLikeChannel(channel)
                      ? 'channelSidebar.preview.moveVoiceChannel'
                      : 'channelSidebar.preview.moveTextChannel',
                  })
              : undefined
          }
          onContextMenu={(event) =>
            openMenuAt(event, {
              kind: 'channel',
              channel,
              x: event.clientX,
              y: event.clientY,
              anchor: event.currentTarget,
            })
          }
        >
          <span className="channel-row__icon" aria-hidden="true">
            <ChannelIcon type={channel.type} />
          </span>
          <span className="channel-row__name">{channel.name}</span>
          {connected && !active ? (
            <span className="channel-row__live">{t('channelSidebar.voice.connected')}</span>
          ) : null}
          {people.length > 0 ? (
            <span
              className="channel-row__count"
              aria-label={t('channelSidebar.participantCount', { count: people.length })}
            >
              {people.length}
            </span>
          ) : null}
          {mentions ? (
            <span
              className="channel-row__mentions ui-badge ui-badge--danger"
              aria-label={t('channelSidebar.mentionBadge', { count: tagCounts[channel.id] })}
            >
              {mentions}
            </span>
          ) : null}
        </button>
        {people.length > 0 ? (
          <VoiceParticipants
            channelId={channel.id}
            people={people}
            connected={connected}
            selfId={userId}
            selfAvatarUrl={user?.avatarUrl ?? null}
            selfDeafened={isDeafened}
            locallyMuted={locallyMuted}
            watchedShareUserId={watchedShare}
            canDrag={canDragVoiceMember}
            onPointerDown={(event, row) => {
              event.stopPropagation();
              drag.begin(event, {
                kind: 'voice-member',
                userId: row.participant.userId,
                fromChannelId: channel.id,
                label: personOf(row).displayName,
              });
            }}
            onOpen={(event, row) => {
              if (drag.clickEndsDrag()) return;
              usePopoutStore.getState().openPopout({
                serverId,
                userId: row.participant.userId,
                anchorRect: anchorRectOf(event.currentTarget),
                source: 'member-list',
              });
            }}
            onMenu={(event, row) =>
              openMenuAt(event, {
                kind: 'voice-member',
                person: row,
                x: event.clientX,
                y: event.clientY,
                anchor: event.currentTarget as HTMLElement,
              })
            }
            onToggleWatch={(participantId) => {
              const voice = useVoiceStore.getState();
              voice.setActiveScreenShare(voice.activeScreenShareUserId === participantId ? null : participantId);
            }}
          />
        ) : null}
      </li>
    );
  };

  const hasHeaderMenu = serverMenuEntries().length > 0;
  const serverInitials = initialsOf(server.name, 2);
  const headerButton = useRef<HTMLButtonElement>(null);
  const treeRef = useRef<HTMLElement>(null);
  const onTreeKeyDown = useRovingFocus(treeRef, {
    items: '.category-row, .channel-row, .voice-participants [role="button"]',
  });

  return (
    <div className="channel-sidebar__server">
      <header className={`server-header${server.backgroundUrl ? ' has-background' : ''}`}>
        {server.backgroundUrl ? (
          <img
            className="server-header__background"
            src={server.backgroundUrl}
            alt={t('channelSidebar.backgroundAlt')}
            draggable={false}
          />
        ) : null}
        <button
          ref={headerButton}
          type="button"
          className="server-header__trigger"
          aria-haspopup={hasHeaderMenu ? 'menu' : undefined}
          aria-expanded={hasHeaderMenu ? menu?.kind === 'server' : undefined}
          aria-label={`${server.name} · ${t('channelSidebar.serverMenuAria')}`}
          onClick={(event) => {
            if (!hasHeaderMenu) return;
            if (menu?.kind === 'server') {
              setMenu(null);
              return;
            }
            const rect = event.currentTarget.getBoundingClientRect();
            setMenu({ kind: 'server', x: rect.left + 8, y: rect.bottom + 4, anchor: event.currentTarget });
          }}
          onContextMenu={(event) => {
            if (hasHeaderMenu)
              openMenuAt(event, { kind: 'server', x: event.clientX, y: event.clientY, anchor: event.currentTarget });
          }}
        >
          <span
            className="server-header__icon"
            aria-hidden="true"
            data-initials={server.iconUrl ? undefined : serverInitials}
          >
            {server.iconUrl ? <img src={server.iconUrl} alt="" draggable={false} /> : null}
          </span>
          <span className="server-header__name">{server.name}</span>
          {hasHeaderMenu ? (
            <span className="server-header__chevron" aria-hidden="true">
              ▾
            </span>
          ) : null}
        </button>
      </header>

      <div className="channel-toolbar">
        <h2 className="channel-toolbar__title">{t('channelSidebar.toolbar.channels')}</h2>
        {rights.createChannels ? (
          <div className="channel-toolbar__actions">
            <button
              type="button"
              className="ui-icon-button"
              aria-label={t('channelSidebar.toolbar.addChannel')}
              title={t('channelSidebar.toolbar.addChannel')}
              onClick={() => openCreate('channel', null)}
            >
              #
            </button>
            <button
              type="button"
              className="ui-icon-button"
              aria-label={t('channelSidebar.toolbar.addCategory')}
              title={t('channelSidebar.toolbar.addCategory')}
              onClick={() => openCreate('category', null)}
            >
              ≡
            </button>
          </div>
        ) : null}
      </div>

      <nav
        ref={treeRef}
        onKeyDown={onTreeKeyDown}
        className={['channel-tree', saving ? 'is-reordering' : '', movingMember ? 'is-moving-member' : '']
          .filter(Boolean)
          .join(' ')}
        aria-label={t('channelSidebar.treeLabel')}
        aria-busy={saving || undefined}
        onContextMenu={(event) => {
          if (!rights.createChannels) return;
          const slot = (event.target as Element).closest<HTMLElement>('[data-insert-slot], [data-tree-end]');
          const categoryEnd = (event.target as Element).closest<HTMLElement>('[data-category-end]');
          if (categoryEnd) {
            const category = categories.find((candidate) => candidate.id === categoryEnd.dataset.categoryEnd) ?? null;
            if (category) {
              openMenuAt(event, {
                kind: 'insert',
                target: {
                  scope: 'category',
                  categoryId: category.id,
                  index: Number(categoryEnd.dataset.childCount ?? '0'),
                },
                category,
                x: event.clientX,
                y: event.clientY,
              });
              return;
            }
          }
          if (slot || event.target === event.currentTarget)
            openMenuAt(event, {
              kind: 'insert',
              target: { scope: 'top-level', index: tree.length },
              category: null,
              x: event.clientX,
              y: event.clientY,
            });
        }}
      >
        <ul className="channel-tree__list">
          {tree.map((entry, index) => {
            if (entry.kind === 'channel') return renderChannel(entry.channel, 'top', index);
            const { category } = entry;
            const isCollapsed = collapsed.has(category.id);
            return (
              <li
                key={category.id}
                className={[
                  'category-item',
                  isCollapsed ? 'is-collapsed' : '',
                  dropAfterCategory(category.id) ? 'is-drop-after' : '',
                ]
                  .filter(Boolean)
                  .join(' ')}
              >
                <button
                  type="button"
                  className={[
                    'category-row',
                    rights.manageChannelOrder ? 'is-draggable' : '',
                    dropAfterCategory(category.id) ? '' : dropClass(category.id),
                  ]
                    .filter(Boolean)
                    .join(' ')}
                  aria-expanded={!isCollapsed}
                  data-row-id={category.id}
                  data-row-kind="category"
                  data-list="top"
                  data-index={index}
                  data-child-count={entry.channels.length}
                  onClick={() => toggleCategory(category.id)}
                  onKeyDown={(event) => onRowKeyDown(event, { kind: 'category', id: category.id }, 'top', index)}
                  aria-keyshortcuts={rights.manageChannelOrder ? 'Alt+Shift+ArrowUp Alt+Shift+ArrowDown' : undefined}
                  onPointerDown={
                    rights.manageChannelOrder
                      ? (event) =>
                          drag.begin(event, {
                            kind: 'layout',
                            item: { kind: 'category', id: category.id },
                            label: category.name,
                            symbol: '≡',
                            previewKey: 'channelSidebar.preview.moveCategory',
                          })
                      : undefined
                  }
                  onContextMenu={(event) => {
                    if (rights.createChannels || rights.editChannels || rights.deleteChannels)
                      openMenuAt(event, {
                        kind: 'category',
                        category,
                        x: event.clientX,
                        y: event.clientY,
                        anchor: event.currentTarget,
                      });
                    else event.preventDefault();
                  }}
                >
                  <span className="category-row__caret" aria-hidden="true">
                    ▾
                  </span>
                  <span className="category-row__name user-named">{category.name}</span>
                </button>
                {isCollapsed ? null : (
                  <ul
                    className="category-item__channels"
                    data-category-end={category.id}
                    data-child-count={entry.channels.length}
                    data-top-index={index}
                  >
                    {entry.channels.map((channel, childIndex) => renderChannel(channel, category.id, childIndex))}
                    {entry.channels.length === 0 ? <li className="category-item__empty" aria-hidden="true" /> : null}
                  </ul>
                )}
              </li>
            );
          })}
        </ul>
        <div className="channel-tree__end" data-tree-end={tree.length} />
      </nav>

      {drag.view ? (
        <div className="drag-preview" style={{ left: drag.view.x + 14, top: drag.view.y + 10 }} aria-hidden="true">
          {drag.view.subject.kind === 'layout' ? (
            <>
              <span className="drag-preview__symbol">
                {drag.view.subject.item.kind === 'channel' ? <ChannelIcon type={drag.view.subject.symbol} /> : '≡'}
              </span>
              <span className="drag-preview__name">{drag.view.subject.label}</span>
              <span className="drag-preview__hint">{t(drag.view.subject.previewKey)}</span>
            </>
          ) : (
            <>
              <span className="drag-preview__name">{drag.view.subject.label}</span>
              <span className="drag-preview__hint">{t('channelSidebar.preview.voiceDrop')}</span>
            </>
          )}
        </div>
      ) : null}

      {menu ? (
        <SidebarMenu
          x={menu.x}
          y={menu.y}
          onClose={() => setMenu(null)}
          returnFocus={'anchor' in menu ? menu.anchor : headerButton.current}
          label={
            menu.kind === 'server'
              ? t('channelSidebar.serverMenuAria')
              : menu.kind === 'channel'
                ? t('channelSidebar.channelMenuAria')
                : menu.kind === 'category'
                  ? t('channelSidebar.categoryMenuAria')
                  : menu.kind === 'insert'
                    ? t('channelSidebar.insertMenuAria')
                    : t('channelSidebar.voice.openProfile')
          }
          className={`is-${menu.kind}-menu${menu.kind === 'voice-member' ? ' voice-member-menu' : ''}`}
          edge={
            menu.kind === 'insert'
              ? { right: 220, bottom: 72 }
              : menu.kind === 'voice-member'
                ? { right: 232 + 12, bottom: 320 + 12 }
                : { right: 196, bottom: 96 }
          }
          entries={
            menu.kind === 'server'
              ? serverMenuEntries()
              : menu.kind === 'channel'
                ? channelMenuEntries(menu.channel)
                : menu.kind === 'category'
                  ? categoryMenuEntries(menu.category)
                  : menu.kind === 'insert'
                    ? insertMenuEntries(menu.target, menu.category)
                    : voiceMemberEntries(menu.person, menu.anchor)
          }
        />
      ) : null}
      {renderDialog()}
    </div>
  );

  function renderDialog(): ReactNode {
    if (!dialog) return null;
    const close = () => setDialog(null);
    const afterChange = () => void refresh().catch(() => {});
    switch (dialog.kind) {
      case 'create':
        return (
          <CreateDialog
            request={dialog.request}
            onCreate={(values) => create(dialog.request, dialog.target, values)}
            onClose={close}
          />
        );
      case 'settings':
        return <SettingsDialog serverId={serverId} target={dialog.target} onSaved={afterChange} onClose={close} />;
      case 'permissions':
        return (
          <PermissionsDialog
            serverId={serverId}
            target={dialog.target}
            roles={roles ?? []}
            members={members}
            onSaved={afterChange}
            onClose={close}
          />
        );
      case 'delete':
        return <DeleteDialog serverId={serverId} target={dialog.target} onDeleted={afterChange} onClose={close} />;
      case 'invite':
        return (
          <InviteDialog
            server={server}
            canCreate={rights.createInvites}
            canManage={rights.manageInvites}
            onSendToFriend={
              props.onInviteToServer
                ? (friend) =>
                    props.onInviteToServer!(
                      {
                        userId: friend.userId,
                        username: friend.username,
                        displayName: friend.displayName,
                        avatarUrl: friend.avatarUrl,
                        isBot: false,
                      },
                      server,
                    )
                : undefined
            }
            onClose={close}
          />
        );
      case 'server-manage':
        return <ServerExitDialog server={server} mode={dialog.mode} afterwards="home" onClose={close} />;
    }
  }
}

function personOf(row: VoiceRowPerson): SidebarPerson {
  const { participant, member } = row;
  return {
    userId: participant.userId,
    username: member?.username ?? '',
    displayName: member?.nickname ?? member?.displayName ?? participant.displayName,
    avatarUrl: participant.avatarUrl ?? member?.avatarUrl ?? null,
    isBot: member?.isBot ?? false,
  };
}
