// Where the user was, kept across reloads per signed-in user in local storage: the last server
// opened and, per server, the last text-like channel. The first load opens that server again, and
// returning to a server opens its last channel rather than its first.
import { getStoredUserId } from '../session/tokenStorage';
import { useServerStore } from './serverStore';

export const LAST_PLACE_KEY = 'corvane.lastPlace';
/** How many servers' last channels are kept per user (the most recent ones). */
const MAX_SERVERS = 200;

interface Place {
  serverId: string | null;
  channels: Record<string, string>;
}

type Stored = Record<string, Place>;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function isId(value: unknown): value is string {
  return typeof value === 'string' && value !== '' && value.length <= 200;
}

/** What is stored, with anything malformed left out. */
function readStored(): Stored {
  const text = storage()?.getItem(LAST_PLACE_KEY);
  if (!text) return {};
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
  const out: Stored = {};
  for (const [userId, raw] of Object.entries(parsed as Record<string, unknown>)) {
    if (typeof raw !== 'object' || raw === null) continue;
    const place = raw as { serverId?: unknown; channels?: unknown };
    const channels: Record<string, string> = {};
    if (typeof place.channels === 'object' && place.channels !== null) {
      for (const [serverId, channelId] of Object.entries(place.channels as Record<string, unknown>))
        if (isId(channelId)) channels[serverId] = channelId;
    }
    out[userId] = { serverId: isId(place.serverId) ? place.serverId : null, channels };
  }
  return out;
}

function writeStored(stored: Stored): void {
  try {
    storage()?.setItem(LAST_PLACE_KEY, JSON.stringify(stored));
  } catch {
    // A full or blocked storage only loses the memory of the place.
  }
}

/** The signed-in user's last server and its last channel, as stored (nulls when unknown). */
export function readLastPlace(userId: string | null = getStoredUserId()): {
  serverId: string | null;
  channelId: string | null;
} {
  if (userId === null) return { serverId: null, channelId: null };
  const place = readStored()[userId];
  const serverId = place?.serverId ?? null;
  return { serverId, channelId: serverId === null ? null : (place?.channels[serverId] ?? null) };
}

/**
 * Gives the server store the signed-in user's last channels and answers their last server (null
 * when none is known).
 */
export function restoreLastPlace(userId: string | null = getStoredUserId()): string | null {
  if (userId === null) return null;
  const place = readStored()[userId];
  useServerStore.getState().restoreLastTextChannels(place?.channels ?? {});
  return place?.serverId ?? null;
}

/** Stores the place in `state` for the signed-in user; an empty (signed-out) state erases nothing. */
function remember(serverId: string | null, channels: Record<string, string>): void {
  const userId = getStoredUserId();
  if (userId === null) return;
  const stored = readStored();
  const before = stored[userId] ?? { serverId: null, channels: {} };
  // Newest last, so that the oldest fall out first.
  const merged = { ...before.channels };
  for (const [server, channel] of Object.entries(channels)) {
    if (merged[server] === channel) continue;
    delete merged[server];
    merged[server] = channel;
  }
  const kept = Object.entries(merged).slice(-MAX_SERVERS);
  stored[userId] = { serverId: serverId ?? before.serverId, channels: Object.fromEntries(kept) };
  writeStored(stored);
}

let stop: (() => void) | null = null;

/** Follows the server store and keeps the place stored from now on (once; later calls do nothing). */
export function keepLastPlace(): void {
  if (stop) return;
  stop = useServerStore.subscribe((state, previous) => {
    if (state.activeServerId === previous.activeServerId && state.lastTextChannels === previous.lastTextChannels)
      return;
    if (state.activeServerId === null && Object.keys(state.lastTextChannels).length === 0) return;
    remember(state.activeServerId, state.lastTextChannels);
  });
}
