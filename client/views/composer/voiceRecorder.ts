// Recording a voice message. The microphone is released on every way the recording ends: stop,
// cancel, the time limit, a failure of the recorder, and the composer going away (unmount or a
// channel change call `cancel`).

export const VOICE_MESSAGE_MAX_MS = 60_000;
export const VOICE_CHUNK_MS = 250;
const FORMATS = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4'] as const;

export type RecorderFailure = 'unsupported' | 'permission';

export interface RecorderEnvironment {
  isTypeSupported(type: string): boolean;
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  createRecorder(stream: MediaStream, mimeType: string): MediaRecorder;
  now(): number;
}

export function browserRecorderEnvironment(): RecorderEnvironment {
  return {
    isTypeSupported: (type) => typeof MediaRecorder !== 'undefined' && MediaRecorder.isTypeSupported(type),
    getUserMedia: (constraints) => {
      if (!navigator.mediaDevices?.getUserMedia) return Promise.reject(new Error('no media devices'));
      return navigator.mediaDevices.getUserMedia(constraints);
    },
    createRecorder: (stream, mimeType) => new MediaRecorder(stream, { mimeType }),
    now: () => Date.now(),
  };
}

/** The first recording format the platform supports, or null. */
export function pickRecordingFormat(isTypeSupported: (type: string) => boolean): string | null {
  return FORMATS.find((type) => isTypeSupported(type)) ?? null;
}

/** "voice-<ms>.webm" for the webm formats, else ".m4a". */
export function voiceFileName(mimeType: string, now: number): string {
  return `voice-${now}.${mimeType.startsWith('audio/webm') ? 'webm' : 'm4a'}`;
}

export interface RecorderCallbacks {
  /** Elapsed milliseconds, about every 250 ms while recording. */
  onTick?(elapsedMs: number): void;
  /** The finished recording (not called for a cancelled or empty one). */
  onFile(file: File): void;
  /** Recording ended for whatever reason; the microphone is already released. */
  onEnd?(): void;
}

export class VoiceRecorder {
  private stream: MediaStream | null = null;
  private recorder: MediaRecorder | null = null;
  private chunks: Blob[] = [];
  private mimeType = '';
  private startedAt = 0;
  private ticker: ReturnType<typeof setInterval> | null = null;
  private limit: ReturnType<typeof setTimeout> | null = null;
  private keep = false;
  private disposed = false;
  private active = false;

  constructor(
    private readonly callbacks: RecorderCallbacks,
    private readonly env: RecorderEnvironment = browserRecorderEnvironment(),
  ) {}

  get recording(): boolean {
    return this.active;
  }

  /** Opens the microphone and starts recording; answers a failure instead of throwing. */
  async start(): Promise<RecorderFailure | null> {
    if (this.active) return null;
    const mimeType = pickRecordingFormat((type) => this.env.isTypeSupported(type));
    if (!mimeType) return 'unsupported';
    let stream: MediaStream;
    try {
      stream = await this.env.getUserMedia({
        audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      });
    } catch {
      return 'permission';
    }
    // The view went away while the permission prompt was open.
    if (this.disposed) {
      stopTracks(stream);
      return null;
    }
    let recorder: MediaRecorder;
    try {
      recorder = this.env.createRecorder(stream, mimeType);
    } catch {
      stopTracks(stream);
      return 'unsupported';
    }
    this.stream = stream;
    this.recorder = recorder;
    this.mimeType = mimeType;
    this.chunks = [];
    this.keep = false;
    this.active = true;
    recorder.ondataavailable = (event: BlobEvent) => {
      if (event.data && event.data.size > 0) this.chunks.push(event.data);
    };
    recorder.onstop = () => this.finish();
    recorder.onerror = () => {
      this.keep = false;
      this.finish();
    };
    this.startedAt = this.env.now();
    try {
      recorder.start(VOICE_CHUNK_MS);
    } catch {
      this.keep = false;
      this.finish();
      return 'unsupported';
    }
    this.ticker = setInterval(() => this.callbacks.onTick?.(this.env.now() - this.startedAt), VOICE_CHUNK_MS);
    this.limit = setTimeout(() => this.stop(), VOICE_MESSAGE_MAX_MS);
    this.callbacks.onTick?.(0);
    return null;
  }

  /** Ends the recording and attaches it. */
  stop(): void {
    this.end(true);
  }

  /** Ends the recording and discards it. */
  cancel(): void {
    this.end(false);
  }

  /** For the view going away: discards any recording and ignores a start still waiting. */
  dispose(): void {
    this.disposed = true;
    this.end(false);
  }

  private end(keep: boolean): void {
    if (!this.active) return;
    this.keep = keep;
    this.clearTimers();
    const recorder = this.recorder;
    let stopping = false;
    if (recorder && recorder.state !== 'inactive') {
      try {
        recorder.stop();
        stopping = true;
      } catch {
        // finish below without the recorder's last chunk
      }
    }
    // The microphone goes at once, whatever the recorder does next.
    if (this.stream) stopTracks(this.stream);
    this.stream = null;
    if (!stopping) this.finish();
  }

  private finish(): void {
    if (!this.active) return;
    this.active = false;
    this.clearTimers();
    if (this.stream) stopTracks(this.stream);
    this.stream = null;
    this.recorder = null;
    const chunks = this.chunks;
    this.chunks = [];
    if (this.keep && !this.disposed && chunks.length > 0) {
      const type = this.mimeType.split(';')[0]!;
      const blob = new Blob(chunks, { type });
      if (blob.size > 0)
        this.callbacks.onFile(new File([blob], voiceFileName(this.mimeType, this.env.now()), { type }));
    }
    this.callbacks.onEnd?.();
  }

  private clearTimers(): void {
    if (this.ticker !== null) clearInterval(this.ticker);
    if (this.limit !== null) clearTimeout(this.limit);
    this.ticker = null;
    this.limit = null;
  }
}

function stopTracks(stream: MediaStream): void {
  for (const track of stream.getTracks()) {
    try {
      track.stop();
    } catch {
      // a track that cannot stop is already gone
    }
  }
}
