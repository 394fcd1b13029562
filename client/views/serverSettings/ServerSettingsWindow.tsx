// The server settings window: a full-window modal with the sections the user may see on the left
// and the chosen section on the right. Escape, the close button and a press outside close it.
import { useEffect, useMemo, useRef, useState, type ComponentType } from 'react';
import { createPortal } from 'react-dom';
import type { ServerRecord } from '../../api/types';
import { useTranslation } from '../../i18n';
import { useAuthStore } from '../../stores/authStore';
import { useServerStore } from '../../stores/serverStore';
import { ConfirmDialog, useModalFocus } from '../ui';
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

  // Leaving a section with unsaved edits (closing, or another section) asks first.
  const [unsaved, setUnsaved] = useState(false);
  const [leaving, setLeaving] = useState<{ to: SectionId | 'close' } | null>(null);
  const leave = (to: SectionId | 'close') => {
    if (unsaved) {
      setLeaving({ to });
      return;
    }
    if (to === 'close') onClose();
    else setSection(to);
  };
  const requestClose = () => leave('close');

  const ref = useRef<HTMLDivElement>(null);
  useModalFocus(ref, leaving === null, requestClose);

  const context: SectionContext = {
    server,
    userId,
    me,
    roles,
    members,
    channels,
    categories,
    refresh,
    onServerUpdated,
    onClose,
    setUnsaved,
  };
  const active = sections.includes(section) ? section : sections[0];
  const View = active ? SECTION_VIEWS[active] : undefined;

  // Every section opens at its top, and starts with nothing unsaved.
  const content = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (content.current) content.current.scrollTop = 0;
    setUnsaved(false);
  }, [active]);

  return createPortal(
    <div
      className="ui-dialog-backdrop server-settings-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) requestClose();
      }}
    >
      <div
        ref={ref}
        className="ui-dialog server-settings"
        role="dialog"
        aria-modal="true"
        aria-label={t('serverSettings.modal.kicker')}
      >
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
                  onClick={() => {
                    if (id !== active) leave(id);
                  }}
                >
                  {t(`serverSettings.nav.${id}`)}
                </button>
              </li>
            ))}
          </ul>
        </nav>
        <div ref={content} className="server-settings__content" data-section={active}>
          {View ? (
            <View key={`${server.id}:${active}`} context={context} />
          ) : (
            <p className="ss-muted">{t('serverSettings.modal.body')}</p>
          )}
        </div>
        <button
          type="button"
          className="ui-close-button server-settings__close"
          aria-label={t('serverSettings.modal.closeAria')}
          title={t('serverSettings.modal.closeAria')}
          onClick={requestClose}
        >
          <span aria-hidden="true">✕</span>
        </button>
        <ConfirmDialog
          open={leaving !== null}
          danger
          title={t('serverSettings.unsaved.title')}
          description={t('serverSettings.unsaved.body')}
          confirmLabel={t('serverSettings.unsaved.discard')}
          cancelLabel={t('serverSettings.unsaved.keep')}
          onCancel={() => setLeaving(null)}
          onConfirm={() => {
            const to = leaving?.to;
            setLeaving(null);
            setUnsaved(false);
            if (to === 'close') onClose();
            else if (to) setSection(to);
          }}
        />
      </div>
    </div>,
    document.body,
  );
}
