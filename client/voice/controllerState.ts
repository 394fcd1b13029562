// The voice controller's own record: one for the life of the client application, outside the
// stores (views never observe it). The session controller, the microphone pipeline and remote
// audio share it; each owns the members of its own part.
import type { LocalAudioMediaTrack, MediaRoom } from './media';

export interface VoiceControllerState {
  // ---- session (controller)
  /** The live media-server room. */
  currentRoom: MediaRoom | null;
  /** Bumped by every join, leave and media-server loss: an await that finds it changed was superseded. */
  generation: number;
  /** The user's own mute toggle. */
  manualMutePreference: boolean;
  /** The push-to-talk shortcut is held. */
  pushToTalkPressed: boolean;
  /** The enabled state last applied to the published microphone; null: none since the last reset. */
  currentAppliedMicrophoneEnabled: boolean | null;
  /** Another pass of the microphone-state synchronisation is wanted. */
  pendingMicrophoneEnabledSync: boolean;
  /** The synchronisation under way. */
  microphoneEnabledSyncPromise: Promise<void> | null;

  // ---- microphone pipeline
  /** The captured microphone track (from the capture device). */
  currentLocalAudioTrack: LocalAudioMediaTrack | null;
  /** The local track object published to the room. */
  currentPublishedAudioTrack: LocalAudioMediaTrack | null;
  /** The processing graph's output track when that is what is published. */
  currentProcessedAudioTrack: MediaStreamTrack | null;
  /** The `noiseSuppressionEnabled` value the published track was built for. */
  currentPublishedNoiseSuppressionPreference: boolean | null;
  /** A rebuild of the published track is wanted. */
  pendingMicrophonePipelineRefresh: boolean;
  /** The rebuild under way. */
  microphonePipelineRefreshPromise: Promise<void> | null;
  /** Stops the local speaking monitor. */
  disposeSpeakingMonitor: (() => void) | null;

  // ---- remote audio
  /** User id to the element playing that participant's microphone audio. */
  remoteAudioElements: Map<string, HTMLMediaElement>;
  /** User id to the element playing that participant's screen-share audio. */
  remoteScreenShareAudioElements: Map<string, HTMLMediaElement>;
  /** User id to the stop function of that participant's speaking monitor. */
  remoteSpeakingMonitors: Map<string, () => void>;
}

export function initialControllerState(): VoiceControllerState {
  return {
    currentRoom: null,
    generation: 0,
    manualMutePreference: false,
    pushToTalkPressed: false,
    currentAppliedMicrophoneEnabled: null,
    pendingMicrophoneEnabledSync: false,
    microphoneEnabledSyncPromise: null,
    currentLocalAudioTrack: null,
    currentPublishedAudioTrack: null,
    currentProcessedAudioTrack: null,
    currentPublishedNoiseSuppressionPreference: null,
    pendingMicrophonePipelineRefresh: false,
    microphonePipelineRefreshPromise: null,
    disposeSpeakingMonitor: null,
    remoteAudioElements: new Map(),
    remoteScreenShareAudioElements: new Map(),
    remoteSpeakingMonitors: new Map(),
  };
}

/** The one controller record. */
export const controllerState: VoiceControllerState = initialControllerState();

/** Puts every member back to its initial value (tests; the maps are replaced, not cleared). */
export function resetControllerState(): void {
  Object.assign(controllerState, initialControllerState());
}

/** Reset input state: the microphone wishes of a session go back to their defaults. */
export function resetInputState(): void {
  controllerState.manualMutePreference = false;
  controllerState.pushToTalkPressed = false;
  controllerState.pendingMicrophoneEnabledSync = false;
  controllerState.currentAppliedMicrophoneEnabled = null;
}
