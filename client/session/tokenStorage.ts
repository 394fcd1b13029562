// The one owner of the stored session (access token, refresh token, user record).
//
// Every read is answered from an in-memory cache that is filled once from a storage backend.
// In a browser build and in tests the backend is the page's local storage; the desktop host can
// install a backend over the operating system's credential store (which answers asynchronously),
// so the rest of the client never touches the secrets' storage directly.
import type { SessionRecord, UserRecord } from './types';

export type SessionSecretKey = 'accessToken' | 'refreshToken' | 'user';
export type SessionSecrets = Partial<Record<SessionSecretKey, string>>;

export const SESSION_SECRET_KEYS: readonly SessionSecretKey[] = ['accessToken', 'refreshToken', 'user'];
/** Session-storage key of the voice resume record; cleared with the session. */
export const VOICE_RESUME_KEY = 'corvane.voice.resume';

/** Where the session's values live between runs. */
export interface SessionStorageBackend {
  /** A short name for diagnostics. */
  readonly name: string;
  /** Reads every stored value; what it returns fills the memory cache. */
  load(): SessionSecrets | Promise<SessionSecrets>;
  write(key: SessionSecretKey, value: string): void | Promise<void>;
  remove(key: SessionSecretKey): void | Promise<void>;
}

function webStorage(kind: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    return typeof globalThis[kind] === 'undefined' ? null : globalThis[kind];
  } catch {
    return null;
  }
}

/** The page's local storage, used wherever no safer store has been installed. */
export const localStorageBackend: SessionStorageBackend = {
  name: 'local-storage',
  load() {
    const storage = webStorage('localStorage');
    const values: SessionSecrets = {};
    if (!storage) return values;
    for (const key of SESSION_SECRET_KEYS) {
      const value = storage.getItem(key);
      if (value !== null) values[key] = value;
    }
    return values;
  },
  write(key, value) {
    webStorage('localStorage')?.setItem(key, value);
  },
  remove(key) {
    webStorage('localStorage')?.removeItem(key);
  },
};

let backend: SessionStorageBackend = localStorageBackend;
let cache: Map<SessionSecretKey, string> | null = null;
let pendingWrites: Promise<void> = Promise.resolve();
let generation = 0;

function fillCache(values: SessionSecrets): Map<SessionSecretKey, string> {
  const next = new Map<SessionSecretKey, string>();
  for (const key of SESSION_SECRET_KEYS) {
    const value = values[key];
    if (typeof value === 'string') next.set(key, value);
  }
  return next;
}

function loadedCache(): Map<SessionSecretKey, string> {
  if (cache) return cache;
  const loaded = backend.load();
  if (loaded instanceof Promise) {
    // An asynchronous backend must be installed with installSessionStorageBackend, which
    // waits for its values; until then nothing is known.
    cache = new Map();
  } else {
    cache = fillCache(loaded);
  }
  return cache;
}

// Backend writes keep their order; a failing write is reported and does not stop later ones.
// A synchronous backend (local storage) is written at once, so nothing is lost to a reload
// that follows immediately.
let asyncWritesPending = 0;

function reportWriteFailure(error: unknown): void {
  console.warn(`[session] the ${backend.name} store could not be updated`, error);
}

function persist(operation: () => void | Promise<void>): void {
  if (asyncWritesPending === 0) {
    let result: void | Promise<void>;
    try {
      result = operation();
    } catch (error) {
      reportWriteFailure(error);
      return;
    }
    if (!(result instanceof Promise)) return;
    asyncWritesPending += 1;
    pendingWrites = result.catch(reportWriteFailure).finally(() => {
      asyncWritesPending -= 1;
    });
    return;
  }
  asyncWritesPending += 1;
  pendingWrites = pendingWrites
    .then(operation)
    .catch(reportWriteFailure)
    .finally(() => {
      asyncWritesPending -= 1;
    });
}

function setValue(key: SessionSecretKey, value: string): void {
  loadedCache().set(key, value);
  const target = backend;
  persist(() => target.write(key, value));
}

function removeValue(key: SessionSecretKey): void {
  loadedCache().delete(key);
  const target = backend;
  persist(() => target.remove(key));
}

/**
 * Replaces the storage backend. Its values are loaded into the cache; when it holds no session
 * but the previous backend did, the session moves over and is removed from the previous one.
 */
export async function installSessionStorageBackend(next: SessionStorageBackend): Promise<void> {
  const previous = backend;
  const previousValues = new Map(loadedCache());
  await pendingWrites;
  const loaded = fillCache(await next.load());
  if (loaded.size === 0 && previousValues.size > 0) {
    // Copy first; if the new store refuses, the previous one stays in use and keeps the session.
    for (const [key, value] of previousValues) {
      await next.write(key, value);
    }
    backend = next;
    cache = previousValues;
    for (const key of previousValues.keys()) {
      try {
        await previous.remove(key);
      } catch (error) {
        console.warn(`[session] the ${previous.name} store could not be emptied`, error);
      }
    }
  } else {
    backend = next;
    cache = loaded;
  }
}

/** Forgets the cache so the next read loads the backend again (after the storage changed elsewhere). */
export function reloadStoredSession(): void {
  cache = null;
}

/** Resolves once every write issued so far has reached the backend. */
export function flushSessionWrites(): Promise<void> {
  return pendingWrites;
}

/** A counter that moves on whenever the signed-in session is replaced or ended. */
export function getSessionGeneration(): number {
  return generation;
}

function readToken(key: 'accessToken' | 'refreshToken'): string | null {
  const value = loadedCache().get(key)?.trim();
  return value ? value : null;
}

/** The stored access token, trimmed, or null when absent or blank. */
export function getStoredAccessToken(): string | null {
  return readToken('accessToken');
}

/** The stored refresh token, trimmed, or null when absent or blank. */
export function getStoredRefreshToken(): string | null {
  return readToken('refreshToken');
}

/** The stored user record's JSON text, or null. */
export function getStoredUserText(): string | null {
  return loadedCache().get('user') ?? null;
}

/** The `id` of the stored user record, or null when absent, unreadable or without an id. */
export function getStoredUserId(): string | null {
  const text = getStoredUserText();
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed === 'object' && parsed !== null) {
      const id = (parsed as { id?: unknown }).id;
      if (typeof id === 'string' && id !== '') return id;
    }
  } catch {
    // An unreadable record counts as no user.
  }
  return null;
}

/** True when an access token is stored. */
export function hasStoredSession(): boolean {
  return getStoredAccessToken() !== null;
}

function writeSessionValues(session: SessionRecord): void {
  setValue('accessToken', session.accessToken);
  setValue('refreshToken', session.refreshToken);
  setValue('user', JSON.stringify(session.user));
}

/**
 * Stores a session that a sign-in, registration or hand-off just produced. It starts a new
 * session generation, so a refresh of an earlier session that settles later is discarded.
 */
export function writeSignedInSession(session: SessionRecord): void {
  generation += 1;
  writeSessionValues(session);
}

/** Stores the renewed tokens of the current session (same generation). */
export function writeRenewedSession(session: SessionRecord): void {
  writeSessionValues(session);
}

/** Rewrites the stored user record (after a profile change). */
export function writeStoredUser(user: UserRecord): void {
  setValue('user', JSON.stringify(user));
}

/** Removes the stored session and the voice resume record, and ends the session generation. */
export function clearStoredSession(): void {
  generation += 1;
  for (const key of SESSION_SECRET_KEYS) removeValue(key);
  try {
    webStorage('sessionStorage')?.removeItem(VOICE_RESUME_KEY);
  } catch {
    // Session storage unavailable: there is no resume record to remove.
  }
}
