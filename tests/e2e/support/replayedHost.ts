// A replayed desktop host for the browser: `window.corvane` answers the shell operations the
// client uses at start (credentials from a seeded store, no deep links, windows and services
// off), holds the two update commands until the test answers them, and delivers the host events
// the test sends, the way the recorded host does. `window.__replay` is the test's side.
import type { BrowserContext, Page } from 'playwright-core';

export interface ReplaySeed {
  /** The credential store's contents (accessToken, refreshToken, user). */
  credentials?: Record<string, string>;
}

/** What the held command answers: a result, or the host's plain rejection text. */
export type ReplayOutcome = { value: unknown } | { error: string };

// Plain JavaScript: it runs in the page before any of its scripts, so it is given as text (the
// test runner's compiled functions may refer to helpers the page does not have).
const REPLAY_SCRIPT = `
(() => {
  const store = new Map(Object.entries(SEED.credentials || {}));
  const listeners = new Map();
  const pending = new Map();
  const calls = [];
  const HELD = new Set(['check_for_app_update', 'install_app_update']);
  function answer(name, args) {
    switch (name) {
      case 'credentials.get': return store.has(String(args.key)) ? store.get(String(args.key)) : null;
      case 'credentials.set': store.set(String(args.key), String(args.value)); return null;
      case 'credentials.delete': store.delete(String(args.key)); return null;
      case 'deepLink.getCurrent': return [];
      default:
        return /^(window\\.is|autostart\\.isEnabled|notification\\.isPermissionGranted|globalShortcut\\.isRegistered)/.test(name) ? false : null;
    }
  }
  window.corvane = {
    invoke(name, args) {
      args = args || {};
      calls.push(name);
      if (HELD.has(name)) {
        return new Promise((resolve, reject) => {
          const list = pending.get(name) || [];
          list.push({ resolve, reject });
          pending.set(name, list);
        });
      }
      return Promise.resolve(answer(name, args));
    },
    listen(event, handler) {
      const set = listeners.get(event) || new Set();
      set.add(handler);
      listeners.set(event, set);
      return Promise.resolve(() => set.delete(handler));
    },
  };
  window.__replay = {
    calls,
    pendingCount: (name) => (pending.get(name) || []).length,
    settle(name, outcome) {
      const held = (pending.get(name) || []).shift();
      if (!held) throw new Error('no ' + name + ' call is waiting');
      if ('error' in outcome) held.reject(outcome.error);
      else held.resolve(outcome.value);
    },
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) || [])]) handler({ event, payload });
    },
  };
})();
`;

export async function installReplayedHost(context: BrowserContext, seed: ReplaySeed = {}): Promise<void> {
  await context.addInitScript({ content: `const SEED = ${JSON.stringify(seed)};\n${REPLAY_SCRIPT}` });
}

interface ReplaySide {
  calls: string[];
  pendingCount(name: string): number;
  settle(name: string, outcome: ReplayOutcome): void;
  emit(event: string, payload: unknown): void;
}
/** Answers the oldest waiting call of a held command, once the page has made it. */
export async function answerHeld(
  page: Page,
  name: 'check_for_app_update' | 'install_app_update',
  outcome: ReplayOutcome,
): Promise<void> {
  await page.waitForFunction((n) => (window as unknown as { __replay: ReplaySide }).__replay.pendingCount(n) > 0, name);
  await page.evaluate(([n, o]) => (window as unknown as { __replay: ReplaySide }).__replay.settle(n, o), [
    name,
    outcome,
  ] as const);
}

export async function emitHostEvent(page: Page, event: string, payload: unknown): Promise<void> {
  await page.evaluate(([e, p]) => (window as unknown as { __replay: ReplaySide }).__replay.emit(e, p), [
    event,
    payload,
  ] as const);
}

export async function hostCalls(page: Page): Promise<string[]> {
  return page.evaluate(() => [...(window as unknown as { __replay: ReplaySide }).__replay.calls]);
}
