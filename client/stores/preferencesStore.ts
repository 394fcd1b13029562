// Device preferences: language, appearance, audio devices and processing, gains and volumes,
// local mutes and per-member volumes, voice activation and the soundboard switches.
// Most of them are persisted in local storage under "corvane-settings"; the record is read
// once when this module loads (before any view renders) and written again after every change.
// This module stays free of other client imports so it can be loaded on its own.
import { create } from 'zustand';

// Theme ids and performance modes by their names in code. The values are what stored preference
// records, the style sheet's `data-theme`/`data-performance` selectors and the dictionary keys
// hold, so they never change.
export const THEME_IDS = {
  amber: 'amber',
  coral: 'mercan',
  emerald: 'zumrut',
  night: 'gece',
  purple: 'mor',
  daylight: 'gunisigi',
} as const;
export const THEMES = [
  THEME_IDS.amber,
  THEME_IDS.coral,
  THEME_IDS.emerald,
  THEME_IDS.night,
  THEME_IDS.purple,
  THEME_IDS.daylight,
] as const;
export type Theme = (typeof THEMES)[number];

export const PERFORMANCE_MODE_IDS = { full: 'tam', balanced: 'dengeli', performance: 'performans' } as const;
export const PERFORMANCE_MODES = [
  PERFORMANCE_MODE_IDS.full,
  PERFORMANCE_MODE_IDS.balanced,
  PERFORMANCE_MODE_IDS.performance,
] as const;
export type PerformanceMode = (typeof PERFORMANCE_MODES)[number];

export const LOCALE_PREFERENCES = ['system', 'tr', 'en'] as const;
export type LocalePreference = (typeof LOCALE_PREFERENCES)[number];
export type Language = 'tr' | 'en';

export const VOICE_ACTIVATION_MODES = ['open-mic', 'push-to-talk'] as const;
export type VoiceActivationMode = (typeof VOICE_ACTIVATION_MODES)[number];

export type PushToTalkRegistrationStatus = 'idle' | 'registered' | 'unsupported' | 'error';

export const DEFAULT_PUSH_TO_TALK_SHORTCUT = 'Alt+Shift+V';

export const PREFERENCES_STORAGE_KEY = 'corvane-settings';
export const PREFERENCES_STORAGE_VERSION = 1;

export interface PreferencesFields {
  theme: Theme;
  performanceMode: PerformanceMode;
  localePreference: LocalePreference;
  micDeviceId: string | null;
  outputDeviceId: string | null;
  noiseSuppressionEnabled: boolean;
  echoCancellationEnabled: boolean;
  autoGainControlEnabled: boolean;
  /** Percent; the settings slider offers 0..200. Not clamped by the setter. */
  inputGain: number;
  /** Percent; the settings slider offers 0..100. Not clamped by the setter. */
  outputVolume: number;
  roomSoundEffectsVolume: number;
  soundboardVolume: number;
  soundboardEnabled: boolean;
  localMutedUsersByServer: Record<string, string[]>;
  memberVolumesByServer: Record<string, Record<string, number>>;
  voiceActivationMode: VoiceActivationMode;
  pushToTalkShortcut: string;
  pushToTalkRegistrationStatus: PushToTalkRegistrationStatus;
  pushToTalkRegistrationError: string | null;
}

export interface PreferencesActions {
  setTheme(theme: Theme): void;
  setPerformanceMode(mode: PerformanceMode): void;
  setLocalePreference(preference: LocalePreference): void;
  setMicDeviceId(deviceId: string | null): void;
  setOutputDeviceId(deviceId: string | null): void;
  setNoiseSuppressionEnabled(enabled: boolean): void;
  setEchoCancellationEnabled(enabled: boolean): void;
  setAutoGainControlEnabled(enabled: boolean): void;
  setInputGain(gain: number): void;
  setOutputVolume(volume: number): void;
  setRoomSoundEffectsVolume(volume: number): void;
  setSoundboardVolume(volume: number): void;
  setSoundboardEnabled(enabled: boolean): void;
  setMemberLocallyMuted(serverId: string, userId: string, muted: boolean): void;
  setMemberVolume(serverId: string, userId: string, volume: number): void;
  setVoiceActivationMode(mode: VoiceActivationMode): void;
  setPushToTalkShortcut(shortcut: string): void;
  setPushToTalkRegistrationState(status: PushToTalkRegistrationStatus, error?: string | null): void;
}

export type PreferencesState = PreferencesFields & PreferencesActions;

export const DEFAULT_PREFERENCES: Readonly<PreferencesFields> = Object.freeze({
  theme: THEME_IDS.amber,
  performanceMode: PERFORMANCE_MODE_IDS.full,
  localePreference: 'system',
  micDeviceId: null,
  outputDeviceId: null,
  noiseSuppressionEnabled: true,
  echoCancellationEnabled: true,
  autoGainControlEnabled: true,
  inputGain: 100,
  outputVolume: 100,
  roomSoundEffectsVolume: 50,
  soundboardVolume: 60,
  soundboardEnabled: true,
  localMutedUsersByServer: {},
  memberVolumesByServer: {},
  voiceActivationMode: 'open-mic',
  pushToTalkShortcut: DEFAULT_PUSH_TO_TALK_SHORTCUT,
  pushToTalkRegistrationStatus: 'idle',
  pushToTalkRegistrationError: null,
} satisfies PreferencesFields);

/** The fields written to storage. Theme and performance mode are remembered on this device too. */
export const PERSISTED_PREFERENCE_FIELDS = [
  'theme',
  'performanceMode',
  'localePreference',
  'micDeviceId',
  'outputDeviceId',
  'noiseSuppressionEnabled',
  'echoCancellationEnabled',
  'autoGainControlEnabled',
  'inputGain',
  'outputVolume',
  'roomSoundEffectsVolume',
  'localMutedUsersByServer',
  'memberVolumesByServer',
  'voiceActivationMode',
  'pushToTalkShortcut',
] as const satisfies readonly (keyof PreferencesFields)[];

export type PersistedPreferenceField = (typeof PERSISTED_PREFERENCE_FIELDS)[number];
export type PersistedPreferences = Pick<PreferencesFields, PersistedPreferenceField>;

// ---------------------------------------------------------------------------------------------
// Locale helpers (the effective interface language and the formatting locale)

/** A system language tag to the interface language: English only for an English tag, else Turkish. */
export function resolveSystemLanguage(tag: string | null | undefined): Language {
  const normalized = typeof tag === 'string' ? tag.trim().toLowerCase() : '';
  return normalized.startsWith('en') ? 'en' : 'tr';
}

/** The locale tag handed to every formatter. */
export function localeTag(language: string | null | undefined): 'tr-TR' | 'en-US' {
  return language === 'tr' ? 'tr-TR' : 'en-US';
}

/** The interface language for a preference and the system language tag. */
export function resolveLocale(
  preference: LocalePreference | string | null | undefined,
  systemTag?: string | null,
): Language {
  if (preference === 'en' || preference === 'tr') return preference;
  return resolveSystemLanguage(systemTag);
}

/** The system's language tag, or undefined where there is no navigator. */
export function systemLanguageTag(): string | undefined {
  if (typeof navigator === 'undefined') return undefined;
  return navigator.language || navigator.languages?.[0] || undefined;
}

// ---------------------------------------------------------------------------------------------
// Value rules shared by the setters and by the repair of a stored record

function clampRounded(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, Math.round(value)));
}

/** Soundboard clip volume: rounded and clamped to 0..100 (non-numbers fall back to the default). */
export function normalizeSoundboardVolume(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value)
    ? clampRounded(value, 0, 100)
    : DEFAULT_PREFERENCES.soundboardVolume;
}

/** Join and leave cue volume: rounded and clamped to 0..100; anything but a finite number gives 50. */
export function normalizeRoomSoundEffectsVolume(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? clampRounded(value, 0, 100) : 50;
}

/** Per-member playback volume: rounded and clamped to 0..200; anything but a finite number gives 100. */
export function normalizeMemberVolume(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? clampRounded(value, 0, 200) : 100;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function oneOf<T extends string>(allowed: readonly T[], value: unknown, fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

function boolOr(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function deviceIdOr(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function percentOr(value: unknown, max: number, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? Math.min(max, Math.max(0, value)) : fallback;
}

function repairLocalMutes(value: unknown): Record<string, string[]> {
  if (!isPlainObject(value)) return {};
  const result: Record<string, string[]> = {};
  for (const [serverId, users] of Object.entries(value)) {
    if (!Array.isArray(users)) continue;
    const ids = [...new Set(users.filter((id): id is string => typeof id === 'string' && id !== ''))];
    if (ids.length > 0) result[serverId] = ids;
  }
  return result;
}

function repairMemberVolumes(value: unknown): Record<string, Record<string, number>> {
  if (!isPlainObject(value)) return {};
  const result: Record<string, Record<string, number>> = {};
  for (const [serverId, volumes] of Object.entries(value)) {
    if (!isPlainObject(volumes)) continue;
    const server: Record<string, number> = {};
    for (const [userId, volume] of Object.entries(volumes)) {
      if (typeof volume !== 'number' || !Number.isFinite(volume)) continue;
      const normalized = normalizeMemberVolume(volume);
      if (normalized !== 100) server[userId] = normalized;
    }
    if (Object.keys(server).length > 0) result[serverId] = server;
  }
  return result;
}

/**
 * Repairs stored values field by field: a member of the wrong type or out of range is clamped or
 * replaced by its default, so a damaged record never reaches a view or the voice engine.
 * Only members present in `stored` are returned.
 */
export function repairStoredPreferences(stored: Record<string, unknown>): Partial<PreferencesFields> {
  const d = DEFAULT_PREFERENCES;
  const out: Partial<PreferencesFields> = {};
  const has = (key: string) => Object.prototype.hasOwnProperty.call(stored, key);
  if (has('theme')) out.theme = oneOf(THEMES, stored.theme, d.theme);
  if (has('performanceMode')) out.performanceMode = oneOf(PERFORMANCE_MODES, stored.performanceMode, d.performanceMode);
  if (has('localePreference'))
    out.localePreference = oneOf(LOCALE_PREFERENCES, stored.localePreference, d.localePreference);
  if (has('micDeviceId')) out.micDeviceId = deviceIdOr(stored.micDeviceId);
  if (has('outputDeviceId')) out.outputDeviceId = deviceIdOr(stored.outputDeviceId);
  if (has('noiseSuppressionEnabled'))
    out.noiseSuppressionEnabled = boolOr(stored.noiseSuppressionEnabled, d.noiseSuppressionEnabled);
  if (has('echoCancellationEnabled'))
    out.echoCancellationEnabled = boolOr(stored.echoCancellationEnabled, d.echoCancellationEnabled);
  if (has('autoGainControlEnabled'))
    out.autoGainControlEnabled = boolOr(stored.autoGainControlEnabled, d.autoGainControlEnabled);
  if (has('inputGain')) out.inputGain = percentOr(stored.inputGain, 200, d.inputGain);
  if (has('outputVolume')) out.outputVolume = percentOr(stored.outputVolume, 100, d.outputVolume);
  if (has('roomSoundEffectsVolume'))
    out.roomSoundEffectsVolume = normalizeRoomSoundEffectsVolume(stored.roomSoundEffectsVolume);
  if (has('soundboardVolume')) out.soundboardVolume = normalizeSoundboardVolume(stored.soundboardVolume);
  if (has('soundboardEnabled')) out.soundboardEnabled = boolOr(stored.soundboardEnabled, d.soundboardEnabled);
  if (has('localMutedUsersByServer')) out.localMutedUsersByServer = repairLocalMutes(stored.localMutedUsersByServer);
  if (has('memberVolumesByServer')) out.memberVolumesByServer = repairMemberVolumes(stored.memberVolumesByServer);
  if (has('voiceActivationMode'))
    out.voiceActivationMode = oneOf(VOICE_ACTIVATION_MODES, stored.voiceActivationMode, d.voiceActivationMode);
  if (has('pushToTalkShortcut')) {
    const shortcut = stored.pushToTalkShortcut;
    out.pushToTalkShortcut = typeof shortcut === 'string' && shortcut.trim() !== '' ? shortcut : d.pushToTalkShortcut;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Storage

function getStorage(): Storage | null {
  try {
    if (typeof localStorage === 'undefined') return null;
    return localStorage;
  } catch {
    return null;
  }
}

export function pickPersisted(state: PreferencesFields): PersistedPreferences {
  const out = {} as Record<string, unknown>;
  for (const key of PERSISTED_PREFERENCE_FIELDS) out[key] = state[key];
  return out as PersistedPreferences;
}

function writeRecord(state: PreferencesFields): void {
  const storage = getStorage();
  if (!storage) return;
  try {
    storage.setItem(
      PREFERENCES_STORAGE_KEY,
      JSON.stringify({ state: pickPersisted(state), version: PREFERENCES_STORAGE_VERSION }),
    );
  } catch {
    // quota or privacy mode: the preferences simply stay in memory for this run
  }
}

/**
 * Reads the stored record. Returns the fields to merge over the defaults and whether the record
 * has to be written back at once (an older or newer version, migrated to the current one).
 */
export function readStoredPreferences(): { fields: Partial<PreferencesFields>; rewrite: boolean } {
  const storage = getStorage();
  if (!storage) return { fields: {}, rewrite: false };
  let raw: string | null;
  try {
    raw = storage.getItem(PREFERENCES_STORAGE_KEY);
  } catch {
    return { fields: {}, rewrite: false };
  }
  if (raw === null) return { fields: {}, rewrite: false };
  let parsed: unknown;
  try {
    parsed = JSON.parse(raw);
  } catch {
    return { fields: {}, rewrite: false };
  }
  if (!isPlainObject(parsed)) return { fields: {}, rewrite: false };
  const stored = isPlainObject(parsed.state) ? parsed.state : {};
  const version = parsed.version;
  if (typeof version !== 'number' || version === PREFERENCES_STORAGE_VERSION) {
    const persistedOnly: Record<string, unknown> = {};
    for (const key of PERSISTED_PREFERENCE_FIELDS) {
      if (Object.prototype.hasOwnProperty.call(stored, key)) persistedOnly[key] = stored[key];
    }
    return { fields: repairStoredPreferences(persistedOnly), rewrite: false };
  }
  // Another version: complete the stored members with the defaults and migrate.
  const completed: Record<string, unknown> = {
    ...pickPersisted(DEFAULT_PREFERENCES),
    soundboardVolume: DEFAULT_PREFERENCES.soundboardVolume,
    soundboardEnabled: DEFAULT_PREFERENCES.soundboardEnabled,
    ...stored,
  };
  const fields = repairStoredPreferences(completed);
  if (version < 1) fields.autoGainControlEnabled = true;
  return { fields, rewrite: true };
}

function initialPreferences(): { fields: PreferencesFields; rewrite: boolean } {
  const { fields, rewrite } = readStoredPreferences();
  return { fields: { ...DEFAULT_PREFERENCES, ...fields }, rewrite };
}

// ---------------------------------------------------------------------------------------------
// The store

function field<K extends keyof PreferencesFields>(key: K, value: PreferencesFields[K]) {
  return (state: PreferencesState): PreferencesState | Partial<PreferencesState> =>
    Object.is(state[key], value) ? state : ({ [key]: value } as Partial<PreferencesState>);
}

export function createPreferencesStore(initial: PreferencesFields) {
  return create<PreferencesState>()((set) => ({
    ...initial,
    setTheme: (theme) => set(field('theme', theme)),
    setPerformanceMode: (mode) => set(field('performanceMode', mode)),
    setLocalePreference: (preference) => set(field('localePreference', preference)),
    setMicDeviceId: (deviceId) => set(field('micDeviceId', deviceId)),
    setOutputDeviceId: (deviceId) => set(field('outputDeviceId', deviceId)),
    setNoiseSuppressionEnabled: (enabled) => set(field('noiseSuppressionEnabled', enabled)),
    setEchoCancellationEnabled: (enabled) => set(field('echoCancellationEnabled', enabled)),
    setAutoGainControlEnabled: (enabled) => set(field('autoGainControlEnabled', enabled)),
    setInputGain: (gain) => set(field('inputGain', gain)),
    setOutputVolume: (volume) => set(field('outputVolume', volume)),
    setRoomSoundEffectsVolume: (volume) =>
      set(field('roomSoundEffectsVolume', normalizeRoomSoundEffectsVolume(volume))),
    setSoundboardVolume: (volume) => set(field('soundboardVolume', normalizeSoundboardVolume(volume))),
    setSoundboardEnabled: (enabled) => set(field('soundboardEnabled', enabled)),
    setVoiceActivationMode: (mode) => set(field('voiceActivationMode', mode)),
    setPushToTalkShortcut: (shortcut) => set(field('pushToTalkShortcut', shortcut)),
    setPushToTalkRegistrationState: (status, error = null) =>
      set((state) =>
        state.pushToTalkRegistrationStatus === status && state.pushToTalkRegistrationError === error
          ? state
          : { pushToTalkRegistrationStatus: status, pushToTalkRegistrationError: error },
      ),
    setMemberLocallyMuted: (serverId, userId, muted) =>
      set((state) => {
        const current = state.localMutedUsersByServer[serverId] ?? [];
        const present = current.includes(userId);
        if (muted === present) return state;
        const next = { ...state.localMutedUsersByServer };
        if (muted) {
          next[serverId] = [...current, userId];
        } else {
          const remaining = current.filter((id) => id !== userId);
          if (remaining.length > 0) next[serverId] = remaining;
          else delete next[serverId];
        }
        return { localMutedUsersByServer: next };
      }),
    setMemberVolume: (serverId, userId, volume) =>
      set((state) => {
        const normalized = normalizeMemberVolume(volume);
        const current = state.memberVolumesByServer[serverId];
        const previous = current?.[userId];
        if (normalized === 100 ? previous === undefined : previous === normalized) return state;
        const server = { ...(current ?? {}) };
        if (normalized === 100) delete server[userId];
        else server[userId] = normalized;
        const next = { ...state.memberVolumesByServer };
        if (Object.keys(server).length > 0) next[serverId] = server;
        else delete next[serverId];
        return { memberVolumesByServer: next };
      }),
  }));
}

const initial = initialPreferences();

export const usePreferencesStore = createPreferencesStore(initial.fields);

if (initial.rewrite) writeRecord(usePreferencesStore.getState());

usePreferencesStore.subscribe((state) => writeRecord(state));

/** The effective interface language now (preference and system language). */
export function effectiveLanguage(): Language {
  return resolveLocale(usePreferencesStore.getState().localePreference, systemLanguageTag());
}
