// The client side of the tray menu: keeps the menu's sign-in state and presence check mark in
// step with the client, and carries out the menu's choices. Inside the desktop host only; in a
// browser both halves do nothing.
import { listenTrayActions, syncTrayMenu } from '../host/tray';
import type { TrayActionPayload } from '../host/types';
import { useAuthStore } from '../stores/authStore';
import { usePresenceStore, type PresencePreference } from '../stores/presenceStore';

type PresenceSetter = (preference: PresencePreference) => unknown;
let presenceSetter: PresenceSetter | null = null;

/** The presence operation of the signed-in layer (presence/index installs it when it loads). */
export function setTrayPresenceSetter(setter: PresenceSetter | null): void {
  presenceSetter = setter;
}

/** Carries out one tray choice: sign out, or a status (the tray's `offline` is `invisible`). */
export function handleTrayAction(action: TrayActionPayload): void {
  if (action.kind === 'logout') {
    // Signed out already: the menu's entry is disabled then, a late click changes nothing.
    if (useAuthStore.getState().isAuthenticated) void useAuthStore.getState().logout();
    return;
  }
  if (action.kind !== 'setPresence') return;
  const preference: PresencePreference | null =
    action.presence === 'offline'
      ? 'invisible'
      : action.presence === 'online' || action.presence === 'idle' || action.presence === 'dnd'
        ? action.presence
        : null;
  if (preference === null) return;
  if (!useAuthStore.getState().isAuthenticated) return;
  // The operations belong to the signed-in layer, which is loaded whenever a user is signed in.
  if (presenceSetter) void presenceSetter(preference);
  else void import('./operations').then(({ setPresenceStatus }) => setPresenceStatus(preference));
}

let running: { stop: () => void } | null = null;

/**
 * Starts the bridge once: syncs now and after every change of the signed-in flag or the
 * preference, and listens to the tray's choices. Returns the bridge's stop (for tests).
 */
export function startTrayBridge(): () => void {
  if (running) return running.stop;
  let stopped = false;
  let queued = false;
  let sent: string | null = null;
  // Signing out forgets the preference; the menu keeps the check mark of the last one held.
  let lastSignedInPreference: PresencePreference | null = usePresenceStore.getState().preference;

  const sync = () => {
    queued = false;
    if (stopped) return;
    const isAuthenticated = useAuthStore.getState().isAuthenticated;
    if (isAuthenticated) lastSignedInPreference = usePresenceStore.getState().preference;
    const preference = isAuthenticated ? usePresenceStore.getState().preference : lastSignedInPreference;
    const key = `${isAuthenticated}:${preference ?? ''}`;
    if (key === sent) return;
    sent = key;
    void syncTrayMenu(isAuthenticated, preference);
  };
  // Sign-out changes several stores in a row: one sync after them all.
  const schedule = () => {
    if (queued || stopped) return;
    queued = true;
    queueMicrotask(sync);
  };

  const unsubscribeAuth = useAuthStore.subscribe((state, previous) => {
    if (state.isAuthenticated !== previous.isAuthenticated) schedule();
  });
  const unsubscribePresence = usePresenceStore.subscribe((state, previous) => {
    if (state.preference !== previous.preference) schedule();
  });
  sync();

  let unlisten: (() => void) | null = null;
  listenTrayActions(handleTrayAction).then(
    (stop) => {
      if (stopped) stop();
      else unlisten = stop;
    },
    (error: unknown) => console.warn('[app] listening to the tray menu failed', error),
  );

  const stop = () => {
    if (stopped) return;
    stopped = true;
    unsubscribeAuth();
    unsubscribePresence();
    unlisten?.();
    running = null;
  };
  running = { stop };
  return stop;
}
