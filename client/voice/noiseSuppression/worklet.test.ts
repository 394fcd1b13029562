// The noise-suppression worklet module itself (client/public/rnnoise-worklet.js), driven render
// quantum by render quantum with the main thread's answers delivered between quanta, as the audio
// rendering thread delivers port messages.
import { beforeAll, describe, expect, it } from 'vitest';

const QUANTUM = 128;
const FRAME = 480;

interface Message {
  type: string;
  id: number;
  buffer: Float32Array;
}

interface Processor {
  port: { onmessage: ((event: { data: unknown }) => void) | null; sent: Message[] };
  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
}

let Processor: new () => Processor;

beforeAll(async () => {
  const registered = new Map<string, new () => Processor>();
  Object.assign(globalThis, {
    AudioWorkletProcessor: class {
      port = {
        onmessage: null,
        sent: [] as Message[],
        postMessage(message: Message) {
          this.sent.push(message);
        },
      };
    },
    registerProcessor: (name: string, processor: new () => Processor) => registered.set(name, processor),
  });
  // @ts-expect-error plain worklet script without type declarations
  await import('../../public/rnnoise-worklet.js');
  Processor = registered.get('rnnoise-processor')!;
});

/** Input sample k is (k + 1) / 1e6: never zero, so played samples can be told from silence. */
const sample = (k: number) => (k + 1) / 1e6;

/**
 * Runs `quanta` render quanta. Before each one, `answer` sees the frames sent so far and returns
 * the ids to answer now (denoised means negated).
 */
function run(
  processor: Processor,
  quanta: number,
  answer: (sent: Message[], quantum: number) => number[],
): Float32Array {
  const out = new Float32Array(quanta * QUANTUM);
  const answered = new Set<number>();
  for (let q = 0; q < quanta; q += 1) {
    for (const id of answer(processor.port.sent, q)) {
      if (answered.has(id)) continue;
      answered.add(id);
      const sent = processor.port.sent.find((m) => m.id === id)!;
      const buffer = sent.buffer.map((v) => -v);
      processor.port.onmessage!({ data: { type: 'processed', id, buffer } });
    }
    const input = new Float32Array(QUANTUM).map((_, i) => sample(q * QUANTUM + i));
    const output = new Float32Array(QUANTUM);
    expect(processor.process([[input]], [[output]])).toBe(true);
    out.set(output, q * QUANTUM);
  }
  return out;
}

/** The output without its silent samples, as input sample numbers: negative when denoised. */
function played(out: Float32Array): number[] {
  return Array.from(out)
    .filter((v) => v !== 0)
    .map((v) => Math.round(v * 1e6) * 1);
}

const ascending = (count: number, sign: 1 | -1) => Array.from({ length: count }, (_, k) => sign * (k + 1));

describe('rnnoise worklet', () => {
  it('plays answered frames whole and in frame order, whatever order the answers come in', () => {
    const cases: Array<[string, (sent: Message[]) => number[]]> = [
      ['at once', (sent) => sent.map((m) => m.id)],
      // answers for each pair of frames come back swapped
      [
        'swapped',
        (sent) =>
          sent
            .map((m) => m.id)
            .filter((id) => id % 2 === 1)
            .flatMap((id) => [id, id - 1]),
      ],
    ];
    for (const [name, answer] of cases) {
      const processor = new Processor();
      const out = run(processor, 60, answer);
      const samples = played(out);
      // Every played sample is denoised, none is lost, doubled or moved.
      expect(samples, name).toEqual(ascending(samples.length, -1));
      expect(samples.length, name).toBeGreaterThanOrEqual(FRAME * 12);
      expect(
        processor.port.sent.every((m) => m.type === 'process' && m.buffer.length === FRAME),
        name,
      ).toBe(true);
    }
  });

  it('plays unprocessed copies when the main thread stalls, stops sending beyond six, drops late answers', () => {
    const processor = new Processor();
    const stalled = run(processor, 30, () => []);
    // Silence until two further frames were captured, then the raw frames in order.
    expect(Array.from(stalled.subarray(0, 3 * FRAME)).every((v) => v === 0)).toBe(true);
    expect(played(stalled)).toEqual(ascending(played(stalled).length, 1));
    expect(processor.port.sent.map((m) => m.id)).toEqual([0, 1, 2, 3, 4, 5]);

    // A late answer (its slot has played) is dropped; it only frees one place, so the next frame goes out.
    processor.port.onmessage!({ data: { type: 'processed', id: 0, buffer: new Float32Array(FRAME).fill(0.5) } });
    const after = run(processor, 8, () => []);
    expect(after.includes(0.5)).toBe(false);
    expect(processor.port.sent).toHaveLength(7);
  });

  it('passes frames through unsent while processing is switched off', () => {
    const processor = new Processor();
    processor.port.onmessage!({ data: { type: 'toggle', enabled: false } });
    const out = run(processor, 20, () => []);
    expect(processor.port.sent).toHaveLength(0);
    // One frame of delay, then the input as it came.
    expect(Array.from(out.subarray(0, FRAME)).every((v) => v === 0)).toBe(true);
    expect(Array.from(out.subarray(FRAME, 20 * QUANTUM))).toEqual(
      Array.from({ length: 20 * QUANTUM - FRAME }, (_, k) => Math.fround(sample(k))),
    );
  });

  it('keeps the unprocessed copy for answers of the wrong size or for frames never sent', () => {
    const processor = new Processor();
    const out = run(processor, 30, (sent) => {
      for (const m of sent)
        processor.port.onmessage!({ data: { type: 'processed', id: m.id, buffer: new Float32Array(100) } });
      processor.port.onmessage!({ data: { type: 'processed', id: 1000, buffer: new Float32Array(FRAME) } });
      return [];
    });
    const samples = played(out);
    expect(samples.length).toBeGreaterThan(FRAME * 4);
    expect(samples).toEqual(ascending(samples.length, 1));
  });
});
