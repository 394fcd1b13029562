// Rules of the live voice session that the controller, the microphone pipeline and remote audio
// all read: the server of a channel, whether the user is server-muted there, the desired state of
// the microphone, and how the user's own record is shown muted.
import { useAuthStore } from '../stores/authStore';
import { usePreferencesStore } from '../stores/preferencesStore';
import { useServerStore } from '../stores/serverStore';
import { useVoiceStore } from '../stores/voiceStore';
import { controllerState } from './controllerState';

/** The server whose channel list holds the channel, or null. */
export function serverOfChannel(channelId: string | null): string | null {
  if (channelId === null) return null;
  for (const [serverId, channels] of Object.entries(useServerStore.getState().channels)) {
    if (channels?.some((channel) => channel.id === channelId)) return serverId;
  }
  return null;
}

/** The server of the live channel (null in a conversation or without a session). */
export function liveServerId(): string | null {
  const voice = useVoiceStore.getState();
  return voice.activeScope === 'channel' ? serverOfChannel(voice.activeChannelId) : null;
}

/** True when the live room is a channel of a server whose member record mutes the user. */
export function isSelfServerMuted(): boolean {
  const voice = useVoiceStore.getState();
  if (voice.activeScope !== 'channel') return false;
  const me = useAuthStore.getState().user?.id;
  const serverId = serverOfChannel(voice.activeChannelId);
  if (!me || !serverId) return false;
  return useServerStore.getState().members[serverId]?.find((member) => member.userId === me)?.isMuted === true;
}

/** Whether the microphone is off for a reason other than a released push-to-talk key. */
function mutedForReason(): boolean {
  return useVoiceStore.getState().isDeafened || controllerState.manualMutePreference || isSelfServerMuted();
}

/** The desired state of the microphone: on, or off (deafened, muted, server-muted, key up). */
export function desiredMicrophoneEnabled(): boolean {
  if (mutedForReason()) return false;
  if (usePreferencesStore.getState().voiceActivationMode === 'push-to-talk') return controllerState.pushToTalkPressed;
  return true;
}

/** Push-to-talk with the key up and no other reason: the microphone stays captured but disabled. */
export function microphoneStaysWarm(): boolean {
  return usePreferencesStore.getState().voiceActivationMode === 'push-to-talk' && !mutedForReason();
}

/** The user's own id (the local participant's identity), or null. */
export function ownUserId(): string | null {
  return useAuthStore.getState().user?.id ?? null;
}

/** Shows the user muted: the session flag and the own record muted and not speaking. */
export function showLocalMuted(): void {
  const voice = useVoiceStore.getState();
  voice.setMuted(true);
  const me = ownUserId();
  if (me) voice.updateParticipant(me, { isMuted: true, isSpeaking: false });
}
