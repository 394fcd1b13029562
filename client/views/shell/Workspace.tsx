// The signed-in workspace: the server rail, the side column, the centre and the right column,
// for the home workspace or the active server. Mounting it runs the first load and installs the
// signed-in shortcuts; unmounting it (sign-out) stops the chat hub and forgets the snapshots.
import { useEffect, useRef } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { serverApi } from '../../api';
import type { ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { hasServerPermission } from '../../permissions';
import { stopSignalR } from '../../realtime/chatHub';
import { setInviteOpener, useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { ChannelSidebar } from '../sidebar/ChannelSidebar';
import { UserPanel } from '../sidebar/UserPanel';
import { Avatar, Button } from '../ui';
import { ChannelCentre } from './ChannelCentre';
import { abandonFirstLoad, runFirstLoad } from './firstLoad';
import { installSignedInShortcuts } from './globalKeys';
import { inviteToServer, openDirectMessage, openInvite, selectChannel, updateBlockedUser } from './navigation';
import { OnboardingPrompt } from './OnboardingDialog';
import { ServerRail } from './ServerRail';
import { fittedConversationSelection, sortConversations, useShellData } from './shellData';

/** Loads, once per server, the member list of servers where the user can create invites. */
function useInviteMemberPreload(servers: readonly ServerRecord[], userId: string | null) {
  const requested = useRef(new Set<string>());
  useEffect(() => {
    for (const server of servers) {
      if (requested.current.has(server.id)) continue;
      if (!hasServerPermission(server, 'CreateInvites', userId)) continue;
      if (useServerStore.getState().members[server.id]) continue;
      requested.current.add(server.id);
      serverApi.getMembers(server.id).then(
        (members) => {
          if (useServerStore.getState().servers.some((entry) => entry.id === server.id) && !useServerStore.getState().members[server.id])
            useServerStore.getState().setMembers(server.id, members);
        },
        () => {
          // The invite menus fetch the list themselves when they need it.
        },
      );
    }
  }, [servers, userId]);
}

/** Keeps the home workspace's conversation selection on a conversation that exists. */
function useHomeSelection(active: boolean) {
  const conversations = useShellData((state) => state.conversations);
  const selectedConversationId = useWorkspaceStore((state) => state.selectedConversationId);
  const selectedFriendId = useWorkspaceStore((state) => state.selectedFriendId);
  const selectedDirectContact = useWorkspaceStore((state) => state.selectedDirectContact);
  useEffect(() => {
    if (!active) return;
    const next = fittedConversationSelection(conversations, { selectedConversationId, selectedFriendId, selectedDirectContact });
    if (next === undefined || next === selectedConversationId) return;
    if (selectedDirectContact && next !== null) useWorkspaceStore.getState().updateSelectedDirectConversationId(selectedDirectContact.userId, next);
    else useWorkspaceStore.getState().setSelectedConversationId(next);
  }, [active, conversations, selectedConversationId, selectedFriendId, selectedDirectContact]);
}

export function Workspace() {
  const { t } = useTranslation();
  const workspace = useWorkspaceStore((state) => state.activeWorkspace);
  const servers = useServerStore((state) => state.servers);
  const activeServerId = useServerStore((state) => state.activeServerId);
  const activeServer = servers.find((server) => server.id === activeServerId) ?? null;
  const phase = useShellData((state) => state.phase);
  const loadError = useShellData((state) => state.loadError);
  const tagCounts = useShellData((state) => state.channelTagCounts);
  const blockedUserIds = useShellData(useShallow((state) => state.friends.blockedUsers.map((entry) => entry.userId)));
  const userId = useAuthStore((state) => state.user?.id ?? null);

  useEffect(() => {
    let mounted = true;
    // Invites wait for the first load, so the first server it opens does not replace theirs.
    void runFirstLoad().finally(() => {
      if (mounted) setInviteOpener((code) => openInvite(code).then(() => undefined));
    });
    const removeShortcuts = installSignedInShortcuts();
    return () => {
      mounted = false;
      removeShortcuts();
      setInviteOpener(null);
      abandonFirstLoad();
      useShellData.getState().reset();
      void stopSignalR().catch(() => {});
    };
  }, []);

  useInviteMemberPreload(servers, userId);
  useHomeSelection(workspace === 'friends');

  let side;
  let centre;
  let right;
  if (workspace === 'friends') {
    side = (
      <aside className="home-sidebar">
        <ConversationList />
        <UserPanel />
      </aside>
    );
    centre = <HomeCentre />;
    right = <FriendsColumn />;
  } else if (activeServer) {
    side = (
      <ChannelSidebar
        server={activeServer}
        onSelectChannel={selectChannel}
        onOpenDirectMessage={openDirectMessage}
        onInviteToServer={inviteToServer}
        onUpdateBlockedUser={updateBlockedUser}
        blockedUserIds={blockedUserIds}
        channelTagCounts={tagCounts}
      />
    );
    centre = <ChannelCentre serverId={activeServer.id} />;
    right = <MemberColumn serverId={activeServer.id} />;
  } else {
    side = (
      <aside className="side-placeholder">
        <div className="empty-panel is-compact">
          <span className="empty-panel__kicker">{t('app.page.channelPlaceholder.kicker')}</span>
          <h2 className="empty-panel__title">{t('app.page.channelPlaceholder.title')}</h2>
          <p className="empty-panel__body">{t('app.page.channelPlaceholder.body')}</p>
        </div>
        <UserPanel />
      </aside>
    );
    centre =
      phase === 'failed' ? (
        <section className="channel-centre is-load-error">
          <div className="empty-panel load-error-card" role="alert">
            <span className="empty-panel__kicker">{t('app.page.loadError.kicker')}</span>
            <h2 className="empty-panel__title">{t('app.page.loadError.title')}</h2>
            {loadError && loadError !== t('app.page.serversLoadFailed') ? <p className="empty-panel__body load-error-card__reason">{loadError}</p> : null}
            <p className="empty-panel__body">{t('app.page.loadError.body')}</p>
            <Button variant="primary" className="load-error-card__retry" onClick={() => void runFirstLoad()}>
              {t('common.retry')}
            </Button>
          </div>
        </section>
      ) : (
        <section className="channel-centre is-empty" />
      );
    right = (
      <aside className="member-column is-placeholder">
        <div className="empty-panel is-compact">
          <h2 className="empty-panel__title">{t('app.page.memberPlaceholder.title')}</h2>
          <p className="empty-panel__body">{t('app.page.memberPlaceholder.body')}</p>
        </div>
      </aside>
    );
  }

  return (
    <div className={`workspace-page is-${workspace}`}>
      <div className="workspace-page__rail">
        <ServerRail />
      </div>
      <div className="workspace-page__side">{side}</div>
      <main className="workspace-page__centre">
        {centre}
        {phase === 'loading' || phase === 'idle' ? <LoadingCard /> : null}
      </main>
      <div className="workspace-page__right">{right}</div>
      <OnboardingPrompt />
    </div>
  );
}

function LoadingCard() {
  const { t } = useTranslation();
  return (
    <div className="loading-card" role="status" aria-live="polite">
      <span className="loading-card__kicker">{t('app.page.loading.kicker')}</span>
      <h2 className="loading-card__title">{t('app.page.loading.title')}</h2>
      <p className="loading-card__body">{t('app.page.loading.body')}</p>
      <span className="loading-card__status">
        <span className="loading-card__pulse" aria-hidden="true" />
        {t('app.page.loading.status')}
      </span>
    </div>
  );
}

/** The conversations, newest first; the full list view replaces this with its own. */
function ConversationList() {
  const { t } = useTranslation();
  const conversations = useShellData((state) => state.conversations);
  const selected = useWorkspaceStore((state) => state.selectedConversationId);
  const select = useWorkspaceStore((state) => state.setSelectedConversationId);
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const sorted = sortConversations(conversations);
  return (
    <nav className="conversation-list" aria-label={t('serverSidebar.homeAria')}>
      <ul>
        {sorted.map((conversation) => {
          const others = conversation.members.filter((member) => member.userId !== userId);
          const name = conversation.name || others.map((member) => member.displayName || member.username).join(', ') || '—';
          return (
            <li key={conversation.id}>
              <button
                type="button"
                className={`conversation-list__item${selected === conversation.id ? ' is-active' : ''}`}
                aria-current={selected === conversation.id ? 'true' : undefined}
                onClick={() => select(conversation.id)}
              >
                <Avatar name={name} imageUrl={conversation.type === 'direct' ? others[0]?.avatarUrl : null} size={32} />
                <span className="conversation-list__name">{name}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );
}

function HomeCentre() {
  const { t } = useTranslation();
  return (
    <section className="channel-centre is-home">
      <div className="empty-panel">
        <span className="empty-panel__kicker">{t('serverSidebar.homeAria')}</span>
        <h2 className="empty-panel__title">Corvane</h2>
      </div>
    </section>
  );
}

function FriendsColumn() {
  const { t } = useTranslation();
  const friends = useShellData((state) => state.friends.friends);
  return (
    <aside className="member-column">
      <ul className="member-column__list">
        {friends.map((friend) => (
          <li key={friend.userId} className="member-column__row">
            <Avatar name={friend.displayName || friend.username} imageUrl={friend.avatarUrl} size={32} status={statusDot(friend.status)} statusLabel={t(`presence.${statusDot(friend.status)}`)} />
            <span>{friend.displayName || friend.username}</span>
          </li>
        ))}
      </ul>
    </aside>
  );
}

function statusDot(status: string): 'online' | 'idle' | 'dnd' | 'invisible' | 'offline' {
  return status === 'online' || status === 'idle' || status === 'dnd' || status === 'invisible' ? status : 'offline';
}

/** The member list of the active server; the full member list view replaces this with its own. */
function MemberColumn({ serverId }: { serverId: string }) {
  const { t } = useTranslation();
  const members = useServerStore((state) => state.memberDirectory[serverId]);
  if (!members || members.length === 0)
    return (
      <aside className="member-column is-placeholder">
        <div className="empty-panel is-compact">
          <h2 className="empty-panel__title">{t('app.page.memberPlaceholder.title')}</h2>
          <p className="empty-panel__body">{t('app.page.memberPlaceholder.body')}</p>
        </div>
      </aside>
    );
  return (
    <aside className="member-column">
      <ul className="member-column__list">
        {members.map((member) => {
          const name = member.nickname || member.displayName || member.username;
          const dot = statusDot(member.status);
          return (
            <li key={member.userId} className={`member-column__row is-${dot}`}>
              <Avatar name={name} imageUrl={member.avatarUrl} size={32} status={dot} statusLabel={t(`presence.${dot}`)} />
              <span>{name}</span>
            </li>
          );
        })}
      </ul>
    </aside>
  );
}
