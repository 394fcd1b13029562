// The join and leave cues: a template element per cue, made when the first voice join starts (a
// media element brings up the engine's audio service, which a user who never joins does not pay
// for), and a copy of it for every playback so that cues overlap freely.
import { usePreferencesStore } from '../stores/preferencesStore';

export type CueKind = 'join' | 'leave';

export const CUE_PATHS: Record<CueKind, string> = {
  join: '/sounds/voice/join.wav',
  leave: '/sounds/voice/out.wav',
};

const templates = new Map<CueKind, HTMLAudioElement>();
const playing = new Set<HTMLAudioElement>();

function template(kind: CueKind): HTMLAudioElement | null {
  if (typeof Audio === 'undefined') return null;
  let element = templates.get(kind);
  if (!element) {
    element = new Audio(CUE_PATHS[kind]);
    element.preload = 'auto';
    element.load();
    templates.set(kind, element);
  }
  return element;
}

/** Starts loading both cues (before a join, so the first cue plays without a delay). */
export function preloadCues(): void {
  template('join');
  template('leave');
}

/** Plays a copy of the cue at the room-effects volume. Never throws: a cue is never worth a failure. */
function playCue(kind: CueKind): void {
  let copy: HTMLAudioElement;
  try {
    const base = template(kind);
    if (!base) return;
    copy = base.cloneNode(true) as HTMLAudioElement;
    copy.volume = cueVolume(usePreferencesStore.getState().roomSoundEffectsVolume);
  } catch (error) {
    console.warn('[voice] a cue could not be prepared', error);
    return;
  }
  const done = () => {
    playing.delete(copy);
    copy.removeEventListener('ended', done);
    copy.removeEventListener('error', done);
  };
  copy.addEventListener('ended', done);
  copy.addEventListener('error', done);
  playing.add(copy);
  try {
    const started = copy.play() as Promise<void> | undefined; // older engines return nothing
    if (started && typeof started.catch === 'function') started.catch(done);
  } catch {
    done();
  }
}

/** The element volume of a room-effects setting: clamped to 0..1, 0.5 for anything but a number. */
export function cueVolume(setting: unknown): number {
  const volume = Number(setting);
  return Number.isFinite(volume) && setting !== null && setting !== '' ? Math.min(1, Math.max(0, volume / 100)) : 0.5;
}

/** How many cue copies are playing (tests). */
export function playingCues(): number {
  return playing.size;
}

export const playJoinCue = () => playCue('join');
export const playLeaveCue = () => playCue('leave');
