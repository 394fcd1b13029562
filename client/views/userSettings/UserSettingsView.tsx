// User settings as a full-window view over the workspace: the side column with the tabs, the
// selected tab beside it. The view keeps only view state (the tab, drafts, busy flags, loaded
// lists); closing it discards them and the next opening loads afresh.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { useWorkspaceStore } from '../../stores/workspaceStore';
import { useModalFocus } from '../ui';
import { AppTab } from './AppTab';
import { AudioTab } from './AudioTab';
import { ProfileTab, type ActiveMembership } from './ProfileTab';
import { SecurityTab } from './SecurityTab';
import { ServerTab } from './ServerTab';
import './userSettings.css';

export const SETTINGS_TABS = ['profile', 'server', 'audio', 'security', 'app'] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

/** The tab to open for a request: unknown tabs open the audio tab, "server" without an active server the profile tab. */
export function initialSettingsTab(requested: string | null | undefined, hasActiveServer: boolean): SettingsTab {
  const tab = (SETTINGS_TABS as readonly string[]).includes(requested ?? '') ? (requested as SettingsTab) : 'audio';
  return tab === 'server' && !hasActiveServer ? 'profile' : tab;
}

/** The active server and the signed-in user's member record in it, when both are known. */
function useActiveMembership(userId: string | null): { serverActive: boolean; membership: ActiveMembership | null } {
  const workspace = useWorkspaceStore((s) => s.activeWorkspace);
  const activeServerId = useServerStore((s) => s.activeServerId);
  const server = useServerStore((s) =>
    s.activeServerId ? s.servers.find((entry) => entry.id === s.activeServerId) : undefined,
  );
  const member = useServerStore((s) =>
    s.activeServerId && userId ? s.members[s.activeServerId]?.find((entry) => entry.userId === userId) : undefined,
  );
  const serverActive = workspace === 'server' && !!activeServerId && !!server;
  if (!serverActive || !server || !member) return { serverActive, membership: null };
  return { serverActive, membership: { serverId: server.id, serverName: server.name, member } };
}

export interface UserSettingsViewProps {
  initialTab?: string;
  /** A new request object while the view is open moves it to the requested tab. */
  request?: object;
  onClose: () => void;
}

export function UserSettingsView({ initialTab, request, onClose }: UserSettingsViewProps) {
  const { t, locale } = useTranslation();
  const user = useAuthStore((s) => s.user);
  const { serverActive, membership } = useActiveMembership(user?.id ?? null);
  const [tab, setTab] = useState<SettingsTab>(() => initialSettingsTab(initialTab, serverActive));
  const root = useRef<HTMLDivElement>(null);
  useModalFocus(root, true, onClose);

  const firstRequest = useRef(request);
  useEffect(() => {
    if (request === firstRequest.current) return;
    firstRequest.current = request;
    setTab(initialSettingsTab(initialTab, serverActive));
    // Only a new request moves the tab; the server's presence is read as it stands then.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [request]);

  // The server tab goes away with the active server.
  useEffect(() => {
    if (tab === 'server' && !serverActive) setTab('profile');
  }, [tab, serverActive]);

  if (!user) return null;
  const tabs = SETTINGS_TABS.filter((entry) => entry !== 'server' || serverActive);

  return (
    <div
      className="user-settings-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      {/* The language tag lets upper-cased labels follow the language's casing rules (i → İ). */}
      <div
        ref={root}
        className="user-settings"
        role="dialog"
        aria-modal="true"
        aria-label={t('settings.kicker')}
        lang={locale}
      >
        <aside className="ui-settings-side user-settings__side">
          <span className="ui-kicker user-settings__kicker">{t('settings.kicker')}</span>
          <h1 className="user-settings__title">{t('settings.title')}</h1>
          <p className="user-settings__subtitle">{t('settings.subtitle')}</p>
          <nav className="user-settings__nav" aria-label={t('settings.kicker')}>
            {tabs.map((entry) => (
              <button
                key={entry}
                type="button"
                className={`ui-nav-item user-settings__tab${entry === tab ? ' is-active' : ''}`}
                aria-current={entry === tab ? 'page' : undefined}
                data-tab={entry}
                onClick={() => setTab(entry)}
              >
                {t(`settings.nav.${entry}`)}
              </button>
            ))}
          </nav>
        </aside>
        <div className="user-settings__content" data-tab={tab}>
          {tab === 'profile' ? <ProfileTab user={user} membership={membership} /> : null}
          {tab === 'server' && membership ? <ServerTab membership={membership} /> : null}
          {tab === 'server' && !membership ? <p className="settings-empty">{t('common.loading')}</p> : null}
          {tab === 'audio' ? <AudioTab /> : null}
          {tab === 'security' ? <SecurityTab /> : null}
          {tab === 'app' ? <AppTab /> : null}
        </div>
        <button
          type="button"
          className="ui-close-button user-settings__close"
          aria-label={t('settings.close')}
          title={t('settings.close')}
          onClick={onClose}
        >
          <svg viewBox="0 0 12 12" aria-hidden="true">
            <path d="M2.5 2.5l7 7M9.5 2.5l-7 7" />
          </svg>
        </button>
      </div>
    </div>
  );
}
