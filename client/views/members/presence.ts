import { useConnectionStore } from '../../stores/connectionStore';
import { usePresenceStore } from '../../stores/presenceStore';

// How other people's presence is shown: online, idle and do-not-disturb stay, anything else
// (invisible included, which others must not learn) shows as offline.
export type ShownPresence = 'online' | 'idle' | 'dnd' | 'offline';

export function presenceDot(status: string | null | undefined): ShownPresence {
  return status === 'online' || status === 'idle' || status === 'dnd' ? status : 'offline';
}

/**
 * The status the signed-in user sees for themselves: the chosen status (or, when automatic, idle
 * or online) while the hub is connected or connecting, offline otherwise. Invisible stays
 * invisible here, because the user should see that they are hidden.
 */
export function ownShownStatus(
  hubStatus: string,
  preference: 'online' | 'idle' | 'dnd' | 'invisible' | null,
  isIdle: boolean,
): ShownPresence | 'invisible' {
  if (hubStatus !== 'connected' && hubStatus !== 'connecting') return 'offline';
  return preference ?? (isIdle ? 'idle' : 'online');
}

/** The signed-in user's own shown status, following the hub and the presence store. */
export function useOwnShownStatus(): ShownPresence | 'invisible' {
  const hubStatus = useConnectionStore((state) => state.status);
  const preference = usePresenceStore((state) => state.preference);
  const isIdle = usePresenceStore((state) => state.isIdle);
  return ownShownStatus(hubStatus, preference, isIdle);
}
