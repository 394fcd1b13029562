// Soundboard clips and cues as they reach the speakers: which pushes play, at what volume, what
// a refusal or a deafen does, and that a cue never fails whatever the engine does.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePreferencesStore, useVoiceStore } from '../stores/voiceStore';
import { cueVolume, playingCues, playJoinCue } from './cues';
import { playingSoundboardClips, playSoundboardClip, stopSoundboardClips } from './soundboard';
import { soundboardEventHandlers, useSoundboardActivityStore } from './soundboardEvents';

/** A stand-in for the engine's audio element: records what was made and played. */
class FakeAudio {
  static made: FakeAudio[] = [];
  static refuse = false;
  volume = 1;
  paused = true;
  onended: (() => void) | null = null;
  onerror: (() => void) | null = null;
  constructor(readonly src = '') {
    FakeAudio.made.push(this);
  }
  play() {
    if (FakeAudio.refuse) return Promise.reject(new Error('NotAllowedError'));
    this.paused = false;
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
  removeAttribute() {}
  load() {}
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  FakeAudio.made = [];
  FakeAudio.refuse = false;
  vi.stubGlobal('Audio', FakeAudio);
  useVoiceStore.getState().resetAll();
  useVoiceStore.getState().setActiveChannel('v1');
  usePreferencesStore.setState({ soundboardEnabled: true, soundboardVolume: 60 });
  useSoundboardActivityStore.getState().reset();
});

afterEach(() => {
  stopSoundboardClips();
  vi.unstubAllGlobals();
});

describe('soundboard clips', () => {
  it('play at the soundboard volume, clamped, and only when switched on and not deafened', () => {
    const cases: [Partial<{ soundboardEnabled: boolean; soundboardVolume: number }>, boolean, string, number | null][] =
      [
        [{}, false, 'u', 0.6],
        [{ soundboardVolume: 150 }, false, 'u', 1],
        [{ soundboardVolume: -5 }, false, 'u', 0],
        [{ soundboardVolume: Number.NaN }, false, 'u', 0.6],
        [{ soundboardEnabled: false }, false, 'u', null],
        [{}, true, 'u', null],
        [{}, false, '', null],
      ];
    for (const [prefs, deafened, url, volume] of cases) {
      FakeAudio.made = [];
      usePreferencesStore.setState({ soundboardEnabled: true, soundboardVolume: 60, ...prefs });
      useVoiceStore.setState({ isDeafened: deafened });
      playSoundboardClip(url);
      expect(FakeAudio.made.map((a) => a.volume)).toEqual(volume === null ? [] : [volume]);
    }
  });

  it('drop a clip whose start is refused, and stop every clip on deafen', async () => {
    FakeAudio.refuse = true;
    playSoundboardClip('a');
    await flush();
    expect(playingSoundboardClips()).toBe(0);

    FakeAudio.refuse = false;
    playSoundboardClip('b');
    playSoundboardClip('c');
    expect(playingSoundboardClips()).toBe(2);
    useVoiceStore.setState({ isDeafened: true });
    expect(playingSoundboardClips()).toBe(0);
    expect(FakeAudio.made.slice(1).every((a) => a.paused)).toBe(true);
  });

  it('a push plays only for the live channel and records who played it', async () => {
    soundboardEventHandlers.SoundboardPlayed({ channelId: 'v2', url: 'other', userId: 'u2' });
    soundboardEventHandlers.SoundboardPlayed({ channelId: 'v1', url: 'mine', userId: 'u2', soundId: 's1' });
    await vi.waitFor(() => expect(FakeAudio.made.map((a) => a.src)).toEqual(['mine']));
    expect(useSoundboardActivityStore.getState().lastPlayed).toMatchObject({
      channelId: 'v1',
      userId: 'u2',
      soundId: 's1',
    });

    // Leaving forgets it; a push that arrives while the module loads after a leave plays nothing.
    soundboardEventHandlers.SoundboardPlayed({ channelId: 'v1', url: 'late', userId: 'u2' });
    useVoiceStore.getState().resetConnection();
    await flush();
    expect(FakeAudio.made.map((a) => a.src)).toEqual(['mine']);
    expect(useSoundboardActivityStore.getState().lastPlayed).toBeNull();
  });
});

describe('cues', () => {
  it('take the room-effects volume clamped to 0..1, and 0.5 for what is not a number', () => {
    const cases: [unknown, number][] = [
      [0, 0],
      [50, 0.5],
      [100, 1],
      [250, 1],
      [-3, 0],
      ['x', 0.5],
      [null, 0.5],
      [Number.POSITIVE_INFINITY, 0.5],
    ];
    for (const [setting, volume] of cases) expect(cueVolume(setting)).toBe(volume);
  });

  it('never throw, whatever the engine does', () => {
    class Broken {
      preload = '';
      load() {}
      cloneNode(): never {
        throw new Error('no copies');
      }
    }
    vi.stubGlobal('Audio', Broken);
    expect(() => playJoinCue()).not.toThrow();
    expect(playingCues()).toBe(0);
  });
});
