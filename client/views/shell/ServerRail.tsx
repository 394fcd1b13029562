// The server rail: the home button with the unread badge, one button per server in store order,
// the add-server and discovery tools, and the server menu on a right-click.
import { useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { useShallow } from 'zustand/react/shallow';
import type { ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { isServerOwner } from '../../permissions';
import { canOpenServerSettings } from '../serverSettings/rules';
import { useAuthStore } from '../../stores/authStore';
import { unreadTotal, useReadStateStore } from '../../stores/readStateStore';
import { isTextLikeChannel, useServerStore, type ServerState } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { Avatar, Badge, ContextMenu, Tooltip, useRovingFocus, withBadgeCount, type MenuEntry } from '../ui';
import { CreateJoinDialog } from './CreateJoinDialog';
import { DiscoveryDialog } from './DiscoveryDialog';
import { selectHome, selectServer } from './navigation';
import { ServerExitDialog } from './ServerExitDialog';
import { useNotificationStore } from '../../stores/notificationStore';
import { useShellPanels } from './shellPanels';
import mark from '../../../assets/icons/corvane-mark.svg';

/**
 * The home badge: notification center unread plus the positive unread counts of the given channels
 * (those the sidebar shows; threads and forum posts keep their counts to themselves).
 */
export function homeBadgeCount(
  notificationUnread: number,
  channelCounts: Record<string, number>,
  channelIds: readonly string[],
): number {
  return Math.max(0, notificationUnread) + unreadTotal(channelCounts, channelIds);
}

/** The text-like channels of the servers in the rail: the channels whose unread counts show. */
function selectBadgeChannelIds(state: ServerState): string[] {
  return state.servers.flatMap((server) =>
    (state.channels[server.id] ?? []).filter(isTextLikeChannel).map((channel) => channel.id),
  );
}

export interface ServerMarks {
  /** Unread mentions in the server's channels (the notification center's tag counts). */
  mentions: number;
  /** Some text-like channel of the server has unread messages. */
  unread: boolean;
}

const NO_MARKS: ServerMarks = { mentions: 0, unread: false };

/** Per server, the mentions waiting in its channels and whether any of its text-like channels is unread. */
export function serverMarks(
  channels: ServerState['channels'],
  counts: Record<string, number>,
  tagCounts: Record<string, number>,
): Record<string, ServerMarks> {
  const marks: Record<string, ServerMarks> = {};
  for (const [serverId, list] of Object.entries(channels)) {
    let mentions = 0;
    let unread = false;
    for (const channel of list) {
      mentions += Math.max(0, tagCounts[channel.id] ?? 0);
      if (isTextLikeChannel(channel) && (counts[channel.id] ?? 0) > 0) unread = true;
    }
    marks[serverId] = { mentions, unread };
  }
  return marks;
}

interface MenuState {
  server: ServerRecord;
  x: number;
  y: number;
}

export function ServerRail() {
  const { t } = useTranslation();
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const workspace = useWorkspaceStore((state) => state.activeWorkspace);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const badge = useHomeBadge();
  const channels = useServerStore((state) => state.channels);
  const counts = useReadStateStore((state) => state.counts);
  const tagCounts = useNotificationStore((state) => state.channelTagCounts);
  const marks = useMemo(() => serverMarks(channels, counts, tagCounts), [channels, counts, tagCounts]);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [exit, setExit] = useState<{ server: ServerRecord; mode: 'delete' | 'leave' } | null>(null);
  const [dialog, setDialog] = useState<'create' | 'discover' | null>(null);
  const openPanel = useShellPanels((state) => state.openServerPanel);
  const railRef = useRef<HTMLElement>(null);
  const onRailKeyDown = useRovingFocus(railRef, {
    items: '.server-rail__home, .server-rail__server, .server-rail__tool',
  });

  const menuEntries = useMemo<MenuEntry[]>(() => {
    if (!menu) return [];
    const server = menu.server;
    const owner = isServerOwner(server, userId);
    const canSettings = canOpenServerSettings(server, userId);
    const entries: MenuEntry[] = [];
    if (canSettings)
      entries.push({
        id: 'settings',
        label: t('serverSidebar.menu.settings'),
        onSelect: () => {
          void selectServer(server.id);
          openPanel(server.id, 'settings');
        },
      });
    entries.push(
      {
        id: 'notifications',
        label: t('serverSidebar.menu.notifications'),
        onSelect: () => openPanel(server.id, 'notifications'),
      },
      { id: 'events', label: t('serverSidebar.menu.events'), onSelect: () => openPanel(server.id, 'events') },
      { kind: 'separator', id: 'sep' },
      owner
        ? {
            id: 'delete',
            label: t('serverSidebar.menu.delete'),
            danger: true,
            onSelect: () => setExit({ server, mode: 'delete' }),
          }
        : {
            id: 'leave',
            label: t('serverSidebar.menu.leave'),
            danger: true,
            onSelect: () => setExit({ server, mode: 'leave' }),
          },
    );
    return entries;
  }, [menu, userId, t, openPanel]);

  const onServerContextMenu = (server: ServerRecord) => (event: ReactMouseEvent) => {
    event.preventDefault();
    setMenu({ server, x: event.clientX, y: event.clientY });
  };

  return (
    <nav ref={railRef} className="server-rail" aria-label={t('serverSidebar.dockLabel')} onKeyDown={onRailKeyDown}>
      <button
        type="button"
        className={`server-rail__home${workspace === 'friends' ? ' is-active' : ''}`}
        title="Corvane"
        aria-label={withBadgeCount(t('serverSidebar.homeAria'), badge, t)}
        aria-current={workspace === 'friends' ? 'page' : undefined}
        onClick={selectHome}
      >
        <img src={mark} alt="" draggable={false} />
        <Badge count={badge} className="server-rail__badge" />
      </button>
      <div className="server-rail__divider" role="separator" />
      <ul className="server-rail__list">
        {servers.map((server) => {
          const active = workspace === 'server' && server.id === activeServerId;
          const mark = marks[server.id] ?? NO_MARKS;
          return (
            <li
              key={server.id}
              className={`server-rail__item${active ? ' is-active' : ''}${mark.unread ? ' has-unread' : ''}`}
            >
              <span className="server-rail__pill" aria-hidden="true" />
              <Tooltip text={server.name} side="right">
                <button
                  type="button"
                  className={`server-rail__server${active ? ' is-active' : ''}`}
                  aria-label={
                    mark.mentions > 0
                      ? `${server.name}, ${t('channelSidebar.mentionBadge', { count: mark.mentions })}`
                      : server.name
                  }
                  aria-current={active ? 'page' : undefined}
                  data-server-id={server.id}
                  onClick={() => void selectServer(server.id)}
                  onContextMenu={onServerContextMenu(server)}
                >
                  <Avatar name={server.name} imageUrl={server.iconUrl} size={46} shape="squircle" initialWords={2} />
                  <Badge count={mark.mentions} className="server-rail__badge" />
                </button>
              </Tooltip>
            </li>
          );
        })}
      </ul>
      <div className="server-rail__tools">
        <Tooltip text={t('serverSidebar.addServer')} side="right">
          <button
            type="button"
            className="server-rail__tool"
            aria-label={t('serverSidebar.addServer')}
            onClick={() => setDialog('create')}
          >
            <svg viewBox="0 0 24 24" aria-hidden="true">
              <path d="M12 5v14M5 12h14" />
            </svg>
          </button>
        </Tooltip>
        <Tooltip text={t('discover.title')} side="right">
          <button
            type="button"
            className="server-rail__tool"
            aria-label={t('discover.title')}
            onClick={() => setDialog('discover')}
          >
            <svg viewBox="0 0 24 24" aria-hidden="true">
              <circle cx="12" cy="12" r="8.5" />
              <path d="M15.5 8.5l-2 5-5 2 2-5z" />
            </svg>
          </button>
        </Tooltip>
      </div>
      {menu ? (
        <ContextMenu
          x={menu.x}
          y={menu.y}
          entries={menuEntries}
          label={menu.server.name}
          className="server-menu"
          onClose={() => setMenu(null)}
        />
      ) : null}
      {exit ? <ServerExitDialog server={exit.server} mode={exit.mode} onClose={() => setExit(null)} /> : null}
      {dialog === 'create' ? <CreateJoinDialog onClose={() => setDialog(null)} /> : null}
      {dialog === 'discover' ? <DiscoveryDialog onClose={() => setDialog(null)} /> : null}
    </nav>
  );
}

function useHomeBadge(): number {
  const notificationUnread = useNotificationStore((state) => state.unreadCount);
  const counts = useReadStateStore((state) => state.counts);
  const channelIds = useServerStore(useShallow(selectBadgeChannelIds));
  return homeBadgeCount(notificationUnread, counts, channelIds);
}
