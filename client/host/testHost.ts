// A stand-in for what the desktop host injects as `window.corvane`, for unit tests: records
// calls, answers from a table of functions (a throwing answer rejects), delivers events.
import type { AppUpdateProgressPayload, CorvaneBridge } from './types';

type Listener = (event: { event: string; payload: unknown }) => void;
type Answer = (args: Record<string, unknown>) => unknown;

export function installTestHost(answers: Record<string, Answer> = {}) {
  const calls: Array<{ name: string; args: Record<string, unknown> }> = [];
  const listeners = new Map<string, Set<Listener>>();
  const host: CorvaneBridge = {
    invoke(name, args) {
      calls.push({ name, args: args ?? {} });
      const answer = answers[name];
      if (!answer) return Promise.reject(`unknown command "${name}"`);
      try {
        return Promise.resolve(answer(args ?? {}));
      } catch (reason) {
        return Promise.reject(reason);
      }
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set<Listener>();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => set.delete(handler));
    },
  };
  window.corvane = host;
  return {
    calls,
    answers,
    emit(event: string, payload: unknown) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
    },
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    callsOf: (name: string) => calls.filter((c) => c.name === name),
  };
}

/** An updater progress event of release 0.2.0, every other field null unless given. */
export function updaterProgress(
  kind: AppUpdateProgressPayload['kind'],
  fields: Partial<AppUpdateProgressPayload> = {},
): AppUpdateProgressPayload {
  return { kind, version: '0.2.0', contentLength: null, chunkLength: null, downloadedBytes: null, ...fields };
}
