// The microphone test of the audio settings: captures the chosen microphone on its own (no voice
// session needed), reads its level once per frame and lets it go when the test stops.
import { useEffect, useRef, useState } from 'react';
import { usePreferencesStore } from '../../stores/preferencesStore';

/** The level (0..100) for the average of the analyser's 128 frequency values and the gain in percent. */
export function meterLevel(average: number, inputGain: number): number {
  const factor = Math.min(2, Math.max(0, (Number.isFinite(inputGain) ? inputGain : 100) / 100));
  return Math.min(100, average * 2.5 * factor);
}

/** The test's level while `active`; 0 otherwise. Start failures leave the meter at 0. */
export function useMicTestLevel(active: boolean): number {
  const [level, setLevel] = useState(0);
  const deviceId = usePreferencesStore((s) => s.micDeviceId);
  const autoGain = usePreferencesStore((s) => s.autoGainControlEnabled);
  const echo = usePreferencesStore((s) => s.echoCancellationEnabled);
  const gainRef = useRef(usePreferencesStore.getState().inputGain);
  gainRef.current = usePreferencesStore((s) => s.inputGain);

  useEffect(() => {
    if (!active) {
      setLevel(0);
      return;
    }
    let stopped = false;
    let frame = 0;
    let stream: MediaStream | null = null;
    let context: AudioContext | null = null;
    const start = async () => {
      try {
        const captured = await navigator.mediaDevices.getUserMedia({
          audio: {
            deviceId: deviceId ? { exact: deviceId } : undefined,
            autoGainControl: autoGain,
            echoCancellation: echo,
            noiseSuppression: false,
          },
        });
        if (stopped) {
          for (const track of captured.getTracks()) track.stop();
          return;
        }
        stream = captured;
        context = new AudioContext();
        const analyser = context.createAnalyser();
        analyser.fftSize = 256;
        context.createMediaStreamSource(captured).connect(analyser);
        const bins = new Uint8Array(analyser.frequencyBinCount);
        const tick = () => {
          if (stopped) return;
          analyser.getByteFrequencyData(bins);
          let sum = 0;
          for (const value of bins) sum += value;
          setLevel(meterLevel(sum / bins.length, gainRef.current));
          frame = requestAnimationFrame(tick);
        };
        frame = requestAnimationFrame(tick);
      } catch {
        // The meter stays at 0.
      }
    };
    void start();
    return () => {
      stopped = true;
      cancelAnimationFrame(frame);
      for (const track of stream?.getTracks() ?? []) track.stop();
      void context?.close().catch(() => {});
      setLevel(0);
    };
  }, [active, deviceId, autoGain, echo]);

  return level;
}

export const METER_BARS = 20;

/** The colour of lit bar `index` (from 0). */
export function barColour(index: number): string {
  if (index <= 11) return '#4b8eff';
  if (index <= 16) return '#8fb7ff';
  return '#d5e4ff';
}
