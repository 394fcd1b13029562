// The operations the session controller orders from the microphone pipeline, the speaking
// monitors and remote audio. Those modules install themselves here (`installVoiceParts`), which
// keeps the controller free of import cycles with them and lets unit tests replace one part.
import type { LocalAudioMediaTrack, MediaRoom, RemoteMediaParticipant } from './media';

export interface MicrophoneParts {
  /** Captures the microphone (two attempts) and answers the captured track. */
  acquireMicrophone(): Promise<LocalAudioMediaTrack>;
  /** Chooses the processed or raw track and publishes it, or swaps it into the existing publication. */
  publishMicrophone(room: MediaRoom): Promise<void>;
  /** Rebuilds the published track when the noise-suppression choice changed (single-flight). */
  refreshMicrophonePipeline(): Promise<void>;
  /** Acquires and publishes as needed; answers whether a published track exists. */
  ensureMicrophonePublished(room: MediaRoom): Promise<boolean>;
  /** Unpublishes and stops every microphone track and clears the pipeline members. */
  teardownMicrophone(room: MediaRoom | null): Promise<void>;
  /** Closes the processing graph. */
  teardownProcessingGraph(): void;
  /** Starts the local speaking monitor on the captured track (replacing a running one). */
  startLocalSpeakingMonitor(track: LocalAudioMediaTrack): void;
  stopLocalSpeakingMonitor(): void;
}

export interface RemoteAudioParts {
  attachMicrophoneAudio(participant: RemoteMediaParticipant): void;
  attachScreenShareAudio(participant: RemoteMediaParticipant): void;
  detachMicrophoneAudio(participant: RemoteMediaParticipant): void;
  detachScreenShareAudio(participant: RemoteMediaParticipant): void;
  /** Stops and removes every remote element and monitor (with a room: detaches its tracks first). */
  detachAllRemoteAudio(room: MediaRoom | null): void;
  applyRemoteVolume(userId: string): void;
  applyAllRemoteVolumes(): void;
  /** Routes the room's audio to `outputDeviceId` after connecting (failures become a toast). */
  applyOutputDevice(room: MediaRoom): Promise<void>;
}

export interface GameParts {
  /** Leaves the voice-channel game (not awaited by the caller; never fails). */
  leaveChannelGame(): void;
}

export type VoiceParts = MicrophoneParts & RemoteAudioParts & GameParts;

const missing: VoiceParts = {
  acquireMicrophone: () => Promise.reject(new Error('[voice] the microphone pipeline is not installed')),
  publishMicrophone: () => Promise.reject(new Error('[voice] the microphone pipeline is not installed')),
  refreshMicrophonePipeline: () => Promise.resolve(),
  ensureMicrophonePublished: () => Promise.resolve(false),
  teardownMicrophone: () => Promise.resolve(),
  teardownProcessingGraph: () => undefined,
  startLocalSpeakingMonitor: () => undefined,
  stopLocalSpeakingMonitor: () => undefined,
  attachMicrophoneAudio: () => console.warn('[voice] remote audio is not installed'),
  attachScreenShareAudio: () => undefined,
  detachMicrophoneAudio: () => undefined,
  detachScreenShareAudio: () => undefined,
  detachAllRemoteAudio: () => undefined,
  applyRemoteVolume: () => undefined,
  applyAllRemoteVolumes: () => undefined,
  applyOutputDevice: () => Promise.resolve(),
  leaveChannelGame: () => undefined,
};

/** The parts in use (read through this object so that installs take effect everywhere). */
export const voiceParts: VoiceParts = { ...missing };

/** Installs some or all parts (the pipeline and remote audio modules call it when loaded). */
export function installVoiceParts(parts: Partial<VoiceParts>): void {
  Object.assign(voiceParts, parts);
}

/** Back to the uninstalled parts (tests). */
export function uninstallVoiceParts(): void {
  Object.assign(voiceParts, missing);
}
