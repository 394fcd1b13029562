import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearStoredSession,
  flushSessionWrites,
  getStoredAccessToken,
  getStoredRefreshToken,
  installSessionStorageBackend,
  localStorageBackend,
  reloadStoredSession,
  writeSignedInSession,
} from '../session/tokenStorage';
import type { SessionRecord } from '../session/types';
import { installHostCredentialStore } from './credentials';
import { listenDeepLinks } from './deepLinks';
import { isGlobalShortcutRegistered, registerGlobalShortcut, unregisterGlobalShortcut } from './globalShortcuts';
import { installTestHost } from './testHost';

afterEach(async () => {
  delete window.corvane;
  await installSessionStorageBackend(localStorageBackend);
  clearStoredSession();
  await flushSessionWrites();
});

describe('deep links', () => {
  it('subscribes before reading the launch URLs and delivers later batches', async () => {
    const host = installTestHost({ 'deepLink.getCurrent': () => ['corvane://invite/first'] });
    const batches: string[][] = [];
    const stop = await listenDeepLinks((urls) => batches.push(urls));
    expect(batches).toEqual([['corvane://invite/first']]);
    host.emit('deep-link://new-url', ['corvane://auth?code=a', 'corvane://invite/b']);
    host.emit('deep-link://new-url', []);
    expect(batches).toEqual([['corvane://invite/first'], ['corvane://auth?code=a', 'corvane://invite/b']]);
    stop();
    expect(host.listenerCount('deep-link://new-url')).toBe(0);
  });

  it('rejects and leaves no listener when the launch URLs cannot be read', async () => {
    const host = installTestHost({
      'deepLink.getCurrent': () => {
        throw 'no deep links';
      },
    });
    await expect(listenDeepLinks(() => {})).rejects.toBe('no deep links');
    expect(host.listenerCount('deep-link://new-url')).toBe(0);
  });

  it('delivers nothing outside the host', async () => {
    const handle = vi.fn();
    const stop = await listenDeepLinks(handle);
    stop();
    expect(handle).not.toHaveBeenCalled();
  });
});

const session: SessionRecord = {
  accessToken: 'header.eyJleHAiOjQxMDI0NDQ4MDB9.sig',
  refreshToken: 'refresh-1',
  user: { id: 'u-1' } as SessionRecord['user'],
};

/** A host whose credential store is a map. */
function hostWithStore(store = new Map<string, string>(), failing = false) {
  const fail = () => {
    if (failing) throw 'the credential store failed';
  };
  const host = installTestHost({
    'credentials.get': ({ key }) => (fail(), store.get(String(key)) ?? null),
    'credentials.set': ({ key, value }) => (fail(), store.set(String(key), String(value)), null),
    'credentials.delete': ({ key }) => (fail(), store.delete(String(key)), null),
  });
  return { host, store };
}

describe('the session in the credential store', () => {
  it('moves a session left in local storage into the store and keeps none on disk', async () => {
    localStorage.setItem('accessToken', session.accessToken);
    localStorage.setItem('refreshToken', 'refresh-0');
    localStorage.setItem('user', '{"id":"u-1"}');
    reloadStoredSession();
    const { store } = hostWithStore();
    expect(await installHostCredentialStore()).toBe('credential-store');
    expect(Object.fromEntries(store)).toEqual({
      accessToken: session.accessToken,
      refreshToken: 'refresh-0',
      user: '{"id":"u-1"}',
    });
    expect(localStorage.length).toBe(0);
    expect(getStoredRefreshToken()).toBe('refresh-0');

    // Sign-in and sign-out go to the store; local storage stays empty.
    writeSignedInSession(session);
    await flushSessionWrites();
    expect(store.get('refreshToken')).toBe('refresh-1');
    expect(localStorage.length).toBe(0);
    clearStoredSession();
    await flushSessionWrites();
    expect(store.size).toBe(0);
    expect(getStoredAccessToken()).toBeNull();
  });

  it('reads a session the store already holds', async () => {
    hostWithStore(
      new Map([
        ['accessToken', session.accessToken],
        ['refreshToken', 'r'],
        ['user', '{"id":"u-1"}'],
      ]),
    );
    await installHostCredentialStore();
    expect(getStoredAccessToken()).toBe(session.accessToken);
    expect(localStorage.length).toBe(0);
  });

  it('keeps the session in memory, never in local storage, when the store fails', async () => {
    localStorage.setItem('accessToken', session.accessToken);
    reloadStoredSession();
    hostWithStore(new Map(), true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(await installHostCredentialStore()).toBe('memory');
    warn.mockRestore();
    expect(getStoredAccessToken()).toBe(session.accessToken);
    writeSignedInSession(session);
    await flushSessionWrites();
    expect(localStorage.length).toBe(0);
  });

  it('leaves the browser build on local storage', async () => {
    expect(await installHostCredentialStore()).toBe('local-storage');
    writeSignedInSession(session);
    expect(localStorage.getItem('refreshToken')).toBe('refresh-1');
  });
});

describe('global shortcuts', () => {
  it('routes press and release events to the registered shortcut and cleans up a refused one', async () => {
    const registered = new Set<string>();
    const host = installTestHost({
      'globalShortcut.register': ({ shortcuts }) => {
        const [shortcut] = shortcuts as string[];
        if (shortcut === 'Alt+F1') throw '"Alt+F1" is already taken by another program';
        registered.add(shortcut);
        return null;
      },
      'globalShortcut.unregister': ({ shortcuts }) => {
        for (const s of shortcuts as string[]) registered.delete(s);
        return null;
      },
      'globalShortcut.isRegistered': ({ shortcut }) => registered.has(String(shortcut)),
    });
    const events: string[] = [];
    await registerGlobalShortcut('Alt+Shift+V', (e) => events.push(`V ${e.state}`));
    await expect(registerGlobalShortcut('Alt+F1', (e) => events.push(`F1 ${e.state}`))).rejects.toMatch(
      /already taken/,
    );
    expect(await isGlobalShortcutRegistered('Alt+Shift+V')).toBe(true);
    expect(await isGlobalShortcutRegistered('Alt+F1')).toBe(false);

    host.emit('global-shortcut://event', { shortcut: 'Alt+Shift+V', state: 'Pressed' });
    host.emit('global-shortcut://event', { shortcut: 'Alt+F1', state: 'Pressed' });
    host.emit('global-shortcut://event', { shortcut: 'Alt+Shift+V', state: 'Released' });
    expect(events).toEqual(['V Pressed', 'V Released']);

    await unregisterGlobalShortcut('Alt+Shift+V');
    host.emit('global-shortcut://event', { shortcut: 'Alt+Shift+V', state: 'Pressed' });
    expect(events).toHaveLength(2);
    expect(registered.size).toBe(0);
  });
});
