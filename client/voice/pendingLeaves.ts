// Leave calls that did not reach the service: queued in local storage with the user they were
// made for, and sent again later (at start, when the platform comes back online, after every
// leave and 500 ms after a new entry). An entry is sent only while its user's session is stored,
// and through a request that never signs the user out or reloads the page.
import { apiPath } from '../api/path';
import { channelVoiceApi, conversationApi } from '../api';
import { apiErrorStatus } from '../session/http';
import { apiBaseUrl } from '../session/serviceSettings';
import { getStoredUserId } from '../session/tokenStorage';
import { authFetch } from '../session/tokens';
import { addPendingLeave, readPendingLeaves, removePendingLeave, type PendingVoiceLeave } from './sessionRecords';

export const PENDING_LEAVE_FLUSH_DELAY_MS = 500;

let timer: ReturnType<typeof setTimeout> | null = null;
let flushing: Promise<void> | null = null;
let flushAgain = false;

const online = () => typeof navigator === 'undefined' || navigator.onLine !== false;

/**
 * The service refused a leave for good (the room is gone, the user is not in it): nothing to
 * retry. An expired session, a timeout and throttling are worth another try.
 */
const refusedForGood = (status: number) =>
  status >= 400 && status < 500 && status !== 401 && status !== 408 && status !== 429;

function leavePath(entry: Pick<PendingVoiceLeave, 'scope' | 'roomId'>): string {
  return entry.scope === 'channel'
    ? apiPath`/channels/${entry.roomId}/voice/leave`
    : apiPath`/conversations/${entry.roomId}/voice/leave`;
}

/** Queues a failed leave and schedules a flush. */
export function enqueuePendingLeave(entry: PendingVoiceLeave): void {
  addPendingLeave(entry);
  schedulePendingLeaveFlush();
}

export function schedulePendingLeaveFlush(): void {
  if (!online() || timer !== null) return;
  timer = setTimeout(() => {
    timer = null;
    void flushPendingLeaves();
  }, PENDING_LEAVE_FLUSH_DELAY_MS);
}

/**
 * Tells the service that the user left a room. A call for a user whose session is not the stored
 * one (signed out or switched meanwhile) is queued instead of sent; a failed call is queued.
 */
export async function sendLeaveCall(entry: {
  scope: PendingVoiceLeave['scope'];
  roomId: string;
  userId: string | null;
}): Promise<void> {
  if (entry.userId === null) return;
  const pending: PendingVoiceLeave = { scope: entry.scope, roomId: entry.roomId, userId: entry.userId };
  if (getStoredUserId() !== entry.userId) {
    enqueuePendingLeave(pending);
    return;
  }
  try {
    if (entry.scope === 'channel') await channelVoiceApi.leave(entry.roomId);
    else await conversationApi.leaveVoice(entry.roomId);
  } catch (error) {
    const status = apiErrorStatus(error);
    if (status !== null && refusedForGood(status)) return;
    console.warn('[voice] the leave call failed; it is queued', error);
    enqueuePendingLeave(pending);
  }
}

type EntryOutcome = 'done' | 'stop';

async function flushEntry(entry: PendingVoiceLeave): Promise<EntryOutcome> {
  let response: Response | null;
  try {
    response = await authFetch(
      `${apiBaseUrl}${leavePath(entry)}`,
      { method: 'POST' },
      { restartRealtimeOnRefresh: false },
    );
  } catch {
    return 'stop';
  }
  // No token could be had, or the stored session is not accepted: wait for the next trigger.
  if (response === null || response.status === 401) return 'stop';
  if (response.ok || refusedForGood(response.status)) return 'done';
  return 'stop';
}

/**
 * Works through the queue from the front while online: an entry the service took or refused with
 * a client error is dropped; a server error or no answer stops the flush and keeps the rest.
 * Entries of users other than the signed-in one wait, untouched, for their user.
 */
export function flushPendingLeaves(): Promise<void> {
  if (!online()) return Promise.resolve();
  if (flushing) {
    flushAgain = true;
    return flushing;
  }
  const run = async () => {
    const me = getStoredUserId();
    if (me === null) return;
    for (const entry of readPendingLeaves()) {
      if (entry.userId !== me) continue;
      if (getStoredUserId() !== me) return;
      const outcome = await flushEntry(entry);
      if (outcome === 'stop') return;
      removePendingLeave(entry);
    }
  };
  // Cleared only after the assignment below, even when the run finishes without waiting.
  flushing = run().finally(() => {
    flushing = null;
    if (flushAgain) {
      flushAgain = false;
      schedulePendingLeaveFlush();
    }
  });
  return flushing;
}

/** Flushes once at start and again whenever the platform comes back online. */
export function startPendingLeaveFlushing(): () => void {
  void flushPendingLeaves();
  if (typeof window === 'undefined') return () => undefined;
  const onOnline = () => void flushPendingLeaves();
  window.addEventListener('online', onOnline);
  return () => window.removeEventListener('online', onOnline);
}

/** Drops the timer and the run state (tests). */
export function resetPendingLeaveFlushing(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  flushing = null;
  flushAgain = false;
}
