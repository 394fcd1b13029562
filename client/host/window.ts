// Window controls for the client's own title bar (the main window has no system
// decorations). Outside the host they do nothing and queries answer false. A
// failing control is logged and otherwise ignored: a title-bar button has no
// better place to report it.
import { invokeShell, isDesktopHost, listenHost } from './bridge';
import type { WindowResizedPayload } from './types';

type WindowControl = 'window.minimize' | 'window.toggleMaximize' | 'window.startDragging' | 'window.close';

async function control(name: WindowControl): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await invokeShell(name);
  } catch (reason) {
    console.warn(`[app] window control ${name} failed:`, reason);
  }
}

export const minimizeWindow = (): Promise<void> => control('window.minimize');
export const toggleMaximizeWindow = (): Promise<void> => control('window.toggleMaximize');
/** Call from the title bar's mousedown: the window follows the pointer until release. */
export const startWindowDragging = (): Promise<void> => control('window.startDragging');
/** The close request: the host hides the window and keeps running in the tray. */
export const closeWindow = (): Promise<void> => control('window.close');

export async function isWindowMaximized(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    return (await invokeShell('window.isMaximized')) === true;
  } catch (reason) {
    console.warn('[app] window query isMaximized failed:', reason);
    return false;
  }
}

/** Runs the handler on every resize and maximize/restore of the main window. */
export function onWindowResized(handler: (payload: WindowResizedPayload) => void): Promise<() => void> {
  return listenHost('window://resized', handler);
}

/** Runs the handler whenever the main window gains (true) or loses (false) the focus. */
export function onWindowFocusChanged(handler: (focused: boolean) => void): Promise<() => void> {
  return listenHost('window://focus-changed', handler);
}
