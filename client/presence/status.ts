// Presence statuses: what the signed-in user is shown as, how other users' statuses are shown,
// and the choices of the status menu.
import type { PresencePreference, PresenceStatus } from '../api/types';
import type { ConnectionStatus } from '../stores/connectionStore';

export type { PresencePreference, PresenceStatus };

/** The statuses a view can draw (the user sees their own `invisible` as itself). */
export type ShownStatus = 'online' | 'idle' | 'dnd' | 'invisible' | 'offline';

/** How another user's status is drawn: they never show as `invisible`, which others must not learn. */
export type OtherStatus = 'online' | 'idle' | 'dnd' | 'offline';

/** The dictionary key of a status's label. */
export function statusLabelKey(status: ShownStatus): string {
  return `presence.${status}`;
}

/** Another user's status as received: `online`, `idle` and `dnd` stay, anything else is `offline`. */
export function normalizeStatus(status: unknown): OtherStatus {
  return status === 'online' || status === 'idle' || status === 'dnd' ? status : 'offline';
}

/**
 * The status the signed-in user sees for themselves: while the hub is connected or connecting,
 * the preference, or without one `idle` when idle and `online` otherwise; `offline` otherwise.
 */
export function effectiveStatus(
  hubStatus: ConnectionStatus,
  preference: PresencePreference | null,
  isIdle: boolean,
): ShownStatus {
  if (hubStatus !== 'connected' && hubStatus !== 'connecting') return 'offline';
  if (preference !== null) return preference;
  return isIdle ? 'idle' : 'online';
}

/**
 * A custom status as one line, emoji first ("🎧 Focusing"), or null when none is set or the person
 * shows as offline (others see no custom status of someone offline).
 */
export function customStatusLine(
  status: ShownStatus,
  emoji: string | null | undefined,
  text: string | null | undefined,
): string | null {
  if (status === 'offline') return null;
  const line = [emoji?.trim(), text?.trim()].filter(Boolean).join(' ');
  return line === '' ? null : line;
}

/** What others see of a status the user holds: `invisible` is `offline` to them. */
export function visibleToOthers(status: ShownStatus | PresencePreference): PresenceStatus {
  return status === 'invisible' ? 'offline' : status;
}

export interface PresenceChoice {
  /** None means automatic. */
  preference: PresencePreference | null;
  labelKey: string;
  descriptionKey: string | null;
  /** The dot drawn beside it. */
  dot: ShownStatus | 'automatic';
}

/** The status menu's entries, in order. */
export const PRESENCE_CHOICES: readonly PresenceChoice[] = [
  {
    preference: null,
    labelKey: 'presence.automatic',
    descriptionKey: 'presence.automatic.description',
    dot: 'automatic',
  },
  { preference: 'online', labelKey: 'presence.online', descriptionKey: null, dot: 'online' },
  { preference: 'idle', labelKey: 'presence.idle', descriptionKey: null, dot: 'idle' },
  { preference: 'dnd', labelKey: 'presence.dnd', descriptionKey: null, dot: 'dnd' },
  {
    preference: 'invisible',
    labelKey: 'presence.invisible',
    descriptionKey: 'presence.invisible.description',
    dot: 'invisible',
  },
];

/** The delays the auto-away setting offers, in minutes (0 is off). */
export const AUTO_IDLE_CHOICES: readonly number[] = [0, 5, 10, 20, 30, 60];
