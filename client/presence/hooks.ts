// React hooks of presence: the user's own shown status, and the inactivity watch the signed-in
// workspace runs (restarted whenever the auto-away delay changes).
import { useEffect } from 'react';
import { useConnectionStore } from '../stores/connectionStore';
import { usePresenceStore } from '../stores/presenceStore';
import { startInactivityWatch } from './inactivity';
import { reportActivity } from './operations';
import { customStatusLine, effectiveStatus, type ShownStatus } from './status';

/** The status the signed-in user sees for themselves, following the hub and the presence store. */
export function useOwnShownStatus(): ShownStatus {
  const hubStatus = useConnectionStore((state) => state.status);
  const preference = usePresenceStore((state) => state.preference);
  const isIdle = usePresenceStore((state) => state.isIdle);
  return effectiveStatus(hubStatus, preference, isIdle);
}

/** The signed-in user's own custom status line as others see it (null when none or offline). */
export function useOwnCustomStatusLine(): string | null {
  const status = useOwnShownStatus();
  const emoji = usePresenceStore((state) => state.customStatusEmoji);
  const text = usePresenceStore((state) => state.customStatusText);
  return customStatusLine(status, emoji, text);
}

/** Runs the inactivity watch while mounted, with the store's auto-away delay. */
export function useInactivityWatch(): void {
  const minutes = usePresenceStore((state) => state.autoIdleMinutes);
  useEffect(() => {
    // Turning auto-away off ends an away spell it started.
    if (minutes <= 0 && usePresenceStore.getState().isIdle) reportActivity(false);
    return startInactivityWatch({ minutes, onChange: reportActivity });
  }, [minutes]);
}
