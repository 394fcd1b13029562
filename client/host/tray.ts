// The client's side of the tray menu: it tells the host whether a user is signed
// in and which presence is set, and receives the menu's choices. Outside the host
// both do nothing.
import { invokeHost, isDesktopHost, listenHost } from './bridge';
import type { TrayActionPayload, TrayPresence } from './types';

const TRAY_PRESENCES: readonly TrayPresence[] = ['online', 'idle', 'dnd', 'offline'];

/** The client's presence preference as a tray value: "invisible" is "offline", none is "online". */
export function toTrayPresence(preference: string | null | undefined): string {
  if (preference === null || preference === undefined) return 'online';
  return preference === 'invisible' ? 'offline' : preference;
}

/** Syncs the tray menu; a failure is logged and has no other effect. */
export async function syncTrayMenu(isAuthenticated: boolean, preference: string | null | undefined): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await invokeHost('sync_tray_menu_state', { isAuthenticated, presencePreference: toTrayPresence(preference) });
  } catch (reason) {
    console.warn('[app] tray menu sync failed', reason);
  }
}

function isTrayAction(value: unknown): value is TrayActionPayload {
  if (typeof value !== 'object' || value === null) return false;
  const { kind, presence } = value as { kind?: unknown; presence?: unknown };
  if (kind === 'logout') return true;
  return kind === 'setPresence' && TRAY_PRESENCES.includes(presence as TrayPresence);
}

/** Subscribes to the tray menu's choices; payloads of any other shape are ignored. */
export function listenTrayActions(handler: (action: TrayActionPayload) => void): Promise<() => void> {
  return listenHost('corvane://tray-action', (payload: unknown) => {
    if (isTrayAction(payload)) handler(payload.kind === 'logout' ? { kind: 'logout', presence: null } : payload);
  });
}
