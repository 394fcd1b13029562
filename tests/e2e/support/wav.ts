// Sound files for Chromium's fake microphone (`--use-file-for-fake-audio-capture`), which plays
// them in a loop: 48 kHz mono 16-bit PCM.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

export const WAV_RATE = 48000;

/** Writes `seconds` of `sampleAt(i)` (full scale -1..1, clipped) to `file` and answers its path. */
export function writeWav(file: string, seconds: number, sampleAt: (index: number) => number): string {
  const samples = WAV_RATE * seconds;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write('RIFF', 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write('WAVEfmt ', 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(WAV_RATE, 24);
  wav.writeUInt32LE(WAV_RATE * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write('data', 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i += 1) {
    wav.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(sampleAt(i) * 32767))), 44 + i * 2);
  }
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, wav);
  return file;
}

/**
 * Seeded white noise at `noise` of full scale under a voice-like sound at `voice` (a buzz of 20
 * harmonics around 140 Hz with vibrato, swelling four times a second), which RNNoise keeps while
 * it removes the noise.
 */
export function noisyVoiceWav(file: string, seconds: number, voice: number, noise: number): string {
  let state = 12345;
  return writeWav(file, seconds, (i) => {
    state = (state * 1664525 + 1013904223) % 4294967296;
    const t = i / WAV_RATE;
    const pitch = 140 * t - (10 / (2 * Math.PI * 3)) * Math.cos(2 * Math.PI * 3 * t);
    let buzz = 0;
    for (let h = 1; h <= 20; h += 1) buzz += Math.sin(2 * Math.PI * h * pitch) / h;
    const swell = 0.5 + 0.5 * Math.sin(2 * Math.PI * 4 * t);
    return voice * buzz * swell + (state / 4294967296 - 0.5) * 2 * noise;
  });
}
