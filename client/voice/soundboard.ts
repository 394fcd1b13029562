// Soundboard clip playback (loaded on demand, with the soundboard panel): a new element per clip at
// the soundboard volume, on the chosen output device, held until it ends. Nothing plays with the
// soundboard switched off or while deafened, and deafening or leaving the room stops what plays.
import { usePreferencesStore, useVoiceStore } from '../stores/voiceStore';

const playing = new Set<HTMLAudioElement>();

function drop(element: HTMLAudioElement): void {
  if (!playing.delete(element)) return;
  element.onended = null;
  element.onerror = null;
}

/** Plays a clip for this user, unless the soundboard is off or the user is deafened. */
export function playSoundboardClip(url: string): void {
  if (typeof Audio === 'undefined' || !url) return;
  const prefs = usePreferencesStore.getState();
  if (!prefs.soundboardEnabled || useVoiceStore.getState().isDeafened) return;
  let element: HTMLAudioElement;
  try {
    element = new Audio(url);
    const volume = Number(prefs.soundboardVolume) / 100;
    element.volume = Number.isFinite(volume) ? Math.min(1, Math.max(0, volume)) : 0.6;
  } catch (error) {
    console.warn('[voice] a soundboard clip could not be made', error);
    return;
  }
  const output = element as HTMLAudioElement & { setSinkId?: (id: string) => Promise<void> };
  if (prefs.outputDeviceId && typeof output.setSinkId === 'function') {
    // The default device is kept when the chosen one cannot be used.
    output.setSinkId(prefs.outputDeviceId).catch(() => undefined);
  }
  element.onended = () => drop(element);
  element.onerror = () => drop(element);
  playing.add(element);
  try {
    const started = element.play() as Promise<void> | undefined; // older engines return nothing
    if (started && typeof started.catch === 'function') started.catch(() => drop(element));
  } catch {
    drop(element);
  }
}

/** Stops every clip that is playing. */
export function stopSoundboardClips(): void {
  for (const element of [...playing]) {
    drop(element);
    try {
      element.pause();
      element.removeAttribute('src');
      element.load();
    } catch {
      // already stopped
    }
  }
}

/** How many clips are playing (diagnostics and tests). */
export function playingSoundboardClips(): number {
  return playing.size;
}

// Deafening, leaving the room or switching the soundboard off silences the clips under way.
useVoiceStore.subscribe((state, previous) => {
  if ((state.isDeafened && !previous.isDeafened) || state.activeChannelId !== previous.activeChannelId)
    stopSoundboardClips();
});
usePreferencesStore.subscribe((state, previous) => {
  if (!state.soundboardEnabled && previous.soundboardEnabled) stopSoundboardClips();
});
