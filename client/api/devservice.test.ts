// @vitest-environment node
// The session and the REST client against the real local service.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startDevService, type DevService } from '../../devservice/src/index';
import { apiOrigin } from '../session/serviceSettings';
import { describeApiError } from '../session/describeApiError';
import { decodeTokenExpiry } from '../session/tokens';
import { getStoredAccessToken, getStoredRefreshToken, writeSignedInSession, clearStoredSession } from '../session/tokenStorage';
import { usePreferencesStore } from '../stores/preferencesStore';
import { authApi, userApi } from './index';

// Web storage of the page, which Node lacks: a small in-memory stand-in.
class MemoryStorage implements Storage {
  private values = new Map<string, string>();
  get length() {
    return this.values.size;
  }
  clear() {
    this.values.clear();
  }
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  key(index: number) {
    return [...this.values.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
  setItem(key: string, value: string) {
    this.values.set(key, String(value));
  }
}
vi.stubGlobal('localStorage', new MemoryStorage());
vi.stubGlobal('sessionStorage', new MemoryStorage());

let service: DevService;
const realFetch = globalThis.fetch;

beforeAll(async () => {
  usePreferencesStore.getState().setLocalePreference('en');
  service = await startDevService({ port: 0, quiet: true, accessTokenSeconds: 30 });
  // The client is built for the service's usual origin; send its requests to this instance's port.
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    return realFetch(url.startsWith(apiOrigin) ? service.url + url.slice(apiOrigin.length) : url, init);
  });
});

afterAll(async () => {
  await service.close();
});

afterEach(() => {
  clearStoredSession();
});

describe('against the local service', () => {
  it('a wrong password is refused with the translated text and no sign-out', async () => {
    const failure = await authApi.login('deniz', 'not-the-password').catch((error: unknown) => error);
    expect(describeApiError(failure, 'login.error.generic')).toBe('The username or password is incorrect.');
    expect(service.context.counters.refreshes).toBe(0);
  });

  it('an access token expiring in 30 s is renewed once before the next request', async () => {
    const session = await authApi.login('deniz', 'corvane-demo');
    const exp = decodeTokenExpiry(session.accessToken);
    expect(exp).not.toBeNull();
    expect((exp ?? 0) - Date.now() / 1000).toBeLessThanOrEqual(30);
    writeSignedInSession(session);
    service.context.opts.accessTokenSeconds = 3600;
    const refreshesBefore = service.context.counters.refreshes;

    const me = await userApi.getMe();
    expect(me.username).toBe('deniz');
    expect(service.context.counters.refreshes).toBe(refreshesBefore + 1);
    expect(getStoredAccessToken()).not.toBe(session.accessToken);
    expect(getStoredRefreshToken()).not.toBe(session.refreshToken);

    await userApi.getMe();
    expect(service.context.counters.refreshes).toBe(refreshesBefore + 1);
  });
});
