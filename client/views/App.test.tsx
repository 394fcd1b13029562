// The root view inside the desktop host: the session comes from the credential store, deep links
// reach the auth store, and a deep-link listener that cannot be set up shows its toast.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render, waitFor } from '@testing-library/react';
import { installTestHost } from '../host/testHost';
import { installFetch, json } from '../session/testFetch';
import { installSessionStorageBackend, localStorageBackend, reloadStoredSession } from '../session/tokenStorage';
import { useAuthStore } from '../stores/authStore';
import { usePreferencesStore } from '../stores/preferencesStore';
import { App } from './App';
import { clearToasts, toastTexts } from '../test/storeHelpers';

function hostWith(deepLinks: () => unknown, store = new Map<string, string>()) {
  return installTestHost({
    'credentials.get': ({ key }) => store.get(String(key)) ?? null,
    'credentials.set': ({ key, value }) => (store.set(String(key), String(value)), null),
    'credentials.delete': ({ key }) => (store.delete(String(key)), null),
    'deepLink.getCurrent': deepLinks,
  });
}

beforeEach(() => {
  reloadStoredSession();
  usePreferencesStore.getState().setLocalePreference('en');
  useAuthStore.setState({ user: null, isAuthenticated: false, pendingInviteCode: null, pendingHandoff: null });
  clearToasts();
  installFetch(() => json({ documents: [] }));
});

afterEach(async () => {
  cleanup();
  delete window.corvane;
  vi.restoreAllMocks();
  await installSessionStorageBackend(localStorageBackend);
});

describe('the root view in the desktop host', () => {
  it('restores the session from the credential store and follows the launch and later links', async () => {
    const store = new Map([
      ['accessToken', 'header.eyJleHAiOjQxMDI0NDQ4MDB9.sig'],
      ['refreshToken', 'r-1'],
      ['user', JSON.stringify({ id: 'u-1', username: 'ada' })],
    ]);
    const host = hostWith(() => ['https://elsewhere.test/', 'corvane://invite/launch-code'], store);
    const { requests } = installFetch(() => json({ documents: [] }));
    render(<App />);
    await waitFor(() => expect(useAuthStore.getState().user?.id).toBe('u-1'));
    expect(['accessToken', 'refreshToken', 'user'].map((key) => localStorage.getItem(key))).toEqual([null, null, null]);
    await waitFor(() => expect(host.listenerCount('deep-link://new-url')).toBe(1));
    expect(host.callsOf('deepLink.getCurrent')).toHaveLength(1);
    // The shell opens the launch link's invite once its first load is done.
    await waitFor(
      () => expect(requests.some((request) => request.path.startsWith('/invites/launch-code'))).toBe(true),
      { timeout: 10_000 },
    );
  });

  it('remembers an invite from a later link while signed out', async () => {
    const host = hostWith(() => []);
    render(<App />);
    await waitFor(() => expect(host.listenerCount('deep-link://new-url')).toBe(1));
    host.emit('deep-link://new-url', ['corvane://other', 'corvane://invite/later-code']);
    await waitFor(() => expect(useAuthStore.getState().pendingInviteCode).toBe('later-code'));
  });

  it('shows the deep-link toast when the links cannot be read', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const host = hostWith(() => {
      throw 'no deep links';
    });
    render(<App />);
    await waitFor(() =>
      expect(toastTexts()).toContain('Desktop links could not be initialized. Try reopening the app.'),
    );
    expect(host.listenerCount('deep-link://new-url')).toBe(0);
  });
});
