// For the shell's view tests: the local service in-process, the client's requests sent to it, and
// a signed-in demo user. The chat hub module is replaced in those tests (its own tests and the
// end-to-end suite run the real connection).
import { vi } from 'vitest';
import { startDevService, type DevService } from '../../../devservice/src/index';
import type { ServerRecord } from '../../api/types';
import { apiOrigin } from '../../session/serviceSettings';
import { useAuthStore } from '../../stores/authStore';

export const DEMO_PASSWORD = 'shell-test-password';

export interface TestService {
  service: DevService;
  /** Signs a demo user in (stores the session); returns their access token. */
  signIn(username: string): Promise<string>;
  /** Calls a REST route directly, as the given token (or a test control route without one). */
  call(method: string, path: string, body?: unknown, token?: string): Promise<{ status: number; data: unknown }>;
  serverNamed(token: string, name: string): Promise<ServerRecord>;
  close(): Promise<void>;
}

export async function startTestService(): Promise<TestService> {
  const service = await startDevService({ port: 0, quiet: true, testControls: true, demoPassword: DEMO_PASSWORD });
  const pageFetch = globalThis.fetch;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    return pageFetch(url.startsWith(apiOrigin) ? service.url + url.slice(apiOrigin.length) : url, init);
  });

  const call: TestService['call'] = async (method, path, body, token) => {
    const headers: Record<string, string> = {};
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (token) headers.Authorization = `Bearer ${token}`;
    const response = await pageFetch(service.url + path, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
    const text = await response.text();
    return { status: response.status, data: text ? (JSON.parse(text) as unknown) : null };
  };

  return {
    service,
    call,
    async signIn(username) {
      const { status, data } = await call('POST', '/api/auth/login', { identifier: username, password: DEMO_PASSWORD });
      if (status !== 200) throw new Error(`signing ${username} in answered ${status}`);
      const session = data as { accessToken: string; refreshToken: string; user: Parameters<ReturnType<typeof useAuthStore.getState>['setAuth']>[0] };
      useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
      return session.accessToken;
    },
    async serverNamed(token, name) {
      const { data } = await call('GET', '/api/servers', undefined, token);
      const found = (data as ServerRecord[]).find((server) => server.name === name);
      if (!found) throw new Error(`no server named ${name}`);
      return found;
    },
    async close() {
      vi.unstubAllGlobals();
      await service.close();
    },
  };
}
