// The main thread's frame handler with the real RNNoise build from the installed package.
import { describe, expect, it, vi } from 'vitest';
import { createFrameHandler, FRAME_SIZE, type Denoiser } from './frames';
import { createDenoiser } from './rnnoise';

function energy(samples: Float32Array): number {
  let sum = 0;
  for (const v of samples) sum += v * v;
  return sum / samples.length;
}

/** Seeded white noise, so the test hears the same noise every run. */
function noise(seed: number) {
  let state = seed;
  return () => {
    state = (state * 1664525 + 1013904223) % 4294967296;
    return (state / 4294967296 - 0.5) * 0.2;
  };
}

function portSpy() {
  return { postMessage: vi.fn<(message: unknown, transfer: Transferable[]) => void>() };
}

describe('frame handler', () => {
  it('denoises white noise with RNNoise and answers each frame under its id, transferring the buffer', async () => {
    const denoiser = await createDenoiser();
    const port = portSpy();
    const handle = createFrameHandler(port, () => denoiser);
    const next = noise(7);
    let inEnergy = 0;
    let outEnergy = 0;
    for (let id = 0; id < 200; id += 1) {
      const frame = Float32Array.from({ length: FRAME_SIZE }, next);
      if (id >= 100) inEnergy += energy(frame);
      handle(new MessageEvent('message', { data: { type: 'process', id, buffer: frame } }));
      const [answer, transfer] = port.postMessage.mock.calls[id];
      const { type, id: answeredId, buffer } = answer as { type: string; id: number; buffer: Float32Array };
      expect([type, answeredId, buffer.length]).toEqual(['processed', id, FRAME_SIZE]);
      expect(transfer).toEqual([buffer.buffer]);
      if (id >= 100) outEnergy += energy(buffer);
    }
    // Stationary noise is what RNNoise removes: once it has settled, well under a tenth is left.
    expect(outEnergy).toBeLessThan(inEnergy / 10);
    denoiser.destroy();
  });

  it('feeds RNNoise the 16-bit scale, clamped, and brings the answer back into -1..1', () => {
    const seen: number[] = [];
    const denoiser: Denoiser = {
      processFrame(frame) {
        seen.push(frame[0], frame[1], frame[2]);
        frame[0] = 65536;
        frame[1] = -16384;
        return 0;
      },
      destroy() {},
    };
    const port = portSpy();
    const frame = new Float32Array(FRAME_SIZE);
    frame.set([0.5, -2, 1]);
    createFrameHandler(
      port,
      () => denoiser,
    )(new MessageEvent('message', { data: { type: 'process', id: 3, buffer: frame } }));
    expect(seen).toEqual([16384, -32768, 32767]);
    const { buffer } = port.postMessage.mock.calls[0][0] as { buffer: Float32Array };
    expect(Array.from(buffer.subarray(0, 3))).toEqual([1, -0.5, 32767 / 32768].map(Math.fround));
  });

  it('answers nothing without a state or for other messages, and passes a frame through when RNNoise fails', () => {
    const port = portSpy();
    const failing: Denoiser = {
      processFrame: () => {
        throw new Error('bad state');
      },
      destroy() {},
    };
    let state: Denoiser | null = null;
    const handle = createFrameHandler(port, () => state);
    const send = (data: unknown) => handle(new MessageEvent('message', { data }));
    send({ type: 'process', id: 1, buffer: new Float32Array(FRAME_SIZE) });
    state = failing;
    send({ type: 'toggle', enabled: true });
    send({ type: 'process', id: 'x', buffer: new Float32Array(FRAME_SIZE) });
    send({ type: 'process', id: 2, buffer: new Float32Array(10) });
    expect(port.postMessage).not.toHaveBeenCalled();

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    send({ type: 'process', id: 4, buffer: new Float32Array(FRAME_SIZE).fill(0.25) });
    const { id, buffer } = port.postMessage.mock.calls[0][0] as { id: number; buffer: Float32Array };
    expect(id).toBe(4);
    expect(buffer.every((v) => v === 0.25)).toBe(true);
    expect(warn.mock.calls[0][0]).toMatch(/^\[voice\]/);
  });
});
