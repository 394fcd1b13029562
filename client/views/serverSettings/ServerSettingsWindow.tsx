// The server settings window: a full-window modal with the sections the user may see on the left
// and the chosen section on the right. Escape, the close button and a press outside close it.
import { useEffect, useMemo, useRef, useState, type ComponentType } from 'react';
import { createPortal } from 'react-dom';
import type { ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { useModalFocus } from '../ui';
import { DirectorySection } from './DirectorySection';
import { EmojisSection } from './EmojisSection';
import { GeneralSection } from './GeneralSection';
import { InvitesSection } from './InvitesSection';
import { BansSection, ModerationSection } from './ModerationSections';
import { PermissionsSection } from './PermissionsSection';
import { ReactionRolesSection } from './ReactionRolesSection';
import { RolesSection } from './RolesSection';
import { SoundsSection } from './SoundsSection';
import { StickersSection } from './StickersSection';
import { initialSection, visibleSections, type SectionId } from './rules';
import { type SectionContext, type SettingsRole } from './shared';
import './serverSettings.css';

const SECTION_VIEWS: Partial<Record<SectionId, ComponentType<{ context: SectionContext }>>> = {
  general: GeneralSection,
  permissions: PermissionsSection,
  roles: RolesSection,
  reactionRoles: ReactionRolesSection,
  emojis: EmojisSection,
  stickers: StickersSection,
  sounds: SoundsSection,
  directory: DirectorySection,
  moderation: ModerationSection,
  bans: BansSection,
  invites: InvitesSection,
};

/** The sections this window offers, in navigation order. */
export const OFFERED_SECTIONS = Object.keys(SECTION_VIEWS) as SectionId[];

const EMPTY: never[] = [];

export interface ServerSettingsWindowProps {
  server: ServerRecord;
  onClose: () => void;
  onServerUpdated: (server: ServerRecord) => void;
  refresh: () => Promise<void>;
}

export function ServerSettingsWindow({ server, onClose, onServerUpdated, refresh }: ServerSettingsWindowProps) {
  const { t } = useTranslation();
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const roles = useServerStore((state) => (state.roles[server.id] as SettingsRole[] | undefined) ?? EMPTY);
  const members = useServerStore((state) => state.members[server.id] ?? EMPTY);
  const channels = useServerStore((state) => state.channels[server.id] ?? EMPTY);
  const categories = useServerStore((state) => state.categories[server.id] ?? EMPTY);
  const me = useMemo(() => members.find((member) => member.userId === userId) ?? null, [members, userId]);

  const permissionKey = [server.id, server.ownerId, ...(server.currentUserPermissions ?? [])].join('|');
  const sections = useMemo(() => visibleSections(server, userId, OFFERED_SECTIONS), [permissionKey, userId]); // eslint-disable-line react-hooks/exhaustive-deps
  const [section, setSection] = useState<SectionId>(() => initialSection(server, userId));
  useEffect(() => {
    setSection(initialSection(server, userId));
  }, [permissionKey, userId]); // eslint-disable-line react-hooks/exhaustive-deps

  const ref = useRef<HTMLDivElement>(null);
  useModalFocus(ref, true, onClose);

  const context: SectionContext = { server, userId, me, roles, members, channels, categories, refresh, onServerUpdated, onClose };
  const active = sections.includes(section) ? section : sections[0];
  const View = active ? SECTION_VIEWS[active] : undefined;

  return createPortal(
    <div
      className="ui-dialog-backdrop server-settings-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div ref={ref} className="ui-dialog server-settings" role="dialog" aria-modal="true" aria-label={t('serverSettings.modal.kicker')}>
        <nav className="ui-settings-side server-settings__nav" aria-label={t('serverSettings.modal.kicker')}>
          <span className="ui-kicker server-settings__kicker">{t('serverSettings.modal.kicker')}</span>
          <h1 className="server-settings__server-name" title={server.name}>
            {server.name}
          </h1>
          <p className="server-settings__hint">{t('serverSettings.modal.body')}</p>
          <ul className="server-settings__sections">
            {sections.map((id) => (
              <li key={id}>
                <button
                  type="button"
                  className={`ui-nav-item server-settings__section-button${id === active ? ' is-active' : ''}`}
                  aria-current={id === active ? 'page' : undefined}
                  data-section={id}
                  onClick={() => setSection(id)}
                >
                  {t(`serverSettings.nav.${id}`)}
                </button>
              </li>
            ))}
          </ul>
        </nav>
        <div className="server-settings__content" data-section={active}>
          {View ? <View key={`${server.id}:${active}`} context={context} /> : <p className="ss-muted">{t('serverSettings.modal.body')}</p>}
        </div>
        <button type="button" className="ui-close-button server-settings__close" aria-label={t('serverSettings.modal.closeAria')} title={t('serverSettings.modal.closeAria')} onClick={onClose}>
          <span aria-hidden="true">✕</span>
        </button>
      </div>
    </div>,
    document.body,
  );
}
