// Small stand-ins for the platform's microphone and media recorder in the composer's tests.
import type { RecorderEnvironment } from './voiceRecorder';

/** A microphone stream whose tracks count their stop() calls. */
export function fakeMicrophone() {
  const stops = { count: 0 };
  const track = { kind: 'audio', stop: () => void stops.count++ };
  const stream = { getTracks: () => [track], getAudioTracks: () => [track] } as unknown as MediaStream;
  return { stream, stops };
}

/** A media recorder that emits one chunk on stop (or none when `empty`). */
export class FakeRecorder {
  state: 'inactive' | 'recording' = 'inactive';
  ondataavailable: ((event: BlobEvent) => void) | null = null;
  onstop: (() => void) | null = null;
  onerror: (() => void) | null = null;
  timeslice = 0;
  constructor(
    readonly mimeType: string,
    private readonly empty = false,
  ) {}
  start(timeslice: number) {
    this.state = 'recording';
    this.timeslice = timeslice;
  }
  stop() {
    this.state = 'inactive';
    queueMicrotask(() => {
      this.ondataavailable?.({
        data: new Blob(this.empty ? [] : ['voice-bytes'], { type: this.mimeType }),
      } as BlobEvent);
      this.onstop?.();
    });
  }
}

export function fakeEnvironment(
  options: { supported?: string[]; refuse?: boolean; empty?: boolean; delayMedia?: Promise<void> } = {},
) {
  const mic = fakeMicrophone();
  const recorders: FakeRecorder[] = [];
  const constraints: MediaStreamConstraints[] = [];
  const env: RecorderEnvironment = {
    isTypeSupported: (type) => (options.supported ?? ['audio/webm;codecs=opus']).includes(type),
    getUserMedia: async (c) => {
      constraints.push(c);
      if (options.delayMedia) await options.delayMedia;
      if (options.refuse) throw new DOMException('denied', 'NotAllowedError');
      return mic.stream;
    },
    createRecorder: (_stream, mimeType) => {
      const recorder = new FakeRecorder(mimeType, options.empty);
      recorders.push(recorder);
      return recorder as unknown as MediaRecorder;
    },
    now: () => Date.now(),
  };
  return { env, mic, recorders, constraints };
}
