// The presence operations: choosing a status, the custom status, the auto-away delay, loading
// the service's record, and keeping the user's own shown status in the auth store and the
// member lists in step with the preference, the hub and inactivity.
import { presenceApi } from '../api';
import { pushPreferredStatus as sendPreferredStatus } from '../api/direct';
import type { PresencePreference, PresenceState } from '../api/types';
import { t } from '../i18n';
import { describeApiError } from '../session/describeApiError';
import { getStoredUserId } from '../session/tokenStorage';
import { useAuthStore } from '../stores/authStore';
import { useConnectionStore } from '../stores/connectionStore';
import { readStoredPreference, usePresenceStore } from '../stores/presenceStore';
import { useServerStore } from '../stores/serverStore';
import { error as errorToast } from '../stores/toastStore';
import { effectiveStatus, visibleToOthers } from './status';

const presence = () => usePresenceStore.getState();

/**
 * A check that the user who started a request is still the one signed in when its answer
 * arrives: an answer landing after sign-out must not write the old user's preference back.
 */
function sameSession(): () => boolean {
  const userId = useAuthStore.getState().user?.id ?? null;
  return () => userId !== null && useAuthStore.getState().user?.id === userId;
}

/** Sets the signed-in user's status in every server's member lists; nothing without a stored user. */
export function setOwnMemberStatus(status: string): void {
  const userId = getStoredUserId();
  if (userId === null) return;
  useServerStore.getState().updateMemberStatus(userId, status);
}

/**
 * Recomputes the user's own shown status for a preference and writes what others see of it
 * (`invisible` as `offline`) into the signed-in user's record and member entries.
 */
export function applyOwnPresence(preference: PresencePreference | null): void {
  const auth = useAuthStore.getState();
  if (!auth.user) return;
  const shown = visibleToOthers(effectiveStatus(useConnectionStore.getState().status, preference, presence().isIdle));
  if (auth.user.status !== shown) auth.updateUser({ status: shown });
  useServerStore.getState().updateMemberStatus(auth.user.id, shown);
}

// Each status choice gets a number; only the newest choice's answer is applied, so an older
// request settling late (a tray choice and a menu choice in quick succession) cannot undo it.
let statusRequest = 0;

/** Chooses a status (none: automatic): shown at once, stored on the service, undone on failure. */
/** The last status request still on its way, which the next one waits for. */
let statusTail: Promise<unknown> | null = null;

export async function setPresenceStatus(preference: PresencePreference | null): Promise<void> {
  const previous = presence().preference;
  const request = ++statusRequest;
  const current = sameSession();
  presence().setPreference(preference);
  applyOwnPresence(preference);
  presence().setSavingStatus(true);
  // Choices go to the service one after another: two requests in flight could arrive in the
  // other order and leave the service on the older choice while this window shows the newer.
  const send = statusTail
    ? statusTail.then(() => presenceApi.setStatus(preference))
    : presenceApi.setStatus(preference);
  const tail: Promise<unknown> = send.catch(() => undefined);
  statusTail = tail;
  void tail.then(() => {
    if (statusTail === tail) statusTail = null;
  });
  try {
    const answer = await send;
    if (request !== statusRequest || !current()) return;
    presence().applyServerState(answer);
    applyOwnPresence(answer.manualStatus ?? null);
  } catch {
    if (request !== statusRequest || !current()) return;
    presence().setPreference(previous);
    applyOwnPresence(previous);
    errorToast(t('presence.error.updateFailed'));
  } finally {
    if (request === statusRequest && current()) presence().setSavingStatus(false);
  }
}

/** Reads the service's presence record into the store; failures are ignored. */
export async function loadPresence(): Promise<void> {
  const current = sameSession();
  try {
    const answer = await presenceApi.getMine();
    if (current()) presence().applyServerState(answer);
  } catch {
    // The record is read again at the next sign-in; the stored preference stands meanwhile.
  }
}

export interface CustomStatusInput {
  text: string;
  emoji: string;
  /** ISO 8601 UTC text, or null to keep it until cleared. */
  expiresAt: string | null;
}

export const CUSTOM_STATUS_TEXT_MAX = 128;
export const CUSTOM_STATUS_EMOJI_MAX = 8;

/** The failure sentence a custom status editor shows. */
export function describeCustomStatusError(error: unknown): string {
  return describeApiError(error, 'presence.customStatus.error.saveFailed');
}

/**
 * Saves the custom status: with both trimmed fields empty it is cleared instead. Rejects with
 * the failure so the editor stays open (and shows the failure toast).
 */
export async function saveCustomStatus(input: CustomStatusInput): Promise<void> {
  const text = input.text.trim();
  const emoji = input.emoji.trim();
  if (text === '' && emoji === '') {
    await removeCustomStatus();
    return;
  }
  const current = sameSession();
  let answer: PresenceState;
  try {
    answer = await presenceApi.setCustomStatus({
      text: text || null,
      emoji: emoji || null,
      expiresAt: input.expiresAt,
    });
  } catch (error) {
    errorToast(describeCustomStatusError(error));
    throw error;
  }
  if (current()) presence().applyServerState(answer);
}

/** Clears the custom status; rejects (after the failure toast) when the service refuses. */
export async function removeCustomStatus(): Promise<void> {
  const current = sameSession();
  let answer: PresenceState;
  try {
    answer = await presenceApi.clearCustomStatus();
  } catch (error) {
    errorToast(describeCustomStatusError(error));
    throw error;
  }
  if (current()) presence().applyServerState(answer);
}

/** Changes the auto-away delay: shown at once, stored on the service, restored on failure. */
export async function changeAutoIdleMinutes(minutes: number): Promise<void> {
  const before = presence().autoIdleMinutes;
  if (minutes === before) return;
  presence().setAutoIdleMinutes(minutes);
  const current = sameSession();
  try {
    const answer = await presenceApi.setAutoIdleMinutes(minutes);
    if (current()) presence().applyServerState(answer);
  } catch {
    if (!current()) return;
    presence().setAutoIdleMinutes(before);
    errorToast(t('presence.error.autoIdleUpdateFailed'));
  }
}

/**
 * After every hub (re)connection: sends the stored preference to the service (failures ignored)
 * and shows it in the member lists. Without a preference nothing is sent.
 */
export async function pushPreferredStatus(): Promise<void> {
  const preference = readStoredPreference();
  if (preference === null) return;
  await sendPreferredStatus(preference);
  setOwnMemberStatus(visibleToOthers(preference));
}

/** Reports a change of the user's activity (from the inactivity watch). */
export function reportActivity(idle: boolean): void {
  if (presence().isIdle === idle) return;
  presence().setIdle(idle);
  applyOwnPresence(presence().preference);
  presenceApi.reportIdle(idle).catch(() => {
    // The service hears again at the next change.
  });
}
