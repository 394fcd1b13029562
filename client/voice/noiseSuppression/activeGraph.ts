// The voice session's processing graph: one at a time for the whole application. Building a new
// one closes the previous one; a build that is overtaken (a newer build or a teardown while it
// loads) closes what it built and hands back the input.
import { usePreferencesStore } from '../../stores/preferencesStore';
import { createProcessingGraph, gainFactor, type ProcessingGraph } from './graph';

let active: ProcessingGraph | null = null;
let generation = 0;

/**
 * The stream to publish for `input`: the processed stream, or `input` itself when there is
 * nothing to process (noise suppression off, gain 100) or the graph could not be built.
 */
export async function buildProcessingGraph(input: MediaStream): Promise<MediaStream> {
  const prefs = usePreferencesStore.getState();
  const factor = gainFactor(prefs.inputGain);
  if (!prefs.noiseSuppressionEnabled && factor === 1) return input;
  teardownProcessingGraph();
  const mine = generation;
  try {
    const graph = await createProcessingGraph(input, {
      noiseSuppression: prefs.noiseSuppressionEnabled,
      gainFactor: factor,
    });
    if (mine !== generation) {
      graph.close();
      return input;
    }
    active = graph;
    return graph.output;
  } catch (error) {
    console.warn('[voice] mikrofon işleme zinciri başlatılamadı, bypass:', error);
    if (mine === generation) teardownProcessingGraph();
    return input;
  }
}

/** Closes the graph (and overtakes a build under way). */
export function teardownProcessingGraph(): void {
  generation += 1;
  const graph = active;
  active = null;
  graph?.close();
}

/** Moves the live gain stage to the factor of `inputGain` (percent); nothing without a graph. */
export function setInputGainLive(inputGain: number): void {
  active?.setGain(gainFactor(inputGain));
}

export function hasProcessingGraph(): boolean {
  return active !== null;
}
