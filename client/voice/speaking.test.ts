import { describe, expect, it } from 'vitest';
import { speakingStep } from './speaking';

describe('speaking detection', () => {
  it('turns off 180 ms after the level last exceeded 0.018, and never on while muted', () => {
    // [level, time, muted] -> speaking
    const steps: Array<[number, number, boolean, boolean]> = [
      [0.01, 0, false, false],
      [0.0181, 100, false, true],
      [0.0, 279, false, true],
      [0.0, 280, false, false],
      [0.05, 300, true, false],
      [0.0, 400, false, true],
    ];
    let lastLoudAt: number | null = null;
    for (const [level, now, muted, speaking] of steps) {
      const step = speakingStep(level, now, lastLoudAt, muted);
      lastLoudAt = step.lastLoudAt;
      expect([now, step.speaking]).toEqual([now, speaking]);
    }
  });
});
