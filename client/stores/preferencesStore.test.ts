import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEFAULT_PREFERENCES,
  PERSISTED_PREFERENCE_FIELDS,
  PREFERENCES_STORAGE_KEY,
  localeTag,
  resolveLocale,
  resolveSystemLanguage,
  type PreferencesFields,
} from './preferencesStore';

type Module = typeof import('./preferencesStore');

/** A fresh store module, created after the given record was put into storage. */
async function loadWith(record?: unknown, raw?: string): Promise<Module> {
  vi.resetModules();
  if (raw !== undefined) localStorage.setItem(PREFERENCES_STORAGE_KEY, raw);
  else if (record !== undefined) localStorage.setItem(PREFERENCES_STORAGE_KEY, JSON.stringify(record));
  return import('./preferencesStore');
}

function stored(): { state: Record<string, unknown>; version: number } {
  return JSON.parse(localStorage.getItem(PREFERENCES_STORAGE_KEY) ?? 'null');
}

describe('preference setters', () => {
  let mod: Module;
  beforeEach(async () => {
    mod = await loadWith();
  });

  it.each([
    ['setSoundboardVolume', 150, 'soundboardVolume', 100],
    ['setSoundboardVolume', 33.6, 'soundboardVolume', 34],
    ['setSoundboardVolume', -4, 'soundboardVolume', 0],
    ['setRoomSoundEffectsVolume', Number.NaN, 'roomSoundEffectsVolume', 50],
    ['setRoomSoundEffectsVolume', Number.POSITIVE_INFINITY, 'roomSoundEffectsVolume', 50],
    ['setRoomSoundEffectsVolume', 101.2, 'roomSoundEffectsVolume', 100],
    ['setRoomSoundEffectsVolume', 12.5, 'roomSoundEffectsVolume', 13],
    ['setInputGain', 250, 'inputGain', 250],
    ['setOutputVolume', 140, 'outputVolume', 140],
  ] as const)('%s(%s) stores %s = %s', (op, value, field, expected) => {
    (mod.usePreferencesStore.getState()[op] as (v: number) => void)(value);
    expect(mod.usePreferencesStore.getState()[field]).toBe(expected);
  });

  it('keeps member volumes sparse: 100 or a non-number removes the entry and an empty server key', () => {
    const s = () => mod.usePreferencesStore.getState();
    s().setMemberVolume('srv', 'u1', 250);
    s().setMemberVolume('srv', 'u2', 40.4);
    expect(s().memberVolumesByServer).toEqual({ srv: { u1: 200, u2: 40 } });
    s().setMemberVolume('srv', 'u1', 100);
    s().setMemberVolume('srv', 'u2', Number.NaN);
    expect(s().memberVolumesByServer).toEqual({});
    expect(stored().state.memberVolumesByServer).toEqual({});
  });

  it('mutes and unmutes members locally without duplicates and drops an emptied server', () => {
    const s = () => mod.usePreferencesStore.getState();
    s().setMemberLocallyMuted('srv', 'u1', true);
    s().setMemberLocallyMuted('srv', 'u1', true);
    s().setMemberLocallyMuted('srv', 'u2', true);
    expect(s().localMutedUsersByServer).toEqual({ srv: ['u1', 'u2'] });
    s().setMemberLocallyMuted('srv', 'u1', false);
    s().setMemberLocallyMuted('srv', 'u2', false);
    expect(s().localMutedUsersByServer).toEqual({});
  });

  it('returns the same state when nothing changes, so subscribers are not called', () => {
    const listener = vi.fn();
    const unsubscribe = mod.usePreferencesStore.subscribe(listener);
    const s = mod.usePreferencesStore.getState();
    s.setTheme('amber');
    s.setMemberLocallyMuted('srv', 'nobody', false);
    s.setMemberVolume('srv', 'nobody', 100);
    s.setPushToTalkRegistrationState('idle');
    expect(listener).not.toHaveBeenCalled();
    s.setPushToTalkRegistrationState('error', 'taken');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(mod.usePreferencesStore.getState().pushToTalkRegistrationError).toBe('taken');
    unsubscribe();
  });
});

describe('persistence', () => {
  afterEach(() => vi.resetModules());

  it('round-trips every persisted field, theme and performance mode included', async () => {
    const first = await loadWith();
    const values: Partial<PreferencesFields> = {
      theme: 'gece',
      performanceMode: 'performans',
      localePreference: 'en',
      micDeviceId: 'mic-1',
      outputDeviceId: 'out-9',
      noiseSuppressionEnabled: false,
      echoCancellationEnabled: false,
      autoGainControlEnabled: false,
      inputGain: 180,
      outputVolume: 70,
      roomSoundEffectsVolume: 20,
      localMutedUsersByServer: { s1: ['a', 'b'] },
      memberVolumesByServer: { s1: { a: 150 } },
      voiceActivationMode: 'push-to-talk',
      pushToTalkShortcut: 'CommandOrControl+Shift+K',
    };
    expect(Object.keys(values).sort()).toEqual([...PERSISTED_PREFERENCE_FIELDS].sort());
    first.usePreferencesStore.setState(values);
    first.usePreferencesStore.getState().setSoundboardVolume(10);
    first.usePreferencesStore.getState().setSoundboardEnabled(false);
    expect(stored().version).toBe(1);
    expect(Object.keys(stored().state).sort()).toEqual([...PERSISTED_PREFERENCE_FIELDS].sort());

    const second = await loadWith();
    const state = second.usePreferencesStore.getState();
    for (const [key, value] of Object.entries(values)) expect(state[key as keyof PreferencesFields]).toEqual(value);
    // the soundboard switches and the shortcut registration state start fresh
    expect(state.soundboardVolume).toBe(60);
    expect(state.soundboardEnabled).toBe(true);
    expect(state.pushToTalkRegistrationStatus).toBe('idle');
  });

  it('writes and reads the stored theme ids and performance modes under their English names in code', async () => {
    const themes: [keyof Module['THEME_IDS'], string][] = [
      ['amber', 'amber'],
      ['coral', 'mercan'],
      ['emerald', 'zumrut'],
      ['night', 'gece'],
      ['purple', 'mor'],
      ['daylight', 'gunisigi'],
    ];
    const modes: [keyof Module['PERFORMANCE_MODE_IDS'], string][] = [
      ['full', 'tam'],
      ['balanced', 'dengeli'],
      ['performance', 'performans'],
    ];
    const mod = await loadWith();
    expect(mod.THEMES).toEqual(themes.map(([, id]) => id));
    expect(mod.PERFORMANCE_MODES).toEqual(modes.map(([, id]) => id));
    // The defaults come last, so that every step changes the record and writes it.
    for (const [name, id] of [...themes].reverse()) {
      mod.usePreferencesStore.getState().setTheme(mod.THEME_IDS[name]);
      expect(stored().state.theme).toBe(id);
      expect((await loadWith(stored())).usePreferencesStore.getState().theme).toBe(mod.THEME_IDS[name]);
    }
    for (const [name, id] of [...modes].reverse()) {
      mod.usePreferencesStore.getState().setPerformanceMode(mod.PERFORMANCE_MODE_IDS[name]);
      expect(stored().state.performanceMode).toBe(id);
    }
  });

  it('migrates a version 0 record: automatic gain forced on and the record rewritten as version 1', async () => {
    const mod = await loadWith({
      state: { autoGainControlEnabled: false, inputGain: 120, soundboardVolume: 30 },
      version: 0,
    });
    const state = mod.usePreferencesStore.getState();
    expect(state.autoGainControlEnabled).toBe(true);
    expect(state.inputGain).toBe(120);
    expect(state.soundboardVolume).toBe(30);
    expect(stored().version).toBe(1);
    expect(stored().state.autoGainControlEnabled).toBe(true);
  });

  it('merges a record without a numeric version over the defaults', async () => {
    const mod = await loadWith({ state: { localePreference: 'tr' } });
    expect(mod.usePreferencesStore.getState().localePreference).toBe('tr');
    expect(mod.usePreferencesStore.getState().inputGain).toBe(100);
  });

  it.each([
    ['not JSON', '{"state":'],
    ['JSON null', 'null'],
    ['an array', '[1,2]'],
    ['a string', '"hello"'],
    ['state not an object', '{"state":5,"version":1}'],
  ])('falls back to the defaults for %s without throwing', async (_, raw) => {
    const mod = await loadWith(undefined, raw);
    expect(mod.usePreferencesStore.getState()).toMatchObject(DEFAULT_PREFERENCES);
    mod.usePreferencesStore.getState().setTheme('mor');
    expect(stored()).toMatchObject({ version: 1, state: { theme: 'mor', inputGain: 100 } });
  });

  it.each<[string, Record<string, unknown>, Partial<PreferencesFields>]>([
    ['unknown theme and mode', { theme: 'neon', performanceMode: 42 }, { theme: 'amber', performanceMode: 'tam' }],
    ['wrong locale', { localePreference: 'de' }, { localePreference: 'system' }],
    ['device ids of wrong type', { micDeviceId: 7, outputDeviceId: '' }, { micDeviceId: null, outputDeviceId: null }],
    [
      'booleans as text',
      { noiseSuppressionEnabled: 'no', echoCancellationEnabled: 0 },
      { noiseSuppressionEnabled: true, echoCancellationEnabled: true },
    ],
    ['gain out of range', { inputGain: 900, outputVolume: -20 }, { inputGain: 200, outputVolume: 0 }],
    ['gain not a number', { inputGain: '150', outputVolume: null }, { inputGain: 100, outputVolume: 100 }],
    ['cue volume fraction and overflow', { roomSoundEffectsVolume: 1e9 }, { roomSoundEffectsVolume: 100 }],
    ['cue volume text', { roomSoundEffectsVolume: 'loud' }, { roomSoundEffectsVolume: 50 }],
    ['voice mode unknown', { voiceActivationMode: 'voice-activity' }, { voiceActivationMode: 'open-mic' }],
    ['blank shortcut', { pushToTalkShortcut: '  ' }, { pushToTalkShortcut: 'Alt+Shift+V' }],
    [
      'damaged mute map',
      { localMutedUsersByServer: { a: ['u1', 'u1', 3, ''], b: 'u2', c: [] } },
      { localMutedUsersByServer: { a: ['u1'] } },
    ],
    [
      'damaged volume map',
      { memberVolumesByServer: { a: { u1: 500, u2: 100, u3: 'x', u4: 49.6 }, b: 3, c: { u9: 100 } } },
      { memberVolumesByServer: { a: { u1: 200, u4: 50 } } },
    ],
    [
      'maps of wrong type',
      { localMutedUsersByServer: [1], memberVolumesByServer: 'x' },
      { localMutedUsersByServer: {}, memberVolumesByServer: {} },
    ],
  ])('repairs a record with %s field by field', async (_, state, expected) => {
    const mod = await loadWith({ state, version: 1 });
    expect(mod.usePreferencesStore.getState()).toMatchObject(expected);
  });

  it('works in memory when local storage cannot be used', async () => {
    const getItem = vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    const mod = await loadWith();
    expect(mod.usePreferencesStore.getState().theme).toBe('amber');
    expect(() => mod.usePreferencesStore.getState().setTheme('mor')).not.toThrow();
    expect(mod.usePreferencesStore.getState().theme).toBe('mor');
    getItem.mockRestore();
    setItem.mockRestore();
  });
});

describe('locale helpers', () => {
  it.each([
    ['en-GB', 'en'],
    [' EN-us ', 'en'],
    ['de-DE', 'tr'],
    ['fr', 'tr'],
    ['tr-TR', 'tr'],
    ['', 'tr'],
    [undefined, 'tr'],
  ])('system language %j resolves to %s', (tag, expected) => {
    expect(resolveSystemLanguage(tag)).toBe(expected);
    expect(resolveLocale('system', tag)).toBe(expected);
  });

  it('an explicit preference wins over the system language; formatting tags follow the language', () => {
    expect(resolveLocale('tr', 'en-US')).toBe('tr');
    expect(resolveLocale('en', 'de-DE')).toBe('en');
    expect(localeTag('tr')).toBe('tr-TR');
    expect(localeTag('en')).toBe('en-US');
  });
});
