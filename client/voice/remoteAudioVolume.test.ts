import { describe, expect, it } from 'vitest';
import { effectiveVolume } from './remoteAudioVolume';

const prefs = (outputVolume: number, memberVolumes: Record<string, number> = {}, muted: string[] = []) => ({
  outputVolume,
  memberVolumesByServer: { s1: memberVolumes },
  localMutedUsersByServer: { s1: muted },
});

describe('effectiveVolume', () => {
  it.each([
    ['member 200, output 100', 'u1', 's1', prefs(100, { u1: 200 }), 2],
    ['member 50, output 50', 'u1', 's1', prefs(50, { u1: 50 }), 0.25],
    ['no member entry', 'u2', 's1', prefs(80, { u1: 50 }), 0.8],
    ['muted only for me', 'u1', 's1', prefs(100, { u1: 150 }, ['u1']), 0],
    // In a conversation (no server) member volumes and local mutes of any server do nothing.
    ['conversation', 'u1', null, prefs(60, { u1: 10 }, ['u1']), 0.6],
    // Damaged stored values never fail a join: they count as 100 and the result stays in 0..2.
    ['member NaN', 'u1', 's1', prefs(100, { u1: Number.NaN }), 1],
    ['output Infinity', 'u1', 's1', prefs(Number.POSITIVE_INFINITY, { u1: 50 }), 0.5],
    ['member too loud', 'u1', 's1', prefs(100, { u1: 900 }), 2],
    ['negative output', 'u1', 's1', prefs(-40), 0],
  ])('%s', (_name, userId, serverId, values, expected) => {
    expect(effectiveVolume(userId, serverId, values)).toBeCloseTo(expected, 10);
  });
});
