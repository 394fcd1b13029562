// Speaking detection from the signal itself: one analyser per voice, read once per animation
// frame. A voice counts as speaking while its level rose above the threshold less than 180 ms ago
// and its participant record is not muted. Used for the local microphone and every remote voice.
import { useVoiceStore } from '../stores/voiceStore';
import { startAudioContext } from './noiseSuppression/audioContexts';

export const SPEAKING_THRESHOLD = 0.018;
export const SPEAKING_HOLD_MS = 180;
export const SPEAKING_FFT_SIZE = 512;
export const SPEAKING_SMOOTHING = 0.72;

/** Root mean square of the samples. */
export function rootMeanSquare(samples: Float32Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const v of samples) sum += v * v;
  return Math.sqrt(sum / samples.length);
}

/** One step of the detector: the new last-loud time and whether the voice counts as speaking. */
export function speakingStep(
  level: number,
  now: number,
  lastLoudAt: number | null,
  muted: boolean,
): { lastLoudAt: number | null; speaking: boolean } {
  const loudAt = level > SPEAKING_THRESHOLD ? now : lastLoudAt;
  return { lastLoudAt: loudAt, speaking: !muted && loudAt !== null && now - loudAt < SPEAKING_HOLD_MS };
}

function participantOf(userId: string) {
  return useVoiceStore.getState().participants.find((p) => p.userId === userId);
}

/** Writes the flag into the user's record; a record that already shows it is left as it is. */
function showSpeaking(userId: string, speaking: boolean): void {
  const record = participantOf(userId);
  if (record && record.isSpeaking !== speaking)
    useVoiceStore.getState().updateParticipant(userId, { isSpeaking: speaking });
}

/**
 * Watches `stream` for `userId` until the returned function is called. Stopping ends the frame
 * loop, shows the user as not speaking and closes the monitor's own audio context.
 */
export function startSpeakingMonitor(stream: MediaStream, userId: string): () => void {
  let context: AudioContext;
  let source: MediaStreamAudioSourceNode;
  let analyser: AnalyserNode;
  try {
    context = new AudioContext();
    analyser = context.createAnalyser();
    analyser.fftSize = SPEAKING_FFT_SIZE;
    analyser.smoothingTimeConstant = SPEAKING_SMOOTHING;
    source = context.createMediaStreamSource(stream);
    source.connect(analyser);
  } catch (error) {
    console.warn('[voice] speaking monitor could not start:', error);
    return () => showSpeaking(userId, false);
  }
  startAudioContext(context, 'a speaking monitor');
  const samples = new Float32Array(SPEAKING_FFT_SIZE);
  let lastLoudAt: number | null = null;
  let frame = 0;
  let stopped = false;
  const tick = () => {
    if (stopped) return;
    analyser.getFloatTimeDomainData(samples);
    const step = speakingStep(
      rootMeanSquare(samples),
      performance.now(),
      lastLoudAt,
      participantOf(userId)?.isMuted ?? false,
    );
    lastLoudAt = step.lastLoudAt;
    showSpeaking(userId, step.speaking);
    frame = requestAnimationFrame(tick);
  };
  frame = requestAnimationFrame(tick);
  return () => {
    if (stopped) return;
    stopped = true;
    cancelAnimationFrame(frame);
    showSpeaking(userId, false);
    try {
      source.disconnect();
      analyser.disconnect();
    } catch {
      // already apart
    }
    context.close().catch(() => {});
  };
}
