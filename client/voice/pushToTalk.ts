// The push-to-talk service: keeps exactly the configured shortcut registered with the desktop
// host while push-to-talk mode is chosen, turns its press and release events into
// `setPushToTalkActive`, and reports the registration state in the preferences store.
//
// Every registration is numbered and its events are dropped once a newer one (or none) is in
// place, so a late event of an old shortcut never opens the microphone. Whenever the shortcut is
// not registered, the key counts as released.
import {
  isDesktopHost,
  isGlobalShortcutRegistered,
  registerGlobalShortcut,
  unregisterGlobalShortcut,
  type GlobalShortcutEventPayload,
} from '../host';
import { t } from '../i18n';
import { DEFAULT_PUSH_TO_TALK_SHORTCUT, usePreferencesStore } from '../stores/preferencesStore';
import { setPushToTalkActive } from './controller';
import { singleFlight } from './singleFlight';

/** What the service needs of the host (tests give it a small fake). */
export interface ShortcutBridge {
  isDesktopHost(): boolean;
  register(shortcut: string, handler: (event: GlobalShortcutEventPayload) => void): Promise<void>;
  unregister(shortcut: string): Promise<void>;
  isRegistered(shortcut: string): Promise<boolean>;
}

const hostBridge: ShortcutBridge = {
  isDesktopHost,
  register: registerGlobalShortcut,
  unregister: unregisterGlobalShortcut,
  isRegistered: isGlobalShortcutRegistered,
};

let bridge: ShortcutBridge = hostBridge;
let setActive: (pressed: boolean) => Promise<void> | void = setPushToTalkActive;

/** Replaces the host and the controller (tests); no arguments restores both. */
export function setPushToTalkDependencies(next?: {
  bridge?: ShortcutBridge;
  setActive?: (pressed: boolean) => Promise<void> | void;
}): void {
  bridge = next?.bridge ?? hostBridge;
  setActive = next?.setActive ?? setPushToTalkActive;
}

/** The shortcut live on the host, and the number of the registration whose events count. */
let registered: string | null = null;
let currentRegistration = 0;
/** Between start and stop inside the host: only then may a shortcut be registered. */
let serviceActive = false;

const prefs = () => usePreferencesStore.getState();

/** Forgets the registered shortcut first (its events stop counting), then asks the host to drop it. */
async function unregister(): Promise<void> {
  const shortcut = registered;
  registered = null;
  currentRegistration += 1;
  if (shortcut === null) return;
  await bridge.unregister(shortcut).catch(() => undefined);
}

async function pass(): Promise<void> {
  const { voiceActivationMode, pushToTalkShortcut } = prefs();
  const shortcut = pushToTalkShortcut.trim();
  if (!serviceActive || voiceActivationMode !== 'push-to-talk') {
    await unregister();
    await setActive(false);
    prefs().setPushToTalkRegistrationState('idle');
    return;
  }
  if (shortcut === '') {
    await unregister();
    await setActive(false);
    prefs().setPushToTalkRegistrationState('error', t('pushToTalk.shortcutRequired'));
    return;
  }
  if (shortcut === registered) {
    prefs().setPushToTalkRegistrationState('registered');
    return;
  }
  await unregister();
  // A key held under the old shortcut (or before push-to-talk was chosen) is released.
  await setActive(false);
  const number = ++currentRegistration;
  let hostRegistered = false;
  let live = false;
  try {
    await bridge.register(shortcut, (event) => {
      if (number !== currentRegistration) return;
      void setActive(event.state === 'Pressed');
    });
    hostRegistered = true;
    live = await bridge.isRegistered(shortcut);
  } catch (error) {
    console.warn('[push-to-talk] registering the shortcut failed', error);
  }
  if (live && number === currentRegistration) {
    registered = shortcut;
    prefs().setPushToTalkRegistrationState('registered');
    return;
  }
  // Not registered: whatever the host did hold must not open the microphone later.
  if (number === currentRegistration) currentRegistration += 1;
  if (hostRegistered) await bridge.unregister(shortcut).catch(() => undefined);
  await setActive(false);
  prefs().setPushToTalkRegistrationState('error', t('pushToTalk.registerFailed'));
}

const reconcile = singleFlight(async () => {
  try {
    await pass();
  } catch (error) {
    console.warn('[push-to-talk] reconciling failed', error);
  }
});

/** Brings the host registration in line with the preferences; one run at a time, the last request wins. */
export function reconcilePushToTalk(): Promise<void> {
  return reconcile.request();
}

/** Back to the default shortcut, registered at once. */
export function resetPushToTalkShortcut(): Promise<void> {
  prefs().setPushToTalkShortcut(DEFAULT_PUSH_TO_TALK_SHORTCUT);
  return reconcilePushToTalk();
}

/**
 * Starts the service (at sign-in) and answers its stop function (for sign-out). Outside the
 * desktop host the state says push-to-talk only works there.
 */
export async function startPushToTalkService(): Promise<() => Promise<void>> {
  if (!bridge.isDesktopHost()) {
    prefs().setPushToTalkRegistrationState('unsupported', t('pushToTalk.desktopOnly'));
    return async () => prefs().setPushToTalkRegistrationState('idle');
  }
  let running = true;
  serviceActive = true;
  const unsubscribe = usePreferencesStore.subscribe((state, previous) => {
    if (!running) return;
    if (
      state.voiceActivationMode !== previous.voiceActivationMode ||
      state.pushToTalkShortcut !== previous.pushToTalkShortcut
    )
      void reconcilePushToTalk();
  });
  await reconcilePushToTalk();
  return async () => {
    if (!running) return;
    running = false;
    serviceActive = false;
    unsubscribe();
    // A pass under way would otherwise register after the unregistration below.
    reconcile.cancelRerun();
    if (reconcile.running) await reconcile.running;
    await setActive(false);
    await unregister();
    prefs().setPushToTalkRegistrationState('idle');
  };
}
