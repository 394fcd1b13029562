// The application tab: theme, performance mode, automatic away, the keyboard shortcuts help, start
// at login and updates.
import { useEffect, useRef, useState } from 'react';
import { isAutostartEnabled, isDesktopHost, setAutostartEnabled } from '../../host';
import { useTranslation } from '../../i18n';
import { AUTO_IDLE_CHOICES, changeAutoIdleMinutes } from '../../presence';
import { describeApiError } from '../../session/describeApiError';
import { PERFORMANCE_MODES, THEME_IDS, THEMES, usePreferencesStore, type Theme } from '../../stores/preferencesStore';
import { usePresenceStore } from '../../stores/presenceStore';
import { toast } from '../../stores/toastStore';
import { Button, RadioButton } from '../ui';
import { useShellOverlays } from '../shell/globalKeys';
import { SettingsSection, SwitchRow, TabHeader } from './parts';
import { UpdatesSection } from './UpdatesSection';

/** The swatch of each theme: its base background and its accent. */
const THEME_SWATCHES: Readonly<Record<Theme, { base: string; accent: string }>> = {
  [THEME_IDS.amber]: { base: '#1b1d21', accent: '#f0b429' },
  [THEME_IDS.coral]: { base: '#1c1a1d', accent: '#ff6b4a' },
  [THEME_IDS.emerald]: { base: '#171b1a', accent: '#2ee6a0' },
  [THEME_IDS.night]: { base: '#10141a', accent: '#4b8eff' },
  [THEME_IDS.purple]: { base: '#1a1622', accent: '#b57bff' },
  [THEME_IDS.daylight]: { base: '#f4f2ee', accent: '#c2410c' },
};

export function AppTab() {
  const { t } = useTranslation();
  return (
    <div className="settings-tab">
      <TabHeader
        kicker={t('settings.app.kicker')}
        title={t('settings.app.title')}
        subtitle={t('settings.app.subtitle')}
      />
      <ThemeSection />
      <PerformanceSection />
      <AutoAwaySection />
      <ShortcutsSection />
      <AutostartSection />
      <UpdatesSection />
    </div>
  );
}

function ThemeSection() {
  const { t } = useTranslation();
  const theme = usePreferencesStore((state) => state.theme);
  const setTheme = usePreferencesStore((state) => state.setTheme);
  return (
    <SettingsSection title={t('settings.appearance.themeTitle')} subtitle={t('settings.appearance.themeSubtitle')}>
      <div className="settings-theme-grid" role="radiogroup" aria-label={t('settings.appearance.themeTitle')}>
        {THEMES.map((id) => (
          <RadioButton
            key={id}
            checked={theme === id}
            className="settings-theme"
            data-theme-option={id}
            onClick={() => setTheme(id)}
          >
            <span className="settings-theme__swatch" style={{ background: THEME_SWATCHES[id].base }} aria-hidden="true">
              <span style={{ background: THEME_SWATCHES[id].accent }} />
            </span>
            <span className="settings-theme__label">{t(`settings.appearance.theme.${id}`)}</span>
          </RadioButton>
        ))}
      </div>
    </SettingsSection>
  );
}

function PerformanceSection() {
  const { t } = useTranslation();
  const mode = usePreferencesStore((state) => state.performanceMode);
  const setMode = usePreferencesStore((state) => state.setPerformanceMode);
  return (
    <SettingsSection
      title={t('settings.appearance.performanceTitle')}
      subtitle={t('settings.appearance.performanceSubtitle')}
    >
      <div className="settings-option-list" role="radiogroup" aria-label={t('settings.appearance.performanceTitle')}>
        {PERFORMANCE_MODES.map((id) => (
          <RadioButton key={id} checked={mode === id} className="settings-option" onClick={() => setMode(id)}>
            <span className="settings-option__label">{t(`settings.appearance.performance.${id}`)}</span>
            <span className="settings-option__body">{t(`settings.appearance.performance.${id}.body`)}</span>
          </RadioButton>
        ))}
      </div>
    </SettingsSection>
  );
}

function ShortcutsSection() {
  const { t } = useTranslation();
  const toggle = useShellOverlays((state) => state.toggleShortcuts);
  return (
    <SettingsSection title={t('shortcuts.title')} subtitle={t('shortcuts.description')}>
      <Button size="s" variant="secondary" onClick={toggle}>
        {t('shortcuts.open')}
      </Button>
    </SettingsSection>
  );
}

function AutoAwaySection() {
  const { t } = useTranslation();
  const minutes = usePresenceStore((state) => state.autoIdleMinutes);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);

  const choose = async (value: number) => {
    if (running.current || value === usePresenceStore.getState().autoIdleMinutes) return;
    running.current = true;
    setBusy(true);
    try {
      await changeAutoIdleMinutes(value);
    } finally {
      running.current = false;
      setBusy(false);
    }
  };

  return (
    <SettingsSection title={t('presence.autoIdle.title')} subtitle={t('presence.autoIdle.description')}>
      <div className="chip-group" role="radiogroup" aria-label={t('presence.autoIdle.title')}>
        {AUTO_IDLE_CHOICES.map((value) => (
          <RadioButton
            key={value}
            checked={minutes === value}
            className="chip"
            disabled={busy}
            onClick={() => void choose(value)}
          >
            {value === 0 ? t('presence.autoIdle.off') : t('presence.autoIdle.minutes', { minutes: value })}
          </RadioButton>
        ))}
      </div>
    </SettingsSection>
  );
}

function AutostartSection() {
  const { t } = useTranslation();
  const inHost = isDesktopHost();
  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    if (inHost) {
      isAutostartEnabled().then(
        (value) => {
          if (mounted.current) setEnabled(value);
        },
        (failure) => {
          if (mounted.current) toast.error(describeApiError(failure, 'settings.toast.autostartFailed'));
        },
      );
    }
    return () => {
      mounted.current = false;
    };
  }, [inHost]);

  const toggle = async () => {
    if (busy || enabled === null) return;
    const next = !enabled;
    setBusy(true);
    try {
      await setAutostartEnabled(next);
      if (mounted.current) setEnabled(next);
      toast.success(t(next ? 'settings.toast.autostartEnabled' : 'settings.toast.autostartDisabled'));
    } catch (failure) {
      toast.error(describeApiError(failure, 'settings.toast.autostartFailed'));
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  return (
    <div className="ui-card settings-section">
      <SwitchRow
        label={t('settings.app.autostartTitle')}
        description={inHost ? t('settings.app.autostartSubtitle') : t('settings.app.autostartUnavailable')}
        checked={enabled === true}
        disabled={!inHost || enabled === null || busy}
        onToggle={() => void toggle()}
      />
    </div>
  );
}
