// The media client behind the voice domain's interfaces (`media.ts`): the only module that
// imports livekit-client. Rooms and participants are wrapped once each (so a participant keeps
// one identity across events) and every listener comes back with its own disposer; tracks and
// publications of the library already have the shapes the interfaces describe.
import {
  createLocalAudioTrack,
  LocalAudioTrack,
  LocalParticipant,
  ParticipantEvent,
  RemoteAudioTrack,
  RemoteParticipant,
  Room,
  RoomEvent,
  setLogLevel,
  Track,
  type Participant,
  type TrackPublication,
} from 'livekit-client';
import type {
  AudioCaptureOptions,
  LocalAudioMediaTrack,
  LocalMediaParticipant,
  MediaEngine,
  MediaParticipant,
  MediaPublication,
  MediaRoom,
  MediaSource,
  MediaTrack,
  ParticipantEventMap,
  RemoteAudioMediaTrack,
  RemoteMediaParticipant,
  RoomEventMap,
  ScreenShareCaptureOptions,
  ScreenSharePublishOptions,
} from './media';

// The library's connection chatter stays out of the console; its warnings and errors remain.
setLogLevel('warn');

// The library's own objects satisfy the track and publication shapes; the compiler checks it here.
const libraryShapes = {
  track: (value: RemoteAudioTrack): RemoteAudioMediaTrack => value,
  localTrack: (value: LocalAudioTrack): LocalAudioMediaTrack => value,
  publication: (value: TrackPublication): MediaPublication => value,
  anyTrack: (value: Track): MediaTrack => value,
};
void libraryShapes;

/** The library's event names the adapter forwards (a test checks each one still exists). */
export const ROOM_EVENTS: { [K in keyof RoomEventMap]: RoomEvent } = {
  participantConnected: RoomEvent.ParticipantConnected,
  participantDisconnected: RoomEvent.ParticipantDisconnected,
  activeSpeakersChanged: RoomEvent.ActiveSpeakersChanged,
  trackMuted: RoomEvent.TrackMuted,
  trackUnmuted: RoomEvent.TrackUnmuted,
  localTrackPublished: RoomEvent.LocalTrackPublished,
  localTrackUnpublished: RoomEvent.LocalTrackUnpublished,
  trackPublished: RoomEvent.TrackPublished,
  trackUnpublished: RoomEvent.TrackUnpublished,
  trackSubscribed: RoomEvent.TrackSubscribed,
  trackUnsubscribed: RoomEvent.TrackUnsubscribed,
  connectionQualityChanged: RoomEvent.ConnectionQualityChanged,
  participantPermissionsChanged: RoomEvent.ParticipantPermissionsChanged,
  disconnected: RoomEvent.Disconnected,
};

export const PARTICIPANT_EVENTS: { [K in keyof ParticipantEventMap]: ParticipantEvent } = {
  isSpeakingChanged: ParticipantEvent.IsSpeakingChanged,
  trackMuted: ParticipantEvent.TrackMuted,
  trackUnmuted: ParticipantEvent.TrackUnmuted,
};

type Listener = (...args: never[]) => void;
interface Emitter {
  on(event: string, listener: Listener): unknown;
  off(event: string, listener: Listener): unknown;
}

function listen(target: Emitter, event: string, listener: Listener): () => void {
  target.on(event, listener);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    target.off(event, listener);
  };
}

const wrappers = new WeakMap<Participant, MediaParticipant>();

function publicationsOf(map: Map<string, TrackPublication>): MediaPublication[] {
  return [...map.values()];
}

abstract class ParticipantWrapper<P extends Participant> {
  constructor(protected readonly inner: P) {}
  get identity(): string {
    return this.inner.identity;
  }
  get name(): string | undefined {
    return this.inner.name || undefined;
  }
  get isSpeaking(): boolean {
    return this.inner.isSpeaking;
  }
  get isMicrophoneEnabled(): boolean {
    return this.inner.isMicrophoneEnabled;
  }
  get connectionQuality(): string {
    return this.inner.connectionQuality;
  }
  publications(): MediaPublication[] {
    return publicationsOf(this.inner.trackPublications);
  }
  audioPublications(): MediaPublication[] {
    return publicationsOf(this.inner.audioTrackPublications);
  }
  publication(source: MediaSource): MediaPublication | undefined {
    return this.inner.getTrackPublication(source as Track.Source);
  }
  on<E extends keyof ParticipantEventMap>(event: E, handler: ParticipantEventMap[E]): () => void {
    return listen(this.inner as unknown as Emitter, PARTICIPANT_EVENTS[event], handler as Listener);
  }
}

class RemoteWrapper extends ParticipantWrapper<RemoteParticipant> implements RemoteMediaParticipant {
  readonly isLocal = false as const;
  setVolume(volume: number, source: 'microphone' | 'screen_share_audio'): void {
    this.inner.setVolume(volume, source === 'microphone' ? Track.Source.Microphone : Track.Source.ScreenShareAudio);
  }
}

class LocalWrapper extends ParticipantWrapper<LocalParticipant> implements LocalMediaParticipant {
  readonly isLocal = true as const;
  async publishAudioTrack(
    track: LocalAudioMediaTrack | MediaStreamTrack,
    options: { name: string; dtx: boolean },
  ): Promise<LocalAudioMediaTrack> {
    const publication = await this.inner.publishTrack(track as LocalAudioTrack | MediaStreamTrack, {
      name: options.name,
      source: Track.Source.Microphone,
      dtx: options.dtx,
    });
    const published = publication.track;
    if (!(published instanceof LocalAudioTrack))
      throw new Error('[voice] the published microphone has no local audio track');
    return published;
  }
  async unpublishTrack(track: LocalAudioMediaTrack, stop: boolean): Promise<void> {
    await this.inner.unpublishTrack(track as LocalAudioTrack, stop);
  }
  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    // Only the published track is muted or unmuted: the library must never capture on its own.
    const publication = this.inner.getTrackPublication(Track.Source.Microphone);
    const track = publication?.track;
    if (!(track instanceof LocalAudioTrack)) return;
    if (enabled) await track.unmute();
    else await track.mute();
  }
  get isScreenShareEnabled(): boolean {
    return this.inner.isScreenShareEnabled;
  }
  async setScreenShareEnabled(
    enabled: boolean,
    capture?: ScreenShareCaptureOptions,
    publish?: ScreenSharePublishOptions,
  ): Promise<void> {
    await this.inner.setScreenShareEnabled(enabled, capture, publish);
  }
  async setCameraEnabled(enabled: boolean): Promise<void> {
    await this.inner.setCameraEnabled(enabled);
  }
}

function wrap(participant: RemoteParticipant): RemoteMediaParticipant;
function wrap(participant: LocalParticipant): LocalMediaParticipant;
function wrap(participant: Participant): MediaParticipant;
function wrap(participant: Participant): MediaParticipant {
  let wrapper = wrappers.get(participant);
  if (!wrapper) {
    wrapper =
      participant instanceof LocalParticipant
        ? new LocalWrapper(participant)
        : new RemoteWrapper(participant as RemoteParticipant);
    wrappers.set(participant, wrapper);
  }
  return wrapper;
}

/**
 * Reconnection after a lost media connection: quick retries for about ten seconds, then the room
 * reports the disconnect and the session resets (the user can join again at once).
 */
const RECONNECT_DELAYS_MS = [0, 300, 1000, 2000, 3000, 4000];
const RECONNECT_POLICY = {
  nextRetryDelayInMs: (context: { retryCount: number }) => RECONNECT_DELAYS_MS[context.retryCount] ?? null,
};

class RoomWrapper implements MediaRoom {
  // Remote audio is mixed by the remote-audio module itself (one output element follows the output
  // device); the library's own Web Audio mixing would play every voice twice.
  private readonly inner = new Room({
    dynacast: true,
    webAudioMix: false,
    adaptiveStream: false,
    reconnectPolicy: RECONNECT_POLICY,
  });

  get localParticipant(): LocalMediaParticipant {
    return wrap(this.inner.localParticipant);
  }
  remoteParticipants(): RemoteMediaParticipant[] {
    return [...this.inner.remoteParticipants.values()].map((p) => wrap(p));
  }
  remoteParticipant(identity: string): RemoteMediaParticipant | undefined {
    const participant = this.inner.remoteParticipants.get(identity);
    return participant ? wrap(participant) : undefined;
  }
  async connect(url: string, token: string): Promise<void> {
    await this.inner.connect(url, token, { autoSubscribe: true });
  }
  async disconnect(): Promise<void> {
    await this.inner.disconnect();
  }
  async switchActiveDevice(kind: 'audiooutput' | 'audioinput', deviceId: string): Promise<boolean> {
    return this.inner.switchActiveDevice(kind, deviceId);
  }
  on<E extends keyof RoomEventMap>(event: E, handler: RoomEventMap[E]): () => void {
    const forward = (...args: unknown[]) => {
      // Participants reach the controller wrapped; everything else passes as the library sends it.
      const mapped = args.map((arg) =>
        arg instanceof LocalParticipant || arg instanceof RemoteParticipant ? wrap(arg) : arg,
      );
      if (event === 'activeSpeakersChanged') mapped[0] = (args[0] as Participant[]).map((p) => wrap(p));
      (handler as (...values: unknown[]) => void)(...mapped);
    };
    return listen(this.inner as unknown as Emitter, ROOM_EVENTS[event], forward as Listener);
  }
}

export const livekitEngine: MediaEngine = {
  createRoom: () => new RoomWrapper(),
  createLocalAudioTrack: async (options: AudioCaptureOptions) =>
    createLocalAudioTrack(options as Parameters<typeof createLocalAudioTrack>[0]),
};
