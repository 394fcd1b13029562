// The signed-in user's presence: the preferred status (none means automatic), the custom status,
// the inactivity timeout and whether the user is idle now.
import { create } from 'zustand';
import type { PresencePreference, PresenceState } from '../api/types';
import { registerSignOutReset } from './authStore';

export type { PresencePreference };

const PREFERENCE_KEY = 'presencePreference';
const PREFERENCES: readonly string[] = ['online', 'idle', 'dnd', 'invisible'];

export function isPresencePreference(value: unknown): value is PresencePreference {
  return typeof value === 'string' && PREFERENCES.includes(value);
}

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
  autoIdleMinutes: number;
  isIdle: boolean;
}

export interface PresenceStoreState extends PresenceFields {
  setPreference(preference: PresencePreference | null): void;
  applyServerState(state: PresenceState): void;
  setIdle(idle: boolean): void;
  reset(): void;
}

function initialPresenceFields(preference: PresencePreference | null): PresenceFields {
  return { preference, customStatusText: null, customStatusEmoji: null, customStatusExpiresAt: null, autoIdleMinutes: 10, isIdle: false };
}

export const usePresenceStore = create<PresenceStoreState>()((set) => ({
  ...initialPresenceFields(readStoredPreference()),
  setPreference: (preference) => {
    writeStoredPreference(preference);
    set({ preference });
  },
  applyServerState: (state) => {
    const preference = isPresencePreference(state.manualStatus) ? state.manualStatus : null;
    writeStoredPreference(preference);
    set({
      preference,
      customStatusText: state.customStatusText ?? null,
      customStatusEmoji: state.customStatusEmoji ?? null,
      customStatusExpiresAt: state.customStatusExpiresAt ?? null,
      autoIdleMinutes: typeof state.autoIdleMinutes === 'number' && state.autoIdleMinutes >= 0 ? Math.floor(state.autoIdleMinutes) : 10,
    });
  },
  setIdle: (isIdle) => set((state) => (state.isIdle === isIdle ? state : { isIdle })),
  reset: () => {
    writeStoredPreference(null);
    set(initialPresenceFields(null));
  },
}));

registerSignOutReset('presence', () => usePresenceStore.getState().reset());
