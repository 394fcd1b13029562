// The signed-in user's presence: the preferred status (none means automatic), the custom status,
// the inactivity timeout, whether the user is idle now and whether a status choice is being saved.
import { create } from 'zustand';
import type { PresencePreference, PresenceState } from '../api/types';
import { registerSignOutReset } from './authStore';

export type { PresencePreference };

const PREFERENCE_KEY = 'presencePreference';
const PREFERENCES: readonly string[] = ['online', 'idle', 'dnd', 'invisible'];
export const DEFAULT_AUTO_IDLE_MINUTES = 10;

export function isPresencePreference(value: unknown): value is PresencePreference {
  return typeof value === 'string' && PREFERENCES.includes(value);
}

/** The stored preference; any other stored text reads as none (automatic). */
export function readStoredPreference(): PresencePreference | null {
  try {
    const value = localStorage.getItem(PREFERENCE_KEY);
    return isPresencePreference(value) ? value : null;
  } catch {
    return null;
  }
}

export function writeStoredPreference(preference: PresencePreference | null): void {
  try {
    if (preference === null) localStorage.removeItem(PREFERENCE_KEY);
    else localStorage.setItem(PREFERENCE_KEY, preference);
  } catch {
    // Storage may be unavailable (private mode); the store still holds the value for this run.
  }
}

export interface PresenceFields {
  preference: PresencePreference | null;
  customStatusText: string | null;
  customStatusEmoji: string | null;
  customStatusExpiresAt: string | null;
  /** Whole minutes without input before the user counts as away; 0 turns it off. */
  autoIdleMinutes: number;
  isIdle: boolean;
  /** A status choice is on its way to the service. */
  isSavingStatus: boolean;
}

export interface PresenceStoreState extends PresenceFields {
  setPreference(preference: PresencePreference | null): void;
  applyServerState(state: PresenceState): void;
  /** The custom status as the service reports it (a change made on another device). */
  setCustomStatus(text: string | null, emoji: string | null): void;
  setAutoIdleMinutes(minutes: number): void;
  setIdle(idle: boolean): void;
  setSavingStatus(saving: boolean): void;
  reset(): void;
}

function initialPresenceFields(preference: PresencePreference | null): PresenceFields {
  return {
    preference,
    customStatusText: null,
    customStatusEmoji: null,
    customStatusExpiresAt: null,
    autoIdleMinutes: DEFAULT_AUTO_IDLE_MINUTES,
    isIdle: false,
    isSavingStatus: false,
  };
}

/** A delay in whole minutes, or null when the value is not a usable one. */
export function asAutoIdleMinutes(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0 ? Math.floor(value) : null;
}

const text = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);

export const usePresenceStore = create<PresenceStoreState>()((set) => ({
  ...initialPresenceFields(readStoredPreference()),
  setPreference: (preference) => {
    const value = isPresencePreference(preference) ? preference : null;
    writeStoredPreference(value);
    set((state) => (state.preference === value ? state : { preference: value }));
  },
  applyServerState: (answer) => {
    const preference = isPresencePreference(answer.manualStatus) ? answer.manualStatus : null;
    writeStoredPreference(preference);
    set((state) => ({
      preference,
      customStatusText: text(answer.customStatusText),
      customStatusEmoji: text(answer.customStatusEmoji),
      customStatusExpiresAt: text(answer.customStatusExpiresAt),
      autoIdleMinutes: asAutoIdleMinutes(answer.autoIdleMinutes) ?? state.autoIdleMinutes,
    }));
  },
  setCustomStatus: (rawText, rawEmoji) =>
    set((state) => {
      const customStatusText = text(rawText);
      const customStatusEmoji = text(rawEmoji);
      if (state.customStatusText === customStatusText && state.customStatusEmoji === customStatusEmoji) return state;
      // A cleared custom status has no expiry left.
      const cleared = customStatusText === null && customStatusEmoji === null;
      return {
        customStatusText,
        customStatusEmoji,
        customStatusExpiresAt: cleared ? null : state.customStatusExpiresAt,
      };
    }),
  setAutoIdleMinutes: (minutes) =>
    set((state) => {
      const value = asAutoIdleMinutes(minutes);
      return value === null || value === state.autoIdleMinutes ? state : { autoIdleMinutes: value };
    }),
  setIdle: (isIdle) => set((state) => (state.isIdle === isIdle ? state : { isIdle })),
  setSavingStatus: (isSavingStatus) =>
    set((state) => (state.isSavingStatus === isSavingStatus ? state : { isSavingStatus })),
  reset: () => {
    writeStoredPreference(null);
    set(initialPresenceFields(null));
  },
}));

registerSignOutReset('presence', () => usePresenceStore.getState().reset());
