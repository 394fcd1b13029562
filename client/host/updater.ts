// The host's updater: check for a newer release, install it (the application
// restarts and the call never settles), and the download progress events.
// Outside the host, check and install fail at once and progress never arrives.
import { matchHostText } from '../i18n/hostTexts';
import { invokeHost, isDesktopHost, listenHost } from './bridge';
import type { AppUpdateInfo, AppUpdateProgressPayload } from './types';

/** The rejection outside the desktop host (a host-style plain message). */
export const UPDATER_NOT_IN_HOST = 'Updater yalnızca masaüstü uygulamasında çalışır.';

/** Whether a rejection is the host's word that its update endpoint or public key cannot be used. */
export function isUpdaterConfigInvalid(failure: unknown): boolean {
  return matchHostText(failure, ['update.configInvalid']) !== null;
}

export async function checkForAppUpdate(): Promise<AppUpdateInfo | null> {
  if (!isDesktopHost()) throw UPDATER_NOT_IN_HOST;
  return invokeHost('check_for_app_update');
}

export async function installAppUpdate(): Promise<null> {
  if (!isDesktopHost()) throw UPDATER_NOT_IN_HOST;
  return invokeHost('install_app_update');
}

export function listenUpdaterProgress(handler: (payload: AppUpdateProgressPayload) => void): Promise<() => void> {
  return listenHost('corvane://updater-progress', handler);
}
