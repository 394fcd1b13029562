// The voice domain's entry: installs the session controller where the shell, the chat hub
// handlers and sign-out reach it, registers the voice hub events, starts the pending-leave
// flushing. Imported once at start.
import { setHubVoiceHooks } from '../realtime/events';
import { setStageSpeakingRightsSync } from '../realtime/threadEvents';
import { setSignOutVoiceLeave, useAuthStore } from '../stores/authStore';
import { setShellVoiceControls } from '../views/shell/voiceControls';
import {
  followPreferences,
  joinConversationVoice,
  joinVoiceChannel,
  leaveVoiceChannel,
  syncServerVoiceMuteState,
  syncStageSpeakingRights,
} from './controller';
import { startPendingLeaveFlushing } from './pendingLeaves';
import { startPushToTalkService } from './pushToTalk';
import { readResumeRecord } from './sessionRecords';
import './microphone';
import './remoteAudio';
import './voiceEvents';
import './soundboardEvents';
import '../game/gameHub';

let installed = false;

export function installVoice(): void {
  if (installed) return;
  installed = true;
  setShellVoiceControls({
    joinVoiceChannel,
    joinConversationVoice,
    leaveVoiceChannel,
    readResumableSession() {
      const record = readResumeRecord();
      return record ? { kind: record.scope, id: record.roomId, serverId: record.serverId } : null;
    },
  });
  setHubVoiceHooks({ leaveVoiceChannel, syncServerVoiceMuteState });
  setStageSpeakingRightsSync(syncStageSpeakingRights);
  setSignOutVoiceLeave(() => leaveVoiceChannel());
  followPreferences();
  startPendingLeaveFlushing();
  followSignIn();
}

/** The push-to-talk service runs while a user is signed in. */
function followSignIn(): void {
  let stop: Promise<() => Promise<void>> | null = null;
  const apply = (signedIn: boolean) => {
    if (signedIn && !stop) {
      stop = startPushToTalkService();
    } else if (!signedIn && stop) {
      const stopping = stop;
      stop = null;
      void stopping
        .then((end) => end())
        .catch((error: unknown) => console.warn('[push-to-talk] stopping failed', error));
    }
  };
  apply(useAuthStore.getState().isAuthenticated);
  useAuthStore.subscribe((state, previous) => {
    if (state.isAuthenticated !== previous.isAuthenticated) apply(state.isAuthenticated);
  });
}

installVoice();
