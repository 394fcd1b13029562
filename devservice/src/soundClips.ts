// The demo workspace's soundboard clips: short sounds made here as 16-bit mono WAV files at
// 48 kHz, so a fresh service has clips to play without any file in the repository.
const RATE = 48000;

export interface ClipRecipe {
  name: string;
  /** Notes in order: frequency in Hz and length in seconds. */
  notes: [number, number][];
}

export const DEMO_CLIPS: ClipRecipe[] = [
  // One steady note long enough to be measured where it plays.
  { name: 'Chime', notes: [[660, 1.6]] },
  {
    name: 'Fanfare',
    notes: [
      [523, 0.18],
      [659, 0.18],
      [784, 0.18],
      [1047, 0.5],
    ],
  },
  {
    name: 'Boop',
    notes: [
      [330, 0.12],
      [247, 0.2],
    ],
  },
];

/** A WAV file of the recipe: each note a sine with short fades, at 40% of full scale. */
export function clipWav(recipe: ClipRecipe): { bytes: Buffer; durationMs: number } {
  const samples: number[] = [];
  for (const [hz, seconds] of recipe.notes) {
    const count = Math.round(seconds * RATE);
    const fade = Math.min(Math.round(0.01 * RATE), Math.floor(count / 2));
    for (let i = 0; i < count; i++) {
      const envelope = Math.min(1, i / fade, (count - 1 - i) / fade);
      samples.push(0.4 * envelope * Math.sin((2 * Math.PI * hz * i) / RATE));
    }
  }
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, v)) * 32767), i * 2));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVE', 8, 'ascii');
  header.write('fmt ', 12, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(RATE, 24);
  header.writeUInt32LE(RATE * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return { bytes: Buffer.concat([header, data]), durationMs: Math.round((samples.length / RATE) * 1000) };
}
