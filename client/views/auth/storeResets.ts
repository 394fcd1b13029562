// Registers the reset of every store of the signed-in user with sign-out, which runs them in its
// fixed order. Stores that arrive later register themselves the same way.
import { registerSignOutReset } from '../../stores/authStore';
import { useAnnouncementStore } from '../../stores/announcementStore';
import { useConnectionStore } from '../../stores/connectionStore';
import { useMessageStore } from '../../stores/messageStore';
import { useReadStateStore } from '../../stores/readStateStore';
import { useServerStore } from '../../stores/serverStore';
import { useVoiceStore } from '../../stores/voiceStore';

let registered = false;

export function registerSignedInStoreResets(): void {
  if (registered) return;
  registered = true;
  registerSignOutReset('message', () => useMessageStore.getState().reset());
  registerSignOutReset('connection', () => useConnectionStore.getState().reset());
  registerSignOutReset('announcement', () => useAnnouncementStore.getState().reset());
  registerSignOutReset('server', () => useServerStore.getState().reset());
  registerSignOutReset('readState', () => useReadStateStore.getState().reset());
  registerSignOutReset('voice', () => useVoiceStore.getState().resetAll());
}
