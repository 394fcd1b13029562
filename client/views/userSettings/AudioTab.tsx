// The voice & video tab: the interface language, voice mode and push-to-talk shortcut, input and
// output devices and levels, room sound effects, the soundboard and microphone processing. Every
// choice is a device preference and takes effect at once.
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useTranslation, type LocalePreference } from '../../i18n';
import { DEFAULT_PUSH_TO_TALK_SHORTCUT, LOCALE_PREFERENCES, usePreferencesStore } from '../../stores/preferencesStore';
import { Button, RadioButton } from '../ui';
import { outputDeviceSelectable } from '../../voice/devices';
import { useAudioDevices, type AudioDeviceOption } from './audioDevices';
import { barColour, METER_BARS, useMicTestLevel } from './micTest';
import { SettingsSection, SwitchRow, TabHeader } from './parts';
import { captureShortcut, formatShortcut } from './shortcut';

export function AudioTab() {
  const { t } = useTranslation();
  return (
    <div className="settings-tab">
      <TabHeader
        kicker={t('settings.audio.kicker')}
        title={t('settings.audio.title')}
        subtitle={t('settings.audio.subtitle')}
      />
      <LanguageSection />
      <VoiceModeSection />
      <DeviceSections />
      <RoomEffectsSection />
      <SoundboardSection />
      <ProcessingSection />
    </div>
  );
}

function LanguageSection() {
  const { t, localePreference, setLocalePreference } = useTranslation();
  const id = useId();
  return (
    <SettingsSection title={t('settings.audio.localeTitle')} subtitle={t('settings.audio.localeSubtitle')}>
      <div className="ui-field">
        <label className="ui-field__label" htmlFor={id}>
          {t('settings.audio.localeLabel')}
        </label>
        <select
          id={id}
          className="ui-field__input settings-select"
          value={localePreference}
          onChange={(event) => setLocalePreference(event.target.value as LocalePreference)}
        >
          {LOCALE_PREFERENCES.map((preference) => (
            <option key={preference} value={preference}>
              {t(`settings.audio.locale.${preference}`)}
            </option>
          ))}
        </select>
      </div>
    </SettingsSection>
  );
}

function VoiceModeSection() {
  const { t } = useTranslation();
  const mode = usePreferencesStore((s) => s.voiceActivationMode);
  const setMode = usePreferencesStore((s) => s.setVoiceActivationMode);
  return (
    <SettingsSection title={t('settings.audio.voiceModeTitle')} subtitle={t('settings.audio.voiceModeSubtitle')}>
      <div className="segmented" role="radiogroup" aria-label={t('settings.audio.voiceModeTitle')}>
        {(
          [
            ['open-mic', 'settings.audio.voiceMode.openMic'],
            ['push-to-talk', 'settings.audio.voiceMode.pushToTalk'],
          ] as const
        ).map(([value, key]) => (
          <RadioButton
            key={value}
            checked={mode === value}
            className="segmented__option"
            onClick={() => setMode(value)}
          >
            {t(key)}
          </RadioButton>
        ))}
      </div>
      {mode === 'push-to-talk' ? <PushToTalkBlock /> : null}
    </SettingsSection>
  );
}

function PushToTalkBlock() {
  const { t } = useTranslation();
  const shortcut = usePreferencesStore((s) => s.pushToTalkShortcut);
  const setShortcut = usePreferencesStore((s) => s.setPushToTalkShortcut);
  const status = usePreferencesStore((s) => s.pushToTalkRegistrationStatus);
  const statusError = usePreferencesStore((s) => s.pushToTalkRegistrationError);
  const [capturing, setCapturing] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!capturing) return;
    button.current?.focus();
    // Every key press goes to the capture while it runs, before any other handler sees it.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const result = captureShortcut(event);
      if (result.shortcut !== null) {
        setShortcut(result.shortcut);
        setMessage(null);
        setCapturing(false);
        return;
      }
      setMessage(result.messageKey);
      if (result.messageKey === 'pushToTalk.captureCancelled') setCapturing(false);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [capturing, setShortcut]);

  let statusLine: string | null = null;
  if (message) statusLine = t(message);
  else if (status === 'registered') statusLine = t('settings.audio.pushToTalkRegistered');
  else if ((status === 'unsupported' || status === 'error') && statusError) statusLine = statusError;

  return (
    <div className="settings-ptt">
      <span className="ui-field__label">{t('settings.audio.pushToTalkLabel')}</span>
      <div className="settings-ptt__row">
        <button
          ref={button}
          type="button"
          className={`settings-ptt__shortcut${capturing ? ' is-capturing' : ''}`}
          aria-label={t('settings.audio.pushToTalkLabel')}
          aria-pressed={capturing}
          onClick={() => {
            setMessage(null);
            setCapturing(true);
          }}
          onBlur={() => setCapturing(false)}
        >
          {capturing ? t('settings.audio.pushToTalkCapture') : (formatShortcut(shortcut) ?? t('pushToTalk.unassigned'))}
        </button>
        <Button size="s" onClick={() => setShortcut(DEFAULT_PUSH_TO_TALK_SHORTCUT)}>
          {t('settings.audio.pushToTalkReset')}
        </Button>
      </div>
      <p className="settings-note">
        {t('settings.audio.pushToTalkDefaultHint', { value: formatShortcut(DEFAULT_PUSH_TO_TALK_SHORTCUT) ?? '' })}
      </p>
      {statusLine ? (
        <p className={`settings-note${status === 'error' && !message ? ' is-error' : ''}`} role="status">
          {statusLine}
        </p>
      ) : null}
    </div>
  );
}

function DeviceSelect({
  label,
  value,
  options,
  disabled,
  onChange,
}: {
  label: string;
  value: string | null;
  options: AudioDeviceOption[];
  disabled?: boolean;
  onChange: (id: string | null) => void;
}) {
  const { t } = useTranslation();
  const id = useId();
  return (
    <div className="ui-field">
      <label className="ui-field__label" htmlFor={id}>
        {label}
      </label>
      <select
        id={id}
        className="ui-field__input settings-select"
        value={value ?? ''}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value === '' ? null : event.target.value)}
      >
        <option value="">{t('common.default')}</option>
        {options.map((option) => (
          <option key={option.deviceId} value={option.deviceId}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}

function Slider({
  label,
  value,
  max,
  disabled,
  onChange,
}: {
  label: ReactNode;
  value: number;
  max: number;
  disabled?: boolean;
  onChange: (value: number) => void;
}) {
  const id = useId();
  const shown = Number.isFinite(value) ? Math.min(max, Math.max(0, value)) : 0;
  return (
    <div className="settings-slider">
      <label className="ui-field__label" htmlFor={id}>
        {label}
      </label>
      <input
        id={id}
        type="range"
        min={0}
        max={max}
        step={1}
        value={shown}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
      />
    </div>
  );
}

function MicMeter({ level }: { level: number }) {
  const rounded = Math.round(level);
  return (
    <div className="settings-meter" role="meter" aria-valuemin={0} aria-valuemax={100} aria-valuenow={rounded}>
      <span
        className="settings-meter__ring"
        style={{ transform: `scale(${Math.max(0.25, 0.25 + level / 150)})` }}
        aria-hidden="true"
      />
      <span className="settings-meter__value">{rounded}%</span>
      <span className="settings-meter__bars" aria-hidden="true">
        {Array.from({ length: METER_BARS }, (_, index) => (
          <span
            key={index}
            className={`settings-meter__bar${level > index * 5 ? ' is-lit' : ''}`}
            style={level > index * 5 ? { background: barColour(index) } : undefined}
          />
        ))}
      </span>
    </div>
  );
}

function DeviceSections() {
  const { t } = useTranslation();
  const devices = useAudioDevices();
  const micDeviceId = usePreferencesStore((s) => s.micDeviceId);
  const outputDeviceId = usePreferencesStore((s) => s.outputDeviceId);
  const inputGain = usePreferencesStore((s) => s.inputGain);
  const outputVolume = usePreferencesStore((s) => s.outputVolume);
  const prefs = usePreferencesStore.getState();
  const [testing, setTesting] = useState(false);
  const level = useMicTestLevel(testing);
  const outputSelectable = outputDeviceSelectable();
  const { refresh } = devices;

  useEffect(() => {
    if (!testing) return;
    // The labels may arrive with the access the test asked for.
    const timer = window.setTimeout(() => void refresh(), 900);
    return () => window.clearTimeout(timer);
  }, [testing, refresh]);

  return (
    <>
      <SettingsSection
        title={t('settings.audio.inputTitle')}
        subtitle={t('settings.audio.inputSubtitle')}
        aside={
          <Button size="s" onClick={() => setTesting(!testing)} aria-pressed={testing}>
            {testing ? t('settings.audio.stopMicTest') : t('settings.audio.testMic')}
          </Button>
        }
      >
        <DeviceSelect
          label={t('settings.audio.inputDevice')}
          value={micDeviceId}
          options={devices.inputs}
          onChange={prefs.setMicDeviceId}
        />
        {devices.pending ? <p className="settings-note">{t('settings.audio.inputAccessPending')}</p> : null}
        {devices.loaded && !devices.pending && devices.inputs.length === 0 ? (
          <p className="settings-note">{t('settings.audio.inputMissing')}</p>
        ) : null}
        {testing ? <MicMeter level={level} /> : null}
        <Slider
          label={t('settings.audio.inputGain', { value: inputGain })}
          value={inputGain}
          max={200}
          onChange={prefs.setInputGain}
        />
      </SettingsSection>
      <SettingsSection title={t('settings.audio.outputTitle')} subtitle={t('settings.audio.outputSubtitle')}>
        <DeviceSelect
          label={t('settings.audio.outputDevice')}
          value={outputDeviceId}
          options={devices.outputs}
          disabled={!outputSelectable}
          onChange={prefs.setOutputDeviceId}
        />
        {outputSelectable ? null : <p className="settings-note">{t('settings.audio.outputDeviceUnsupported')}</p>}
        <Slider
          label={t('settings.audio.outputGain', { value: outputVolume })}
          value={outputVolume}
          max={100}
          onChange={prefs.setOutputVolume}
        />
      </SettingsSection>
    </>
  );
}

function RoomEffectsSection() {
  const { t } = useTranslation();
  const volume = usePreferencesStore((s) => s.roomSoundEffectsVolume);
  const setVolume = usePreferencesStore((s) => s.setRoomSoundEffectsVolume);
  return (
    <SettingsSection title={t('settings.audio.roomEffectsTitle')} subtitle={t('settings.audio.roomEffectsSubtitle')}>
      <Slider
        label={t('settings.audio.roomEffectsVolume', { value: volume })}
        value={volume}
        max={100}
        onChange={setVolume}
      />
    </SettingsSection>
  );
}

function SoundboardSection() {
  const { t } = useTranslation();
  const enabled = usePreferencesStore((s) => s.soundboardEnabled);
  const volume = usePreferencesStore((s) => s.soundboardVolume);
  const setEnabled = usePreferencesStore((s) => s.setSoundboardEnabled);
  const setVolume = usePreferencesStore((s) => s.setSoundboardVolume);
  return (
    <SettingsSection title={t('soundboard.title')}>
      <SwitchRow
        label={t('soundboard.settings.enabledTitle')}
        description={t('soundboard.settings.enabledDescription')}
        checked={enabled}
        onToggle={() => setEnabled(!enabled)}
      />
      <Slider
        label={t('soundboard.settings.volume', { value: volume })}
        value={volume}
        max={100}
        disabled={!enabled}
        onChange={setVolume}
      />
    </SettingsSection>
  );
}

function ProcessingSection() {
  const { t } = useTranslation();
  const noise = usePreferencesStore((s) => s.noiseSuppressionEnabled);
  const echo = usePreferencesStore((s) => s.echoCancellationEnabled);
  const autoGain = usePreferencesStore((s) => s.autoGainControlEnabled);
  const prefs = usePreferencesStore.getState();
  return (
    <div className="ui-card settings-section">
      <SwitchRow
        label={t('settings.audio.noiseSuppressionTitle')}
        description={t('settings.audio.noiseSuppressionSubtitle')}
        checked={noise}
        onToggle={() => prefs.setNoiseSuppressionEnabled(!noise)}
      />
      <SwitchRow
        label={t('settings.audio.echoCancellationTitle')}
        description={t('settings.audio.echoCancellationSubtitle')}
        checked={echo}
        onToggle={() => prefs.setEchoCancellationEnabled(!echo)}
      />
      <SwitchRow
        label={t('settings.audio.autoGainControlTitle')}
        description={t('settings.audio.autoGainControlSubtitle')}
        checked={autoGain}
        onToggle={() => prefs.setAutoGainControlEnabled(!autoGain)}
      />
    </div>
  );
}
