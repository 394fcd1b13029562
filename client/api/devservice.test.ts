// @vitest-environment node
// The session and the REST client against the real local service.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startDevService, type DevService } from '../../devservice/src/index';
import { installMemoryStorage, routeApiTo } from '../test/devservice';
import { describeApiError } from '../session/describeApiError';
import { decodeTokenExpiry } from '../session/tokens';
import {
  getStoredAccessToken,
  getStoredRefreshToken,
  writeSignedInSession,
  clearStoredSession,
} from '../session/tokenStorage';
import { usePreferencesStore } from '../stores/preferencesStore';
import { authApi, userApi } from './index';

installMemoryStorage();

let service: DevService;

beforeAll(async () => {
  usePreferencesStore.getState().setLocalePreference('en');
  service = await startDevService({ port: 0, quiet: true, accessTokenSeconds: 30 });
  routeApiTo(service.url);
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
