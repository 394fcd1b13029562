// A scripted media engine for voice tests: rooms whose connection, participants and events the
// test drives, and local tracks that only record what happened to them.
import type {
  AudioCaptureOptions,
  LocalAudioMediaTrack,
  LocalMediaParticipant,
  MediaEngine,
  MediaParticipant,
  MediaPublication,
  MediaRoom,
  ParticipantEventMap,
  RemoteMediaParticipant,
  RoomEventMap,
  ScreenShareCaptureOptions,
  ScreenSharePublishOptions,
} from '../voice/media';

type Handlers = Map<string, Set<(...args: never[]) => void>>;

function emitter() {
  const handlers: Handlers = new Map();
  return {
    handlers,
    on(event: string, handler: (...args: never[]) => void): () => void {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)?.delete(handler);
    },
    emit(event: string, ...args: unknown[]): void {
      for (const handler of [...(handlers.get(event) ?? [])]) (handler as (...values: unknown[]) => void)(...args);
    },
    count(): number {
      let total = 0;
      for (const set of handlers.values()) total += set.size;
      return total;
    },
  };
}

export class ScriptedTrack implements LocalAudioMediaTrack {
  kind = 'audio';
  source = 'microphone';
  stopped = false;
  readonly mediaStreamTrack = {
    kind: 'audio',
    enabled: true,
    readyState: 'live',
    stop() {},
  } as unknown as MediaStreamTrack;
  attach(element?: HTMLMediaElement): HTMLMediaElement {
    return element ?? ({} as HTMLMediaElement);
  }
  detach(): HTMLMediaElement[] {
    return [];
  }
  async replaceTrack(): Promise<unknown> {
    return this;
  }
  stop(): void {
    this.stopped = true;
  }
}

export class ScriptedParticipant implements MediaParticipant {
  readonly events = emitter();
  isSpeaking = false;
  isMicrophoneEnabled = true;
  connectionQuality = 'unknown';
  audio: MediaPublication[] = [];
  constructor(
    readonly identity: string,
    readonly name: string | undefined,
    readonly isLocal: boolean,
  ) {}
  publications(): MediaPublication[] {
    return this.audio;
  }
  audioPublications(): MediaPublication[] {
    return this.audio;
  }
  /** Video and screen-share publications by source. */
  readonly bySource = new Map<string, MediaPublication>();
  publication(source: string): MediaPublication | undefined {
    return this.bySource.get(source) ?? this.audio.find((publication) => publication.source === source);
  }
  on<E extends keyof ParticipantEventMap>(event: E, handler: ParticipantEventMap[E]): () => void {
    return this.events.on(event, handler as (...args: never[]) => void);
  }
}

export class ScriptedRemote extends ScriptedParticipant implements RemoteMediaParticipant {
  declare readonly isLocal: false;
  constructor(identity: string, name?: string) {
    super(identity, name, false);
  }
  setVolume(): void {}
}

export class ScriptedLocal extends ScriptedParticipant implements LocalMediaParticipant {
  declare readonly isLocal: true;
  /** Every enable or disable the controller asked for, in order. */
  readonly microphoneCalls: boolean[] = [];
  published: LocalAudioMediaTrack | null = null;
  constructor(identity: string) {
    super(identity, identity, true);
  }
  async publishAudioTrack(track: LocalAudioMediaTrack | MediaStreamTrack): Promise<LocalAudioMediaTrack> {
    this.published = track instanceof ScriptedTrack ? track : new ScriptedTrack();
    return this.published;
  }
  async unpublishTrack(track: LocalAudioMediaTrack, stop: boolean): Promise<void> {
    if (stop) track.stop();
    this.published = null;
  }
  async setMicrophoneEnabled(enabled: boolean): Promise<void> {
    this.microphoneCalls.push(enabled);
    this.isMicrophoneEnabled = enabled;
  }
  isScreenShareEnabled = false;
  /** Every screen-share call with its options, in order. */
  readonly screenShareCalls: {
    enabled: boolean;
    capture?: ScreenShareCaptureOptions;
    publish?: ScreenSharePublishOptions;
  }[] = [];
  /** Set to make the next screen-share start fail. */
  screenShareFailure: Error | null = null;
  async setScreenShareEnabled(
    enabled: boolean,
    capture?: ScreenShareCaptureOptions,
    publish?: ScreenSharePublishOptions,
  ): Promise<void> {
    this.screenShareCalls.push({ enabled, capture, publish });
    if (enabled && this.screenShareFailure) throw this.screenShareFailure;
    this.isScreenShareEnabled = enabled;
    if (enabled) this.bySource.set('screen_share', scriptedVideo('screen_share'));
    else this.bySource.delete('screen_share');
  }
  readonly cameraCalls: boolean[] = [];
  cameraGate: Promise<void> | null = null;
  async setCameraEnabled(enabled: boolean): Promise<void> {
    this.cameraCalls.push(enabled);
    if (this.cameraGate) await this.cameraGate;
    if (enabled) this.bySource.set('camera', scriptedVideo('camera'));
    else this.bySource.delete('camera');
  }
}

/** A video publication with a track whose settings name the shared surface. */
export function scriptedVideo(source: string, displaySurface?: string): MediaPublication {
  const mediaStreamTrack = {
    kind: 'video',
    getSettings: () => (displaySurface ? { displaySurface } : {}),
  } as unknown as MediaStreamTrack;
  const track = {
    kind: 'video',
    source,
    mediaStreamTrack,
    attach: (element?: HTMLMediaElement) => element ?? ({} as HTMLMediaElement),
    detach: () => [],
  };
  return { trackSid: `TR_${source}`, kind: 'video', source, isMuted: false, track };
}

export class ScriptedRoom implements MediaRoom {
  readonly events = emitter();
  readonly remotes = new Map<string, ScriptedRemote>();
  connectedWith: { url: string; token: string } | null = null;
  disconnected = false;
  /** Set to make `connect` fail, or to a promise that `connect` waits for. */
  connectFailure: Error | null = null;
  connectGate: Promise<void> | null = null;
  constructor(readonly localParticipant: ScriptedLocal) {}
  remoteParticipants(): RemoteMediaParticipant[] {
    return [...this.remotes.values()];
  }
  remoteParticipant(identity: string): RemoteMediaParticipant | undefined {
    return this.remotes.get(identity);
  }
  async connect(url: string, token: string): Promise<void> {
    if (this.connectGate) await this.connectGate;
    if (this.connectFailure) {
      // As the media library does: a failed connect reports a disconnect before it rejects.
      this.events.emit('disconnected');
      throw this.connectFailure;
    }
    this.connectedWith = { url, token };
  }
  async disconnect(): Promise<void> {
    this.disconnected = true;
  }
  on<E extends keyof RoomEventMap>(event: E, handler: RoomEventMap[E]): () => void {
    return this.events.on(event, handler as (...args: never[]) => void);
  }
  async switchActiveDevice(): Promise<boolean> {
    return true;
  }
  /** A remote participant arrives (emits the event). */
  join(remote: ScriptedRemote): void {
    this.remotes.set(remote.identity, remote);
    this.events.emit('participantConnected', remote);
  }
  leave(identity: string): void {
    const remote = this.remotes.get(identity);
    this.remotes.delete(identity);
    if (remote) this.events.emit('participantDisconnected', remote);
  }
  /** The media server goes away. */
  lose(): void {
    this.events.emit('disconnected');
  }
}

/** An engine that hands out scripted rooms (the latest in `rooms`) and scripted captures. */
export class ScriptedEngine implements MediaEngine {
  readonly rooms: ScriptedRoom[] = [];
  readonly captures: AudioCaptureOptions[] = [];
  prepare: ((room: ScriptedRoom) => void) | null = null;
  constructor(private readonly localIdentity: string) {}
  createRoom(): MediaRoom {
    const room = new ScriptedRoom(new ScriptedLocal(this.localIdentity));
    this.prepare?.(room);
    this.rooms.push(room);
    return room;
  }
  async createLocalAudioTrack(options: AudioCaptureOptions): Promise<LocalAudioMediaTrack> {
    this.captures.push(options);
    return new ScriptedTrack();
  }
  get room(): ScriptedRoom {
    return this.rooms[this.rooms.length - 1];
  }
}
