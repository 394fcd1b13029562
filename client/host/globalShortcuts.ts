// System-wide shortcuts (push-to-talk). The host reports one "Pressed" and one
// "Released" per physical press of a registered shortcut.
import { invokeShell, isDesktopHost, listenHost, NOT_IN_HOST } from './bridge';
import type { GlobalShortcutEventPayload } from './types';

type ShortcutHandler = (event: GlobalShortcutEventPayload) => void;

const handlers = new Map<string, ShortcutHandler>();
let unlistenEvents: Promise<() => void> | null = null;

function ensureListening(): Promise<() => void> {
  unlistenEvents ??= listenHost('global-shortcut://event', (event) => {
    handlers.get(event.shortcut)?.(event);
  }).catch((reason: unknown) => {
    unlistenEvents = null;
    throw reason;
  });
  return unlistenEvents;
}

/**
 * Registers a shortcut with the host; `handler` receives its events. Rejects with the host's
 * message when the shortcut is unsupported or another program holds it.
 */
export async function registerGlobalShortcut(shortcut: string, handler: ShortcutHandler): Promise<void> {
  if (!isDesktopHost()) throw NOT_IN_HOST;
  await ensureListening();
  handlers.set(shortcut, handler);
  try {
    await invokeShell('globalShortcut.register', { shortcuts: [shortcut] });
  } catch (reason) {
    if (handlers.get(shortcut) === handler) handlers.delete(shortcut);
    throw reason;
  }
}

export async function unregisterGlobalShortcut(shortcut: string): Promise<void> {
  handlers.delete(shortcut);
  if (!isDesktopHost()) return;
  await invokeShell('globalShortcut.unregister', { shortcuts: [shortcut] });
}

export async function isGlobalShortcutRegistered(shortcut: string): Promise<boolean> {
  if (!isDesktopHost()) return false;
  return (await invokeShell('globalShortcut.isRegistered', { shortcut })) === true;
}
