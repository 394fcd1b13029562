// The voice domain's entry: installs the session controller where the shell, the chat hub
// handlers and sign-out reach it, registers the voice hub events, starts the pending-leave
// flushing and loads the cues. Imported once at start.
import { setHubVoiceHooks } from '../realtime/events';
import { setStageSpeakingRightsSync } from '../realtime/threadEvents';
import { setSignOutVoiceLeave } from '../stores/authStore';
import { setShellVoiceControls } from '../views/shell/voiceControls';
import {
  followPreferences,
  joinConversationVoice,
  joinVoiceChannel,
  leaveVoiceChannel,
  syncServerVoiceMuteState,
  syncStageSpeakingRights,
} from './controller';
import { preloadCues } from './cues';
import { startPendingLeaveFlushing } from './pendingLeaves';
import { readResumeRecord } from './sessionRecords';
import './microphone';
import './remoteAudio';
import './voiceEvents';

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
  preloadCues();
}

installVoice();
