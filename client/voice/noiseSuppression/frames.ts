// The main thread's half of noise suppression: every frame the worklet sends is scaled to the
// 16-bit range RNNoise works on, denoised in place and sent back under the same id.

/** Samples per frame: 10 ms at 48 kHz, the only length RNNoise accepts. */
export const FRAME_SIZE = 480;
/** Web Audio samples (-1..1) times this are RNNoise samples (-32768..32767). */
export const SAMPLE_SCALE = 32768;
/** The worklet module and the processor it registers. */
export const WORKLET_MODULE_URL = '/rnnoise-worklet.js';
export const WORKLET_PROCESSOR_NAME = 'rnnoise-processor';

/** One RNNoise denoise state. */
export interface Denoiser {
  /** Denoises 480 samples on the 16-bit scale in place; answers the voice probability. */
  processFrame(frame: Float32Array): number;
  destroy(): void;
}

export interface FramePort {
  postMessage(message: unknown, transfer: Transferable[]): void;
}

function clamp(value: number, min: number, max: number): number {
  return value < min ? min : value > max ? max : value;
}

/** Denoises one frame of Web Audio samples in place. */
export function denoiseFrame(denoiser: Denoiser, samples: Float32Array): void {
  for (let i = 0; i < samples.length; i += 1) samples[i] = clamp(samples[i] * SAMPLE_SCALE, -32768, 32767);
  denoiser.processFrame(samples);
  for (let i = 0; i < samples.length; i += 1) samples[i] = clamp(samples[i] / SAMPLE_SCALE, -1, 1);
}

function frameOf(buffer: unknown): Float32Array | null {
  if (buffer instanceof Float32Array) return buffer.length === FRAME_SIZE ? buffer : null;
  if (buffer instanceof ArrayBuffer && buffer.byteLength === FRAME_SIZE * 4) return new Float32Array(buffer);
  return null;
}

/**
 * The handler for the worklet port's messages. Frames are answered while `denoiser()` gives a
 * state; a frame RNNoise fails on goes back as it came, so the worklet's count of frames in
 * flight never drifts away from the truth.
 */
export function createFrameHandler(port: FramePort, denoiser: () => Denoiser | null): (event: MessageEvent) => void {
  let failureLogged = false;
  return (event) => {
    const message = event.data as { type?: unknown; id?: unknown; buffer?: unknown } | null;
    if (message === null || typeof message !== 'object' || message.type !== 'process' || typeof message.id !== 'number')
      return;
    const state = denoiser();
    if (state === null) return;
    const frame = frameOf(message.buffer);
    if (frame === null) return;
    const original = frame.slice();
    try {
      denoiseFrame(state, frame);
    } catch (error) {
      frame.set(original);
      if (!failureLogged) {
        failureLogged = true;
        console.warn('[voice] noise suppression failed on a frame, passing it through:', error);
      }
    }
    port.postMessage({ type: 'processed', id: message.id, buffer: frame }, [frame.buffer]);
  };
}
