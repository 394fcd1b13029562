// Start at login (the host starts hidden in the tray). Outside the host it is
// never enabled and cannot be changed.
import { invokeShell, isDesktopHost, NOT_IN_HOST } from './bridge';

export async function isAutostartEnabled(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  return (await invokeShell('autostart.isEnabled')) === true;
}

/** Rejects with the host's message when the login item cannot be written or removed. */
export async function setAutostartEnabled(enabled: boolean): Promise<void> {
  if (!isDesktopHost()) throw NOT_IN_HOST;
  await invokeShell(enabled ? 'autostart.enable' : 'autostart.disable');
}
