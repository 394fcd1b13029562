import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearStoredSession,
  flushSessionWrites,
  getStoredAccessToken,
  getStoredRefreshToken,
  getStoredUserId,
  installSessionStorageBackend,
  localStorageBackend,
  reloadStoredSession,
  writeSignedInSession,
  type SessionSecretKey,
  type SessionSecrets,
  type SessionStorageBackend,
} from './tokenStorage';

/** A credential store that answers asynchronously, as the operating system's does. */
function vault(initial: SessionSecrets = {}, options: { failWrites?: boolean } = {}) {
  const values = new Map(Object.entries(initial) as [SessionSecretKey, string][]);
  const backend: SessionStorageBackend = {
    name: 'test-vault',
    load: async () => Object.fromEntries(values),
    write: async (key, value) => {
      await Promise.resolve();
      if (options.failWrites) throw new Error('vault locked');
      values.set(key, value);
    },
    remove: async (key) => {
      await Promise.resolve();
      values.delete(key);
    },
  };
  return { backend, values };
}

const session = {
  accessToken: 'access-1',
  refreshToken: 'refresh-1',
  user: {
    id: 'u1',
    username: 'ada',
    displayName: 'Ada',
    email: '',
    avatarUrl: null,
    bannerUrl: null,
    aboutMe: null,
    pronouns: null,
    status: 'online',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
  },
};

afterEach(async () => {
  await installSessionStorageBackend(localStorageBackend);
  reloadStoredSession();
});

describe('session storage backends', () => {
  it('moves a session from local storage into a newly installed store and leaves nothing in the clear', async () => {
    localStorage.setItem('accessToken', 'access-0');
    localStorage.setItem('refreshToken', 'refresh-0');
    localStorage.setItem('user', JSON.stringify({ id: 'u0' }));
    reloadStoredSession();
    const { backend, values } = vault();
    await installSessionStorageBackend(backend);
    expect(getStoredAccessToken()).toBe('access-0');
    expect(getStoredUserId()).toBe('u0');
    expect(values.get('refreshToken')).toBe('refresh-0');
    for (const key of ['accessToken', 'refreshToken', 'user']) expect(localStorage.getItem(key)).toBeNull();
  });

  it('reads from memory at once and writes through to the store in order', async () => {
    const { backend, values } = vault({ accessToken: 'stored', refreshToken: 'stored-refresh' });
    await installSessionStorageBackend(backend);
    expect(getStoredRefreshToken()).toBe('stored-refresh');
    writeSignedInSession(session);
    expect(getStoredAccessToken()).toBe('access-1');
    clearStoredSession();
    writeSignedInSession({ ...session, accessToken: 'access-2' });
    await flushSessionWrites();
    expect(values.get('accessToken')).toBe('access-2');
    expect(localStorage.getItem('accessToken')).toBeNull();
  });

  it('a store that refuses a write is reported, and the session stays usable for this run', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { backend } = vault({}, { failWrites: true });
    await installSessionStorageBackend(backend);
    writeSignedInSession(session);
    await flushSessionWrites();
    expect(getStoredAccessToken()).toBe('access-1');
    expect(warn).toHaveBeenCalled();
  });
});

describe('a store that cannot take the session over', () => {
  it('keeps the session where it was', async () => {
    localStorage.setItem('accessToken', 'access-0');
    reloadStoredSession();
    const { backend } = vault({}, { failWrites: true });
    await expect(installSessionStorageBackend(backend)).rejects.toThrow('vault locked');
    expect(localStorage.getItem('accessToken')).toBe('access-0');
    writeSignedInSession(session);
    expect(localStorage.getItem('accessToken')).toBe('access-1');
  });
});
