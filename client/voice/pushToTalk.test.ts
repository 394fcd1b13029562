// The push-to-talk service against a small fake of the host's global shortcuts: which shortcut is
// registered for which preferences, what its events do, and the rules that keep the microphone
// from opening without the key held (failed registrations undone, old registrations' events
// dropped, stop after a running pass, a stale press released).
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { GlobalShortcutEventPayload } from '../host';
import { usePreferencesStore } from '../stores/preferencesStore';
import {
  reconcilePushToTalk,
  setPushToTalkDependencies,
  startPushToTalkService,
  type ShortcutBridge,
} from './pushToTalk';

type Handler = (event: GlobalShortcutEventPayload) => void;

class FakeHost implements ShortcutBridge {
  inHost = true;
  readonly live = new Map<string, Handler>();
  readonly log: string[] = [];
  /** Shortcuts another program holds (register rejects). */
  readonly taken = new Set<string>();
  /** Shortcuts the host accepts but then reports as not registered. */
  readonly sayNo = new Set<string>();
  gate: Promise<void> | null = null;
  isDesktopHost(): boolean {
    return this.inHost;
  }
  async register(shortcut: string, handler: Handler): Promise<void> {
    this.log.push(`register ${shortcut}`);
    if (this.gate) await this.gate;
    if (this.taken.has(shortcut)) throw new Error('the shortcut is already taken');
    this.live.set(shortcut, handler);
  }
  async unregister(shortcut: string): Promise<void> {
    this.log.push(`unregister ${shortcut}`);
    this.live.delete(shortcut);
  }
  async isRegistered(shortcut: string): Promise<boolean> {
    return this.live.has(shortcut) && !this.sayNo.has(shortcut);
  }
  press(shortcut: string, handler = this.live.get(shortcut)): void {
    handler?.({ shortcut, state: 'Pressed' } as GlobalShortcutEventPayload);
  }
  release(shortcut: string, handler = this.live.get(shortcut)): void {
    handler?.({ shortcut, state: 'Released' } as GlobalShortcutEventPayload);
  }
}

let host: FakeHost;
let active: boolean[];
let stop: (() => Promise<void>) | null;
const state = () => {
  const s = usePreferencesStore.getState();
  return { status: s.pushToTalkRegistrationStatus, error: s.pushToTalkRegistrationError };
};
const pressed = () => active.at(-1) ?? false;
const prefs = () => usePreferencesStore.getState();

function gate() {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

beforeEach(() => {
  host = new FakeHost();
  active = [];
  stop = null;
  setPushToTalkDependencies({ bridge: host, setActive: (value) => void active.push(value) });
  prefs().setVoiceActivationMode('open-mic');
  prefs().setPushToTalkShortcut('Alt+Shift+V');
});

afterEach(async () => {
  await stop?.();
  setPushToTalkDependencies();
});

describe('push-to-talk service', () => {
  it('outside the desktop host says it works only there, and stopping goes back to idle', async () => {
    host.inHost = false;
    prefs().setVoiceActivationMode('push-to-talk');
    const end = await startPushToTalkService();
    expect(state()).toEqual({ status: 'unsupported', error: 'Global push-to-talk only works in the desktop app.' });
    expect(host.log).toEqual([]);
    await end();
    expect(state().status).toBe('idle');
  });

  it('registers the shortcut in push-to-talk mode, turns its events into presses, and drops it for open mic', async () => {
    stop = await startPushToTalkService();
    expect(state().status).toBe('idle');
    expect(host.log).toEqual([]);

    prefs().setVoiceActivationMode('push-to-talk');
    await reconcilePushToTalk();
    expect(state()).toEqual({ status: 'registered', error: null });
    expect([...host.live.keys()]).toEqual(['Alt+Shift+V']);
    host.press('Alt+Shift+V');
    expect(pressed()).toBe(true);
    host.release('Alt+Shift+V');
    expect(pressed()).toBe(false);

    // The same shortcut again is not registered again.
    prefs().setPushToTalkShortcut(' Alt+Shift+V ');
    await reconcilePushToTalk();
    expect(host.log).toEqual(['register Alt+Shift+V']);

    host.press('Alt+Shift+V');
    prefs().setVoiceActivationMode('open-mic');
    await reconcilePushToTalk();
    expect(host.live.size).toBe(0);
    expect(pressed()).toBe(false);
    expect(state().status).toBe('idle');
  });

  it('asks for a shortcut when it is empty', async () => {
    prefs().setVoiceActivationMode('push-to-talk');
    stop = await startPushToTalkService();
    prefs().setPushToTalkShortcut('  ');
    await reconcilePushToTalk();
    expect(host.live.size).toBe(0);
    expect(state()).toEqual({ status: 'error', error: 'Choose a shortcut for push-to-talk.' });
  });

  it.each([
    ['another program holds it', (h: FakeHost) => h.taken.add('CommandOrControl+K')],
    ['the host registers it but then answers no', (h: FakeHost) => h.sayNo.add('CommandOrControl+K')],
  ])('a shortcut that is not registered (%s) is an error and can never open the microphone', async (_case, setUp) => {
    setUp(host);
    prefs().setVoiceActivationMode('push-to-talk');
    stop = await startPushToTalkService();
    const first = host.live.get('Alt+Shift+V');
    prefs().setPushToTalkShortcut('CommandOrControl+K');
    await reconcilePushToTalk();
    expect(state()).toEqual({
      status: 'error',
      error: 'The shortcut could not be registered. Another app may already be using it.',
    });
    expect(host.live.size).toBe(0);
    // Neither the refused shortcut nor the previous one opens the microphone any more.
    host.press('CommandOrControl+K');
    host.press('Alt+Shift+V', first);
    expect(pressed()).toBe(false);
  });

  it('drops the events of an older registration and releases a key held under it', async () => {
    prefs().setVoiceActivationMode('push-to-talk');
    stop = await startPushToTalkService();
    const old = host.live.get('Alt+Shift+V');
    host.press('Alt+Shift+V');
    prefs().setPushToTalkShortcut('F8');
    await reconcilePushToTalk();
    expect(pressed()).toBe(false);
    host.press('Alt+Shift+V', old);
    expect(pressed()).toBe(false);
    host.press('F8');
    expect(pressed()).toBe(true);
  });

  it('ends with only the last of several quick changes registered', async () => {
    prefs().setVoiceActivationMode('push-to-talk');
    stop = await startPushToTalkService();
    const slow = gate();
    host.gate = slow.promise;
    prefs().setPushToTalkShortcut('F7');
    prefs().setPushToTalkShortcut('F8');
    prefs().setPushToTalkShortcut('F9');
    const done = reconcilePushToTalk();
    slow.open();
    host.gate = null;
    await done;
    expect([...host.live.keys()]).toEqual(['F9']);
    expect(state().status).toBe('registered');
  });

  it('stop waits for a running pass, so nothing stays registered after it', async () => {
    prefs().setVoiceActivationMode('push-to-talk');
    const slow = gate();
    host.gate = slow.promise;
    const starting = startPushToTalkService();
    await Promise.resolve();
    // The user signs out while the first registration is still with the host.
    const stopping = (async () => (await starting)())();
    slow.open();
    await stopping;
    expect(host.live.size).toBe(0);
    expect(state().status).toBe('idle');
    expect(pressed()).toBe(false);
  });

  it('switching to push-to-talk releases a press left over from before', async () => {
    stop = await startPushToTalkService();
    active.push(true);
    prefs().setVoiceActivationMode('push-to-talk');
    await reconcilePushToTalk();
    expect(pressed()).toBe(false);
    expect(state().status).toBe('registered');
  });
});
