// The start-up update flow: inside the host, before the sign-in page or the workspace shows,
// ask for a newer release and, when there is one, download and install it at once (the
// application restarts). A failed check lets the user in; a failed installation shows the
// error phase with Retry and Skip. Outside the host nothing happens.
import { checkForAppUpdate, installAppUpdate, isDesktopHost, listenUpdaterProgress } from '../host';
import {
  checkingState,
  failedState,
  IDLE_UPDATE_STATE,
  startupUpdateState,
  updateFoundState,
  useStartupUpdateStore,
} from '../stores/startupUpdateStore';

/** How long the check may take before the application opens without it. */
export const STARTUP_UPDATE_SAFETY_MS = 20_000;

let stopCurrent: (() => void) | null = null;

/**
 * Starts the flow (ending one that runs) and answers its teardown. The flow ends on its own once
 * it is idle again, so a later installation from the settings does not bring this screen back.
 */
export function startStartupUpdateFlow(): () => void {
  stopCurrent?.();
  const store = useStartupUpdateStore.getState();
  if (!isDesktopHost()) {
    if (startupUpdateState().phase !== 'idle') store.replace(IDLE_UPDATE_STATE);
    stopCurrent = null;
    return () => {};
  }

  let current = true;
  let found = false;
  let unlisten: (() => void) | null = null;
  const stop = () => {
    if (!current) return;
    current = false;
    clearTimeout(safety);
    unlisten?.();
    unlisten = null;
    if (stopCurrent === stop) stopCurrent = null;
  };
  const goIdle = () => {
    stop();
    useStartupUpdateStore.getState().replace(IDLE_UPDATE_STATE);
  };

  const safety = setTimeout(() => {
    if (!current || found) return;
    console.warn('[app] startup updater check exceeded safety timeout, skipping');
    goIdle();
  }, STARTUP_UPDATE_SAFETY_MS);

  void listenUpdaterProgress((event) => {
    if (current) useStartupUpdateStore.getState().applyProgress(event);
  }).then(
    (off) => {
      if (current) unlisten = off;
      else off();
    },
    () => {},
  );

  store.replace(checkingState());
  checkForAppUpdate().then(
    (info) => {
      if (!current) return;
      if (!info) return goIdle();
      found = true;
      useStartupUpdateStore.getState().replace(updateFoundState(info));
      // A successful installation restarts the application and never settles.
      installAppUpdate().catch((failure: unknown) => {
        if (current) useStartupUpdateStore.getState().replace(failedState(startupUpdateState(), failure));
      });
    },
    () => {
      if (current && !found) goIdle();
    },
  );

  stopCurrent = stop;
  return stop;
}

/** Retry from the error phase: the whole flow again. */
export function retryStartupUpdate(): void {
  startStartupUpdateFlow();
}

/** Skip: straight into the application; the flow ends. */
export function skipStartupUpdate(): void {
  stopCurrent?.();
  useStartupUpdateStore.getState().replace(IDLE_UPDATE_STATE);
}
