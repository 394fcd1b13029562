// Presence: the user's chosen status, custom status and auto-away, how statuses are shown, the
// hub's presence events and the tray menu. Importing this module wires it into the chat hub
// (pushes after each connection, the own member status while reconnecting or closed) and starts
// the tray bridge.
import { setHubPresenceHooks } from '../realtime/chatHub';
import '../realtime/presenceEvents';
import { readStoredPreference } from '../stores/presenceStore';
import { pushPreferredStatus, setOwnMemberStatus, setPresenceStatus } from './operations';
import { visibleToOthers } from './status';
import { setTrayPresenceSetter, startTrayBridge } from './trayBridge';

export {
  applyOwnPresence,
  changeAutoIdleMinutes,
  CUSTOM_STATUS_EMOJI_MAX,
  CUSTOM_STATUS_TEXT_MAX,
  describeCustomStatusError,
  loadPresence,
  pushPreferredStatus,
  removeCustomStatus,
  reportActivity,
  saveCustomStatus,
  setOwnMemberStatus,
  setPresenceStatus,
  type CustomStatusInput,
} from './operations';
export {
  AUTO_IDLE_CHOICES,
  effectiveStatus,
  normalizeStatus,
  PRESENCE_CHOICES,
  statusLabelKey,
  visibleToOthers,
  type PresenceChoice,
  type ShownStatus,
} from './status';
export { customStatusExpiresAt, EXPIRY_CHOICES, type CustomStatusExpiry } from './expiry';
export { INACTIVITY_CHECK_INTERVAL_MS, startInactivityWatch } from './inactivity';
export { useInactivityWatch, useOwnShownStatus } from './hooks';
export { handleTrayAction, startTrayBridge } from './trayBridge';

setHubPresenceHooks({
  pushPreferredStatus,
  setOwnMemberStatus,
  // While reconnecting the user still counts as present with their preference (others never
  // learn of `invisible`).
  connectingStatus: () => visibleToOthers(readStoredPreference() ?? 'online'),
});

setTrayPresenceSetter(setPresenceStatus);
startTrayBridge();
