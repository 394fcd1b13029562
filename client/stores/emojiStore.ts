// The emoji picker's state: the catalogue once loaded (with its loading state), the skin tone the
// user chose (a preference of this device, kept across sign-outs) and the recently used emoji of
// the signed-in user, kept per user in local storage across reloads.
import { create } from 'zustand';
import {
  repairRecentEmoji,
  withRecentEmoji,
  isSkinTone,
  type EmojiCatalog,
  type SkinTone,
} from '../views/emoji/emojiModel';
import { registerSignOutReset } from './authStore';

export const RECENT_EMOJI_KEY = 'corvane.recentEmoji';
export const SKIN_TONE_KEY = 'corvane.emojiSkinTone';
/** How many users' lists one device keeps (the most recently used ones). */
const MAX_USERS = 20;

export type EmojiCatalogStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface EmojiState {
  catalog: EmojiCatalog | null;
  catalogStatus: EmojiCatalogStatus;
  skinTone: SkinTone;
  /** Whose list `recent` is (null before any was read). */
  recentUserId: string | null;
  recent: readonly string[];
  setCatalogStatus(status: Exclude<EmojiCatalogStatus, 'ready'>): void;
  setCatalog(catalog: EmojiCatalog): void;
  setSkinTone(tone: SkinTone): void;
  /** Reads the user's stored list unless it is already the one held. */
  loadRecent(userId: string): void;
  /** Puts the emoji first in the user's list and stores it. */
  recordEmoji(userId: string, emoji: string): void;
  reset(): void;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function readAllRecent(): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(storage()?.getItem(RECENT_EMOJI_KEY) ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export function readRecentEmoji(userId: string): string[] {
  return repairRecentEmoji(readAllRecent()[userId]);
}

function writeRecentEmoji(userId: string, list: readonly string[]): void {
  const all = readAllRecent();
  delete all[userId];
  // The user written last goes last, so the oldest users drop off the front.
  const entries = [...Object.entries(all), [userId, list] as const].slice(-MAX_USERS);
  try {
    storage()?.setItem(RECENT_EMOJI_KEY, JSON.stringify(Object.fromEntries(entries)));
  } catch {
    // quota or privacy mode: the list stays in memory for this run
  }
}

export function readSkinTone(): SkinTone {
  const stored = Number(storage()?.getItem(SKIN_TONE_KEY) ?? '0');
  return isSkinTone(stored) ? stored : 0;
}

export const useEmojiStore = create<EmojiState>()((set, get) => ({
  catalog: null,
  catalogStatus: 'idle',
  skinTone: readSkinTone(),
  recentUserId: null,
  recent: [],
  setCatalogStatus: (status) =>
    set((state) => (state.catalogStatus === status || state.catalog ? state : { catalogStatus: status })),
  setCatalog: (catalog) => set({ catalog, catalogStatus: 'ready' }),
  setSkinTone: (tone) => {
    if (!isSkinTone(tone) || get().skinTone === tone) return;
    try {
      storage()?.setItem(SKIN_TONE_KEY, String(tone));
    } catch {
      // kept for this run only
    }
    set({ skinTone: tone });
  },
  loadRecent: (userId) => {
    if (get().recentUserId === userId) return;
    set({ recentUserId: userId, recent: readRecentEmoji(userId) });
  },
  recordEmoji: (userId, emoji) => {
    const current = get().recentUserId === userId ? get().recent : readRecentEmoji(userId);
    const next = withRecentEmoji(current, emoji);
    if (next === current && get().recentUserId === userId) return;
    writeRecentEmoji(userId, next);
    set({ recentUserId: userId, recent: next });
  },
  // The catalogue and the tone belong to the device; only the user's list goes.
  reset: () => set((state) => (state.recentUserId === null ? state : { recentUserId: null, recent: [] })),
}));

registerSignOutReset('emoji', () => useEmojiStore.getState().reset());
