// The join and leave cues: a template element per cue, made when the client application starts
// in a window, and a copy of it for every playback so that cues overlap freely.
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

/** Starts loading both cues (at start, so the first cue plays without a delay). */
export function preloadCues(): void {
  template('join');
  template('leave');
}

function playCue(kind: CueKind): void {
  const base = template(kind);
  if (!base) return;
  const copy = base.cloneNode(true) as HTMLAudioElement;
  const volume = Number(usePreferencesStore.getState().roomSoundEffectsVolume);
  copy.volume = Number.isFinite(volume) ? Math.min(1, Math.max(0, volume / 100)) : 0.5;
  const done = () => {
    playing.delete(copy);
    copy.removeEventListener('ended', done);
    copy.removeEventListener('error', done);
  };
  copy.addEventListener('ended', done);
  copy.addEventListener('error', done);
  playing.add(copy);
  try {
    const started = copy.play();
    if (started && typeof started.catch === 'function') started.catch(done);
  } catch {
    done();
  }
}

export const playJoinCue = () => playCue('join');
export const playLeaveCue = () => playCue('leave');
