// @vitest-environment node
// A refused access token met at once by REST calls, authenticated fetches and the chat hub's start,
// in every order and under load, with the real SignalR client against the real local service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installMemoryStorage, until } from '../test/devservice';
import { useTestService } from '../test/serviceSession';
import { api } from '../session/apiClient';
import { apiBaseUrl } from '../session/serviceSettings';
import { reloadStoredSession } from '../session/tokenStorage';
import { authFetch } from '../session/tokens';
import { useAuthStore } from '../stores/authStore';
import { useConnectionStore } from '../stores/connectionStore';
import { registerSignedInStoreResets } from '../views/auth/storeResets';
import { hubGroupState, restartSignalR, setChatHubUrl, startSignalR } from './chatHub';

installMemoryStorage();

const svc = useTestService();

/** The promise's value, or a failure naming what never settled. */
function settlesWithin<T>(promise: Promise<T>, what: string, timeoutMs = 8000): Promise<T> {
  return Promise.race([
    promise,
    new Promise<never>((_, reject) => setTimeout(() => reject(new Error(`${what} never settled`)), timeoutMs)),
  ]);
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const refreshes = () => svc.service.context.counters.refreshes;
const connected = () =>
  useConnectionStore.getState().status === 'connected' && hubGroupState().connectionState === 'Connected';

async function signInRevoked(username: string): Promise<void> {
  await svc.signIn(username);
  const me = useAuthStore.getState().user!;
  // The access token stops working; the refresh token still renews the session.
  await svc.control('POST', `/__test/users/${me.id}/revoke`, { access: true, refresh: false });
}

beforeAll(() => {
  setChatHubUrl(`${svc.service.url}/hubs/chat`);
  registerSignedInStoreResets();
});

beforeEach(() => {
  reloadStoredSession();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});

afterEach(async () => {
  await svc.call('DELETE', '/__test/failures');
  await useAuthStore.getState().logout();
});

afterAll(() => {
  setChatHubUrl(null);
});

describe('a refused token met by REST and the hub start at once', () => {
  it.each([
    [
      'the REST renewal is under way when the hub start is refused',
      'rest',
      { method: 'POST', path: '/api/auth/refresh', delayMs: 400 },
    ],
    [
      'the hub start is refused first and a REST 401 joins its renewal',
      'hub',
      { method: 'POST', path: '/api/auth/refresh', delayMs: 400 },
    ],
    [
      'the hub start is refused only after the REST renewal is done',
      'rest',
      { method: 'POST', path: '/hubs/chat/negotiate', delayMs: 400 },
    ],
  ])(
    '%s: every call settles after one renewal and the hub ends connected, with a working Reconnect',
    { timeout: 20000 },
    async (_label, first, delay) => {
      await signInRevoked('mert');
      await svc.control('POST', '/__test/failures', { ...delay, count: 1 });
      const before = refreshes();

      let rest: Promise<unknown>;
      let hub: Promise<void>;
      if (first === 'rest') {
        rest = api.get('/users/me');
        await pause(100);
        hub = startSignalR();
      } else {
        hub = startSignalR();
        await pause(100);
        rest = api.get('/users/me');
      }
      await expect(settlesWithin(rest, 'the REST call')).resolves.toMatchObject({ status: 200 });
      await settlesWithin(hub, 'the hub start');
      await until(connected, 'a connected hub');
      // The restart the REST renewal asked for runs after it; it ends connected too.
      await pause(300);
      await until(connected, 'a connected hub after the restart');
      expect(refreshes() - before).toBe(1);

      await settlesWithin(restartSignalR(), 'Reconnect');
      expect(connected()).toBe(true);
      expect(refreshes() - before).toBe(1);
    },
  );
});

describe('one renewal under load', () => {
  it(
    '100 concurrent requests with a revoked token through REST, authFetch and the hub, half answered late, renew once',
    { timeout: 30000 },
    async () => {
      await svc.signIn('deniz');
      await startSignalR();
      expect(connected()).toBe(true);
      const me = useAuthStore.getState().user!;
      await svc.control('POST', `/__test/users/${me.id}/revoke`, { access: true, refresh: false });
      // Half of each path's refusals come back after the renewal is long done.
      await svc.control('POST', '/__test/failures', { method: 'GET', path: '/api/users/me', delayMs: 600, count: 25 });
      await svc.control('POST', '/__test/failures', { method: 'GET', path: '/api/friends', delayMs: 600, count: 25 });
      const before = refreshes();

      const restCalls = Array.from({ length: 50 }, () => api.get('/users/me').then((answer) => answer.status));
      const fetches = Array.from({ length: 49 }, () =>
        authFetch(`${apiBaseUrl}/friends`).then((response) => response?.status ?? 0),
      );
      const hub = restartSignalR();

      const statuses = await settlesWithin(Promise.all([...restCalls, ...fetches]), 'the requests', 15000);
      expect(statuses).toEqual(Array(99).fill(200));
      await settlesWithin(hub, 'the hub restart');
      await until(connected, 'a connected hub');
      await pause(300);
      await until(connected, 'a connected hub after the restart');
      expect(refreshes() - before).toBe(1);
    },
  );
});
