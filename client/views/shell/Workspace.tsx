// The signed-in workspace: the server rail, the side column, the centre and the right column,
// for the home workspace or the active server. Mounting it runs the first load and installs the
// signed-in shortcuts; unmounting it (sign-out) stops the chat hub and forgets the snapshots.
import { useEffect } from 'react';
import { useShallow } from 'zustand/react/shallow';
import { useTranslation } from '../../i18n';
import { useInactivityWatch } from '../../presence';
import { stopSignalR } from '../../realtime/chatHub';
import { readWhatIsOnScreen } from '../../realtime/notificationEvents';
import { onApplicationFrontChange } from '../../notifications/nativeNotifications';
import { setInviteOpener, useAuthStore } from '../../stores/authStore';
import { loadInviteMemberLists, useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { ExternalLinkDialog } from '../chat/ExternalLinkDialog';
import { ChannelSidebar } from '../sidebar/ChannelSidebar';
import { UserPanel } from '../sidebar/UserPanel';
import { Button } from '../ui';
import { ChannelCentre } from './ChannelCentre';
import { abandonFirstLoad, ensureFirstLoad, runFirstLoad } from './firstLoad';
import { installSignedInShortcuts } from './globalKeys';
import { useSidePanels } from './sidePanels';
import { askToJoinInvite, InvitePrompt } from './InvitePrompt';
import { useSidePanelStore } from '../../stores/sidePanelStore';
import { inviteToServer, openDirectMessage, selectChannel, updateBlockedUser } from './navigation';
import { OnboardingPrompt } from './OnboardingDialog';
import { ServerRail } from './ServerRail';
import { fittedConversationSelection, useShellData } from './shellData';
import { useConversationStore } from '../../stores/conversationStore';
import { useFriendsStore } from '../../stores/friendsStore';
import { useNotificationStore } from '../../stores/notificationStore';
import { HomeCentre } from '../home/HomeCentre';
import { ConversationList, FriendsColumn } from '../home/HomeViews';
import { HomeOverlays } from '../home/HomeOverlays';
import { MemberColumn } from '../members/MemberColumn';
import { MemberOverlays } from '../members/MemberOverlays';
import { NotificationLauncher } from '../notifications/NotificationLauncher';
import { SearchHost } from '../search/SearchHost';
import { ShortcutsHost } from './ShortcutsDialog';
import { ServerSettingsHost } from '../serverSettings/ServerSettingsHost';
import { UserSettingsHost } from '../userSettings/UserSettingsHost';

/** Keeps the home workspace's conversation selection on a conversation that exists. */
function useHomeSelection(active: boolean) {
  const conversations = useConversationStore(useShallow((state) => Object.values(state.summaries)));
  const selectedConversationId = useWorkspaceStore((state) => state.selectedConversationId);
  const selectedFriendId = useWorkspaceStore((state) => state.selectedFriendId);
  const selectedDirectContact = useWorkspaceStore((state) => state.selectedDirectContact);
  useEffect(() => {
    if (!active) return;
    const next = fittedConversationSelection(conversations, {
      selectedConversationId,
      selectedFriendId,
      selectedDirectContact,
    });
    if (next === undefined || next === selectedConversationId) return;
    if (selectedDirectContact && next !== null)
      useWorkspaceStore.getState().updateSelectedDirectConversationId(selectedDirectContact.userId, next);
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
  const tagCounts = useNotificationStore((state) => state.channelTagCounts);
  const blockedUserIds = useFriendsStore(useShallow((state) => state.blockedUsers.map((entry) => entry.userId)));
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const drawerOpen = useSidePanelStore((state) => state.sidePanel === 'members');
  useSidePanels();

  useEffect(() => {
    let mounted = true;
    // Invites wait for the first load, so the first server it opens does not replace theirs.
    void ensureFirstLoad().finally(() => {
      // An invite from outside (a desktop link, the start address) is shown before it is joined.
      if (mounted) setInviteOpener(askToJoinInvite);
    });
    const removeShortcuts = installSignedInShortcuts();
    // Back in front, what arrived for the open channel or conversation meanwhile is read.
    const stopReadingOnReturn = onApplicationFrontChange(readWhatIsOnScreen);
    return () => {
      mounted = false;
      removeShortcuts();
      stopReadingOnReturn();
      setInviteOpener(null);
      abandonFirstLoad();
      useShellData.getState().reset();
      useNotificationStore.getState().reset();
      void stopSignalR().catch(() => {});
    };
  }, []);

  // The invite menus offer friends per server: their member lists load whenever the server list changes.
  useEffect(() => {
    void loadInviteMemberLists();
  }, [servers, userId]);
  useInactivityWatch();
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
          <span className="ui-kicker empty-panel__kicker">{t('app.page.channelPlaceholder.kicker')}</span>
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
            <span className="ui-kicker empty-panel__kicker">{t('app.page.loadError.kicker')}</span>
            <h2 className="empty-panel__title">{t('app.page.loadError.title')}</h2>
            {loadError && loadError !== t('app.page.serversLoadFailed') ? (
              <p className="empty-panel__body load-error-card__reason">{loadError}</p>
            ) : null}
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
    <div className={`workspace-page is-${workspace}${drawerOpen ? ' has-right-drawer' : ''}`}>
      <div className="workspace-page__rail">
        <ServerRail />
        <NotificationLauncher />
      </div>
      <div className="workspace-page__side">{side}</div>
      <main className="workspace-page__centre">
        {centre}
        {phase === 'loading' || phase === 'idle' ? <LoadingCard /> : null}
      </main>
      <RightColumn
        showLabel={t(workspace === 'friends' ? 'app.page.rightPanel.showFriends' : 'app.page.rightPanel.showMembers')}
      >
        {right}
      </RightColumn>
      <OnboardingPrompt />
      <HomeOverlays />
      <MemberOverlays />
      <ServerSettingsHost />
      <UserSettingsHost />
      <SearchHost />
      <ShortcutsHost />
      {/* One confirmation for every outside link of the workspace, wherever it was clicked. */}
      <ExternalLinkDialog />
      <InvitePrompt />
    </div>
  );
}

/**
 * The right column. Narrow windows have no room for it beside the centre: there it becomes a
 * drawer beside the centre (never over the composer), opened and closed by a tab on the window's
 * right edge (and Escape), and one of the right-hand panels: opening it closes pins or a thread.
 */
function RightColumn({ showLabel, children }: { showLabel: string; children: React.ReactNode }) {
  const { t } = useTranslation();
  const open = useSidePanelStore((state) => state.sidePanel === 'members');
  const toggle = useSidePanelStore((state) => state.toggleSidePanel);
  const label = open ? t('app.page.rightPanel.hide') : showLabel;
  return (
    <>
      <div className={`workspace-page__right${open ? ' is-drawer-open' : ''}`}>{children}</div>
      <button
        type="button"
        className={`workspace-page__right-toggle${open ? ' is-open' : ''}`}
        aria-expanded={open}
        aria-label={label}
        title={label}
        onClick={() => toggle('members')}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d={open ? 'M6 3l5 5-5 5' : 'M10 3L5 8l5 5'} />
        </svg>
      </button>
    </>
  );
}

function LoadingCard() {
  const { t } = useTranslation();
  return (
    <div className="loading-card" role="status" aria-live="polite">
      <span className="ui-kicker loading-card__kicker">{t('app.page.loading.kicker')}</span>
      <h2 className="loading-card__title">{t('app.page.loading.title')}</h2>
      <p className="loading-card__body">{t('app.page.loading.body')}</p>
      <span className="loading-card__status">
        <span className="loading-card__pulse" aria-hidden="true" />
        {t('app.page.loading.status')}
      </span>
    </div>
  );
}
