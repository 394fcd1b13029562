// Stores whose changes come in bursts (hub events, a frame's worth at a time) tell their
// subscribers once per burst: inside `holdUpdates`, a store wrapped in `heldUpdates` changes its
// state at once (getState sees every change) but calls its listeners only when the outermost
// hold ends, once, with the state from before the first change as the previous state. Outside a
// hold the store behaves as any other.
import type { StateCreator } from 'zustand';

type Flush = () => void;

let depth = 0;
const pending = new Set<Flush>();

/** Runs `run` with the listeners of held stores called once afterwards, also when it throws. */
export function holdUpdates(run: () => void): void {
  depth += 1;
  try {
    run();
  } finally {
    depth -= 1;
    if (depth === 0) {
      const flushes = [...pending];
      pending.clear();
      for (const flush of flushes) flush();
    }
  }
}

/** Store middleware: the store's listeners wait for the end of a `holdUpdates` run. */
export function heldUpdates<T>(config: StateCreator<T>): StateCreator<T> {
  return (set, get, api) => {
    const listeners = new Set<(state: T, previous: T) => void>();
    const notify = (state: T, previous: T) => listeners.forEach((listener) => listener(state, previous));
    let heldFrom: { state: T } | null = null;
    const flush = () => {
      const previous = heldFrom!.state;
      heldFrom = null;
      const state = api.getState();
      if (!Object.is(state, previous)) notify(state, previous);
    };
    api.subscribe((state, previous) => {
      if (depth === 0) return notify(state, previous);
      if (heldFrom === null) {
        heldFrom = { state: previous };
        pending.add(flush);
      }
    });
    api.subscribe = (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    };
    return config(set, get, api);
  };
}
