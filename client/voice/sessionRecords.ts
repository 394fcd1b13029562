// What the voice session keeps in web storage: the resume record (session storage, read after a
// reload to take the user back into the room) and the queue of leave calls that failed (local
// storage, flushed later). Storage errors are ignored on every access.
import { VOICE_RESUME_KEY } from '../session/tokenStorage';
import type { VoiceScope } from '../stores/voiceStore';

export const PENDING_LEAVES_STORAGE_KEY = 'corvane.voice.pendingLeaves';

export interface VoiceResumeRecord {
  scope: VoiceScope;
  roomId: string;
  serverId: string | null;
}

/**
 * A leave call the service has not taken yet. It carries the user it was made for: it is sent
 * only while that user's session is stored, never under another account's token.
 */
export interface PendingVoiceLeave {
  scope: VoiceScope;
  roomId: string;
  userId: string;
}

function storage(kind: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window[kind];
  } catch {
    return null;
  }
}

const isScope = (value: unknown): value is VoiceScope => value === 'channel' || value === 'conversation';
const isId = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

// ---- resume record

/** The stored record when it is valid; an invalid or unreadable one reads as none. */
export function readResumeRecord(): VoiceResumeRecord | null {
  try {
    const text = storage('sessionStorage')?.getItem(VOICE_RESUME_KEY);
    if (!text) return null;
    const value: unknown = JSON.parse(text);
    if (typeof value !== 'object' || value === null) return null;
    const record = value as Record<string, unknown>;
    if (!isScope(record.scope) || !isId(record.roomId)) return null;
    return { scope: record.scope, roomId: record.roomId, serverId: isId(record.serverId) ? record.serverId : null };
  } catch {
    return null;
  }
}

export function writeResumeRecord(record: VoiceResumeRecord): void {
  try {
    storage('sessionStorage')?.setItem(VOICE_RESUME_KEY, JSON.stringify(record));
  } catch {
    // A full or blocked storage only loses the resume after a reload.
  }
}

export function removeResumeRecord(): void {
  try {
    storage('sessionStorage')?.removeItem(VOICE_RESUME_KEY);
  } catch {
    // Nothing to do.
  }
}

// ---- pending leaves

/** The stored queue: only well-formed entries, only their three members. */
export function readPendingLeaves(): PendingVoiceLeave[] {
  let value: unknown;
  try {
    const text = storage('localStorage')?.getItem(PENDING_LEAVES_STORAGE_KEY);
    if (!text) return [];
    value = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(value)) return [];
  const entries: PendingVoiceLeave[] = [];
  for (const item of value) {
    if (typeof item !== 'object' || item === null) continue;
    const entry = item as Record<string, unknown>;
    if (isScope(entry.scope) && isId(entry.roomId) && isId(entry.userId)) {
      entries.push({ scope: entry.scope, roomId: entry.roomId, userId: entry.userId });
    }
  }
  return entries;
}

export function writePendingLeaves(entries: readonly PendingVoiceLeave[]): void {
  try {
    const local = storage('localStorage');
    if (entries.length === 0) local?.removeItem(PENDING_LEAVES_STORAGE_KEY);
    else local?.setItem(PENDING_LEAVES_STORAGE_KEY, JSON.stringify(entries));
  } catch {
    // The queue lives on in memory until the next write.
  }
}

const sameRoom = (a: PendingVoiceLeave, b: PendingVoiceLeave) =>
  a.scope === b.scope && a.roomId === b.roomId && a.userId === b.userId;

/** Adds an entry at the end, dropping an earlier one for the same room and user. */
export function addPendingLeave(entry: PendingVoiceLeave): void {
  writePendingLeaves([...readPendingLeaves().filter((other) => !sameRoom(other, entry)), entry]);
}

/** Removes one entry (the one a flush has finished). */
export function removePendingLeave(entry: PendingVoiceLeave): void {
  const entries = readPendingLeaves();
  const remaining = entries.filter((other) => !sameRoom(other, entry));
  if (remaining.length !== entries.length) writePendingLeaves(remaining);
}
