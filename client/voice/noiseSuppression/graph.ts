// The microphone's processing graph: the captured track through a gain stage and, when noise
// suppression is on, the RNNoise worklet, into a media-stream destination whose track is the one
// to publish (or to measure, in the microphone test).
import { startAudioContext } from './audioContexts';
import { createFrameHandler, WORKLET_MODULE_URL, WORKLET_PROCESSOR_NAME, type Denoiser } from './frames';
import { createDenoiser } from './rnnoise';

/** Gain changes approach their target with this time constant (seconds), so they never click. */
export const GAIN_TIME_CONSTANT = 0.05;

/** The input gain in percent as a factor: a finite value / 100 clamped to 0..2, otherwise 1. */
export function gainFactor(inputGain: unknown): number {
  if (typeof inputGain !== 'number' || !Number.isFinite(inputGain)) return 1;
  return Math.min(2, Math.max(0, inputGain / 100));
}

export interface ProcessingGraph {
  /** The processed stream; its audio track is what gets published. */
  readonly output: MediaStream;
  readonly noiseSuppression: boolean;
  /** The graph's context and its last node, for a meter that listens to the processed signal. */
  readonly context: AudioContext;
  readonly outputNode: AudioNode;
  /** Moves the gain stage towards `factor`. */
  setGain(factor: number): void;
  /** Destroys the RNNoise state, closes the port and the context; safe to call twice. */
  close(): void;
}

export interface ProcessingGraphOptions {
  noiseSuppression: boolean;
  gainFactor: number;
}

function quietly(step: () => unknown): void {
  try {
    const result = step();
    if (result instanceof Promise) result.catch(() => {});
  } catch {
    // teardown goes on with the next step
  }
}

/**
 * Builds a graph on `input`. Rejects when any step fails, with everything built so far closed.
 * The context is resumed once built: a suspended context would publish silence.
 */
export async function createProcessingGraph(
  input: MediaStream,
  options: ProcessingGraphOptions,
): Promise<ProcessingGraph> {
  let context: AudioContext | null = null;
  let source: MediaStreamAudioSourceNode | null = null;
  let gain: GainNode | null = null;
  let worklet: AudioWorkletNode | null = null;
  let destination: MediaStreamAudioDestinationNode | null = null;
  let denoiser: Denoiser | null = null;
  let closed = false;

  const close = () => {
    if (closed) return;
    closed = true;
    const state = denoiser;
    denoiser = null;
    if (state) quietly(() => state.destroy());
    if (worklet) {
      const port = worklet.port;
      quietly(() => {
        port.onmessage = null;
      });
      quietly(() => port.close());
    }
    for (const node of [source, gain, worklet, destination]) if (node) quietly(() => node.disconnect());
    if (context) {
      const ctx = context;
      quietly(() => ctx.close());
    }
  };

  try {
    context = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
    source = context.createMediaStreamSource(input);
    gain = context.createGain();
    gain.gain.value = options.gainFactor;
    destination = context.createMediaStreamDestination();
    source.connect(gain);
    let last: AudioNode = gain;
    if (options.noiseSuppression) {
      denoiser = await createDenoiser();
      if (closed) throw new Error('processing graph closed while it was being built');
      await context.audioWorklet.addModule(WORKLET_MODULE_URL);
      if (closed) throw new Error('processing graph closed while it was being built');
      worklet = new AudioWorkletNode(context, WORKLET_PROCESSOR_NAME, {
        numberOfInputs: 1,
        numberOfOutputs: 1,
        outputChannelCount: [1],
      });
      const port = worklet.port;
      port.onmessage = createFrameHandler(port, () => denoiser);
      gain.connect(worklet);
      port.postMessage({ type: 'toggle', enabled: true });
      last = worklet;
    }
    last.connect(destination);
    const ctx = context;
    startAudioContext(ctx, 'microphone processing');
    const stage = gain;
    return {
      output: destination.stream,
      noiseSuppression: options.noiseSuppression,
      context: ctx,
      outputNode: last,
      setGain(factor) {
        if (closed) return;
        quietly(() => stage.gain.setTargetAtTime(factor, ctx.currentTime, GAIN_TIME_CONSTANT));
      },
      close,
    };
  } catch (error) {
    close();
    throw error;
  }
}
