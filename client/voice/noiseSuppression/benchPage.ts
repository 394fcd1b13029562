// Loaded by tools/noise-bench.mjs into Chromium (never part of the bundle): runs white noise
// through the real processing graph (worklet, main-thread handler, RNNoise) and times the main
// thread's work for every 10 ms frame the worklet sends.
import { FRAME_SIZE } from './frames';
import { createProcessingGraph } from './graph';
import { createDenoiser } from './rnnoise';

export interface NoiseBenchFigures {
  frames: number;
  medianMs: number;
  p99Ms: number;
  worstMs: number;
  meanMs: number;
  /** RNNoise alone on the same thread, frame after frame without the worklet: its median per frame. */
  rnnoiseOnlyMedianMs: number;
  /** The clock's resolution in this page (cross-origin isolated pages get fine timers). */
  isolated: boolean;
}

function median(values: number[]): number {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? Number.NaN;
}

async function rnnoiseOnly(frames: number): Promise<number> {
  const denoiser = await createDenoiser();
  const frame = new Float32Array(FRAME_SIZE);
  const durations: number[] = [];
  for (let i = 0; i < frames; i += 1) {
    for (let k = 0; k < FRAME_SIZE; k += 1) frame[k] = (Math.random() - 0.5) * 6000;
    const start = performance.now();
    denoiser.processFrame(frame);
    durations.push(performance.now() - start);
  }
  denoiser.destroy();
  return median(durations);
}

/** Wraps every port message handler installed from now on with a timer. */
function timePortHandlers(durations: number[]): () => void {
  const descriptor = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage')!;
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    configurable: true,
    get() {
      return descriptor.get!.call(this);
    },
    set(handler: ((event: MessageEvent) => void) | null) {
      const timed =
        handler &&
        ((event: MessageEvent) => {
          const start = performance.now();
          handler.call(this, event);
          durations.push(performance.now() - start);
        });
      descriptor.set!.call(this, timed);
    },
  });
  return () => Object.defineProperty(MessagePort.prototype, 'onmessage', descriptor);
}

function noiseSource(context: AudioContext): MediaStream {
  const buffer = context.createBuffer(1, context.sampleRate * 2, context.sampleRate);
  const samples = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; i += 1) samples[i] = (Math.random() - 0.5) * 0.2;
  const source = context.createBufferSource();
  source.buffer = buffer;
  source.loop = true;
  const destination = context.createMediaStreamDestination();
  source.connect(destination);
  source.start();
  return destination.stream;
}

export async function runNoiseBench(seconds: number): Promise<NoiseBenchFigures> {
  const durations: number[] = [];
  const restore = timePortHandlers(durations);
  const input = new AudioContext({ sampleRate: 48000 });
  await input.resume();
  const graph = await createProcessingGraph(noiseSource(input), { noiseSuppression: true, gainFactor: 1 });
  restore();
  // The first frames pay for compiling and warming up; they are not the steady cost.
  await new Promise((resolve) => setTimeout(resolve, 500));
  durations.length = 0;
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const measured = durations.slice().sort((a, b) => a - b);
  graph.close();
  await input.close();
  const at = (q: number) => measured[Math.min(measured.length - 1, Math.floor(q * measured.length))] ?? Number.NaN;
  return {
    frames: measured.length,
    medianMs: at(0.5),
    p99Ms: at(0.99),
    worstMs: measured.at(-1) ?? Number.NaN,
    meanMs: measured.reduce((sum, value) => sum + value, 0) / measured.length,
    rnnoiseOnlyMedianMs: await rnnoiseOnly(500),
    isolated: globalThis.crossOriginIsolated === true,
  };
}
