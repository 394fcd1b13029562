// The user panel's presence button and its menu: the button shows "Saving..." while a status
// choice is on its way, else the custom status or the status label; the menu offers automatic
// and the four statuses, and opens the custom status editor.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n';
import { PRESENCE_CHOICES, setPresenceStatus, statusLabelKey, useOwnShownStatus } from '../../presence';
import { usePresenceStore } from '../../stores/presenceStore';
import { ContextMenu, type MenuEntry } from '../ui/ContextMenu';
import { CustomStatusDialog } from './CustomStatusDialog';
import './presence.css';

/** The menu's width, kept inside the window. */
const MENU_WIDTH = 280;
/** How long after a press on the button closed the menu its click is ignored. */
const REOPEN_GUARD_MS = 250;

/** `voiceLocation`: while in a voice room, the button shows where instead of the presence text. */
export function PresenceMenuButton({ voiceLocation = null }: { voiceLocation?: string | null } = {}) {
  const { t } = useTranslation();
  const shown = useOwnShownStatus();
  const preference = usePresenceStore((state) => state.preference);
  const saving = usePresenceStore((state) => state.isSavingStatus);
  const customText = usePresenceStore((state) => state.customStatusText);
  const customEmoji = usePresenceStore((state) => state.customStatusEmoji);
  const [menuAt, setMenuAt] = useState<{ x: number; y: number } | null>(null);
  const [editorOpen, setEditorOpen] = useState(false);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const closedAt = useRef(0);
  const pressOnButton = useRef(false);

  // The menu closes on any press outside it, the button included: a press on the button that
  // closed it must not open it again. Pointer presses come before the mouse press that closes it.
  useEffect(() => {
    if (!menuAt) return;
    const onPointerDown = (event: PointerEvent) => {
      pressOnButton.current = !!buttonRef.current?.contains(event.target as Node);
    };
    document.addEventListener('pointerdown', onPointerDown, true);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown, true);
      pressOnButton.current = false;
    };
  }, [menuAt]);

  const hasCustom = customText !== null || customEmoji !== null;
  const label =
    voiceLocation ??
    (saving
      ? t('common.saving')
      : hasCustom
        ? [customEmoji, customText].filter(Boolean).join(' ')
        : t(statusLabelKey(shown)));

  const toggle = () => {
    if (menuAt) {
      setMenuAt(null);
      return;
    }
    if (performance.now() - closedAt.current < REOPEN_GUARD_MS) return;
    const rect = buttonRef.current?.getBoundingClientRect();
    // The menu opens upwards from the button (the panel sits at the bottom of the window).
    setMenuAt({ x: rect?.left ?? 0, y: (rect?.top ?? 0) - 6 });
  };

  const entries: MenuEntry[] = [
    ...PRESENCE_CHOICES.map((choice): MenuEntry => ({
      id: choice.preference ?? 'automatic',
      checked: preference === choice.preference,
      disabled: saving,
      icon: <span className={`presence-dot is-${choice.dot}`} aria-hidden="true" />,
      label: (
        <span className="presence-menu__choice">
          <span className="presence-menu__name">{t(choice.labelKey)}</span>
          {choice.descriptionKey ? (
            <span className="presence-menu__description">{t(choice.descriptionKey)}</span>
          ) : null}
        </span>
      ),
      onSelect: () => {
        if (preference !== choice.preference) void setPresenceStatus(choice.preference);
      },
    })),
    { kind: 'separator', id: 'custom-separator' },
    {
      id: 'custom-status',
      icon: <span aria-hidden="true">✎</span>,
      label: t(hasCustom ? 'presence.customStatus.edit' : 'presence.customStatus.set'),
      onSelect: () => setEditorOpen(true),
    },
  ];

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className={`presence-button${saving ? ' is-saving' : ''}${voiceLocation ? ' is-voice-active' : ''}`}
        aria-haspopup="menu"
        aria-expanded={menuAt !== null}
        aria-busy={saving || undefined}
        title={voiceLocation ?? t('presence.menu.label')}
        onClick={toggle}
      >
        <span className={`presence-dot is-${shown}`} aria-hidden="true" />
        <span className="presence-button__label">{label}</span>
        <span className="presence-button__chevron" aria-hidden="true">
          ▴
        </span>
      </button>
      {menuAt ? (
        <ContextMenu
          x={menuAt.x}
          y={menuAt.y}
          entries={entries}
          label={t('presence.menu.label')}
          className="presence-menu"
          placement={{ right: MENU_WIDTH + 8, bottom: 0 }}
          onClose={() => {
            if (pressOnButton.current) closedAt.current = performance.now();
            setMenuAt(null);
          }}
        />
      ) : null}
      <CustomStatusDialog open={editorOpen} onClose={() => setEditorOpen(false)} />
    </>
  );
}
