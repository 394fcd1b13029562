// The microphone test of the audio settings: captures the chosen microphone on its own (no voice
// session needed) the way a voice session does, runs it through the same processing graph (noise
// suppression when it is on), reads the processed level once per frame and lets everything go
// when the test stops.
import { useEffect, useRef, useState } from 'react';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { microphoneConstraints } from '../../voice/microphoneConstraints';
import { createProcessingGraph, gainFactor, type ProcessingGraph } from '../../voice/noiseSuppression/graph';

/** The level (0..100) for the average of the analyser's 128 frequency values and the gain in percent. */
export function meterLevel(average: number, inputGain: number): number {
  return Math.min(100, average * 2.5 * gainFactor(inputGain));
}

/** The processing graph for the test, or null (the meter then reads the raw capture). */
async function testGraph(stream: MediaStream, noiseSuppression: boolean): Promise<ProcessingGraph | null> {
  if (!noiseSuppression) return null;
  try {
    // The gain is applied by the meter's formula, so the graph keeps a factor of 1.
    return await createProcessingGraph(stream, { noiseSuppression: true, gainFactor: 1 });
  } catch (error) {
    console.warn('[voice] microphone test runs without noise suppression:', error);
    return null;
  }
}

/** The test's level while `active`; 0 otherwise. Start failures leave the meter at 0. */
export function useMicTestLevel(active: boolean): number {
  const [level, setLevel] = useState(0);
  const deviceId = usePreferencesStore((s) => s.micDeviceId);
  const autoGain = usePreferencesStore((s) => s.autoGainControlEnabled);
  const echo = usePreferencesStore((s) => s.echoCancellationEnabled);
  const noiseSuppression = usePreferencesStore((s) => s.noiseSuppressionEnabled);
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
    let graph: ProcessingGraph | null = null;
    let context: AudioContext | null = null;
    const release = () => {
      cancelAnimationFrame(frame);
      graph?.close();
      for (const track of stream?.getTracks() ?? []) track.stop();
      void context?.close().catch(() => {});
    };
    const start = async () => {
      try {
        const constraints = microphoneConstraints(
          { autoGainControlEnabled: autoGain, echoCancellationEnabled: echo },
          deviceId,
          true,
        );
        const captured = await navigator.mediaDevices.getUserMedia({ audio: constraints });
        stream = captured;
        if (stopped) return release();
        const built = await testGraph(captured, noiseSuppression);
        graph = built;
        if (stopped) return release();
        let analyser: AnalyserNode;
        if (built) {
          analyser = built.context.createAnalyser();
          built.outputNode.connect(analyser);
        } else {
          context = new AudioContext();
          analyser = context.createAnalyser();
          context.createMediaStreamSource(captured).connect(analyser);
          void context.resume().catch(() => {});
        }
        analyser.fftSize = 256;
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
      // Whatever the start obtains after this point it releases itself.
      stopped = true;
      release();
      setLevel(0);
    };
  }, [active, deviceId, autoGain, echo, noiseSuppression]);

  return level;
}

export const METER_BARS = 20;

/** The colour of lit bar `index` (from 0). */
export function barColour(index: number): string {
  if (index <= 11) return '#4b8eff';
  if (index <= 16) return '#8fb7ff';
  return '#d5e4ff';
}
