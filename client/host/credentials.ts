// The session's tokens in the operating system's credential store, through the
// host. Inside the host this backend replaces the page's local storage, so no
// token stays in the web view's storage on disk; the token module keeps its
// in-memory cache in front of it.
import { installSessionStorageBackend, SESSION_SECRET_KEYS } from '../session/tokenStorage';
import type { SessionSecrets, SessionStorageBackend } from '../session/tokenStorage';
import { invokeShell, isDesktopHost } from './bridge';

export const hostCredentialBackend: SessionStorageBackend = {
  name: 'credential-store',
  async load() {
    const values: SessionSecrets = {};
    const read = await Promise.all(SESSION_SECRET_KEYS.map((key) => invokeShell('credentials.get', { key })));
    SESSION_SECRET_KEYS.forEach((key, index) => {
      const value = read[index];
      if (typeof value === 'string') values[key] = value;
    });
    return values;
  },
  async write(key, value) {
    await invokeShell('credentials.set', { key, value });
  },
  async remove(key) {
    await invokeShell('credentials.delete', { key });
  },
};

/** Keeps the session in this page's memory only: the store of last resort. */
function memoryBackend(): SessionStorageBackend {
  const values = new Map<string, string>();
  return {
    name: 'memory',
    load: () => Object.fromEntries(values) as SessionSecrets,
    write: (key, value) => void values.set(key, value),
    remove: (key) => void values.delete(key),
  };
}

/**
 * Inside the host, moves the session into the credential store (a session left in local
 * storage by an earlier run moves over and is removed there). When the store cannot be
 * read, the session stays in memory for this page only rather than on disk in the clear.
 * Outside the host nothing changes. Resolves with the backend now in use.
 */
export async function installHostCredentialStore(): Promise<string> {
  if (!isDesktopHost()) return 'local-storage';
  try {
    await installSessionStorageBackend(hostCredentialBackend);
    return hostCredentialBackend.name;
  } catch (reason) {
    console.warn('[app] the credential store is not available; the session is kept for this run only', reason);
    await installSessionStorageBackend(memoryBackend());
    return 'memory';
  }
}
