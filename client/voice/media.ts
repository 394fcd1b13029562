// The media room as the voice domain sees it: a small set of interfaces over the media client
// (livekit-client). Only `livekitAdapter.ts` imports the library; everything else talks to these
// interfaces, so the controller, the microphone pipeline and remote audio run in unit tests
// against a scripted room. Tracks and publications of the library satisfy these shapes as they
// are; rooms and participants are wrapped so that every listener returns its own disposer.

export type MediaSource = 'microphone' | 'camera' | 'screen_share' | 'screen_share_audio' | 'unknown';
export type MediaKind = 'audio' | 'video';
export type MediaQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

/** A remote or local track of the room. */
export interface MediaTrack {
  readonly kind: MediaKind | string;
  readonly source: MediaSource | string;
  /** The underlying browser track. */
  readonly mediaStreamTrack: MediaStreamTrack;
  /** The stream the track plays in (remote tracks once subscribed). */
  readonly mediaStream?: MediaStream;
  /** Attaches the track to the element (a new element when none is given) and returns it. */
  attach(element?: HTMLMediaElement): HTMLMediaElement;
  /** Detaches from one element, or from every element when none is given. */
  detach(element?: HTMLMediaElement): HTMLMediaElement | HTMLMediaElement[];
}

/** A remote audio track: its own playback volume (mixed through Web Audio, so above 1 amplifies). */
export interface RemoteAudioMediaTrack extends MediaTrack {
  setVolume(volume: number): void;
}

/** A local audio track (captured, or wrapping a processed track) that can be published. */
export interface LocalAudioMediaTrack extends MediaTrack {
  /** Swaps the media source under a published track; `userProvidedTrack` keeps the library from stopping it. */
  replaceTrack(track: MediaStreamTrack, userProvidedTrack?: boolean): Promise<unknown>;
  stop(): void;
}

export interface MediaPublication {
  readonly trackSid: string;
  readonly kind: MediaKind | string;
  readonly source: MediaSource | string;
  readonly isMuted: boolean;
  readonly track?: MediaTrack | undefined;
}

/** Participant events: each `on` returns the disposer of that one listener. */
export interface ParticipantEventMap {
  isSpeakingChanged: (speaking: boolean) => void;
  trackMuted: (publication: MediaPublication) => void;
  trackUnmuted: (publication: MediaPublication) => void;
}

export interface MediaParticipant {
  readonly identity: string;
  readonly name: string | undefined;
  readonly isLocal: boolean;
  readonly isSpeaking: boolean;
  readonly isMicrophoneEnabled: boolean;
  readonly connectionQuality: MediaQuality | string;
  /** Every publication of the participant. */
  publications(): MediaPublication[];
  /** Its audio publications (microphone and screen-share audio). */
  audioPublications(): MediaPublication[];
  /** Its publication of one source (screen share, its sound, camera), if any. */
  publication(source: MediaSource): MediaPublication | undefined;
  on<E extends keyof ParticipantEventMap>(event: E, handler: ParticipantEventMap[E]): () => void;
}

export interface RemoteMediaParticipant extends MediaParticipant {
  readonly isLocal: false;
  /** Playback volume of one source of the participant (0..2 with Web Audio mixing). */
  setVolume(volume: number, source: 'microphone' | 'screen_share_audio'): void;
}

export interface PublishAudioOptions {
  name: string;
  source: 'microphone';
  dtx: boolean;
}

export interface LocalMediaParticipant extends MediaParticipant {
  readonly isLocal: true;
  /** Publishes a local audio track (or a browser track, which the library wraps); answers the published local track. */
  publishAudioTrack(
    track: LocalAudioMediaTrack | MediaStreamTrack,
    options: PublishAudioOptions,
  ): Promise<LocalAudioMediaTrack>;
  /** Unpublishes the track; `stop` also stops it. */
  unpublishTrack(track: LocalAudioMediaTrack, stop: boolean): Promise<void>;
  /** Enables or disables the published microphone (mutes its publication). */
  setMicrophoneEnabled(enabled: boolean): Promise<void>;
  /** Whether the participant's screen share is on. */
  readonly isScreenShareEnabled: boolean;
  /** Starts the screen share (the platform's source picker) or stops it. */
  setScreenShareEnabled(
    enabled: boolean,
    capture?: ScreenShareCaptureOptions,
    publish?: ScreenSharePublishOptions,
  ): Promise<void>;
  /** Turns the camera on or off with the media client's default capture options. */
  setCameraEnabled(enabled: boolean): Promise<void>;
}

/** Display capture options of a screen share. */
export interface ScreenShareCaptureOptions {
  audio: boolean;
  systemAudio: 'include' | 'exclude';
  resolution: { width: number; height: number; frameRate: number };
  contentHint: 'motion' | 'detail' | 'text';
  surfaceSwitching: 'include' | 'exclude';
  selfBrowserSurface: 'include' | 'exclude';
  video: true;
}

/** Publish options of a screen share: its encoding limits. */
export interface ScreenSharePublishOptions {
  screenShareEncoding: { maxBitrate: number; maxFramerate: number };
}

/** Room events: each `on` returns the disposer of that one listener. */
export interface RoomEventMap {
  participantConnected: (participant: RemoteMediaParticipant) => void;
  participantDisconnected: (participant: RemoteMediaParticipant) => void;
  activeSpeakersChanged: (speakers: MediaParticipant[]) => void;
  trackMuted: (publication: MediaPublication, participant: MediaParticipant) => void;
  trackUnmuted: (publication: MediaPublication, participant: MediaParticipant) => void;
  localTrackPublished: (publication: MediaPublication, participant: LocalMediaParticipant) => void;
  localTrackUnpublished: (publication: MediaPublication, participant: LocalMediaParticipant) => void;
  trackPublished: (publication: MediaPublication, participant: RemoteMediaParticipant) => void;
  trackUnpublished: (publication: MediaPublication, participant: RemoteMediaParticipant) => void;
  trackSubscribed: (track: MediaTrack, publication: MediaPublication, participant: RemoteMediaParticipant) => void;
  trackUnsubscribed: (track: MediaTrack, publication: MediaPublication, participant: RemoteMediaParticipant) => void;
  connectionQualityChanged: (quality: MediaQuality | string, participant: MediaParticipant) => void;
  /** What a participant may publish changed (a server mute given or lifted during the call). */
  participantPermissionsChanged: (previous: unknown, participant: MediaParticipant) => void;
  disconnected: (reason?: unknown) => void;
}

export interface MediaRoom {
  readonly localParticipant: LocalMediaParticipant;
  remoteParticipants(): RemoteMediaParticipant[];
  remoteParticipant(identity: string): RemoteMediaParticipant | undefined;
  /** Connects with the grant's address and token; remote tracks are subscribed automatically. */
  connect(url: string, token: string): Promise<void>;
  disconnect(): Promise<void>;
  on<E extends keyof RoomEventMap>(event: E, handler: RoomEventMap[E]): () => void;
  /** Switches the room's device of a kind (remote audio output: `audiooutput`). */
  switchActiveDevice(kind: 'audiooutput' | 'audioinput', deviceId: string): Promise<boolean>;
}

/** Capture options for the microphone. */
export interface AudioCaptureOptions {
  deviceId?: string | { exact: string } | { ideal: string };
  autoGainControl: boolean;
  echoCancellation: boolean;
  noiseSuppression: boolean;
  voiceIsolation: boolean;
  sampleRate: number;
  channelCount: number;
}

/** The media client: rooms and local tracks. */
export interface MediaEngine {
  /** A room with dynacast on and remote audio mixed through the Web Audio graph. */
  createRoom(): MediaRoom;
  createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalAudioMediaTrack>;
}

// ---- the engine in use -----------------------------------------------------------------------

let engine: MediaEngine | Promise<MediaEngine> | null = null;

/** Installs the engine (tests install a scripted one; null goes back to the media client). */
export function setMediaEngine(next: MediaEngine | null): void {
  engine = next;
}

/** The engine in use; the media client's adapter is loaded on first use, in its own chunk. */
export function mediaEngine(): Promise<MediaEngine> {
  if (!engine) {
    const loading = import('./livekitAdapter').then((module) => module.livekitEngine);
    loading.catch(() => {
      if (engine === loading) engine = null;
    });
    engine = loading;
  }
  return Promise.resolve(engine);
}
