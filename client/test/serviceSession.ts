// Client tests against the real local service, started in-process on a free port: the client's
// requests are routed to it, demo users sign in with the service's demo password, and its test
// controls (reset, request log, injected failures) are one call away. View tests replace the chat
// hub module (its own tests and the end-to-end suite run the real connection).
import { afterAll, beforeAll, beforeEach, vi } from 'vitest';
import { startDevService, type DevService } from '../../devservice/src/index';
import type { ChannelRecord, ServerRecord } from '../api/types';
import { useAuthStore } from '../stores/authStore';
import { usePreferencesStore } from '../stores/preferencesStore';
import { useServerStore } from '../stores/serverStore';
import { routeApiTo } from './devservice';

export const DEMO_PASSWORD = 'shell-test-password';

/** One entry of the service's request log (JSON bodies are objects; `status` is set once answered). */
export interface LoggedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  body: Record<string, unknown> | null;
  status?: number;
}

export interface TestService {
  service: DevService;
  /** Signs a demo user in (stores the session); returns their access token. */
  signIn(username: string): Promise<string>;
  /** Another demo user's access token, for acting as them without touching the signed-in session. */
  tokenOf(username: string): Promise<string>;
  /** Calls a REST route directly, as the given token (or a test control route without one). */
  call(method: string, path: string, body?: unknown, token?: string): Promise<{ status: number; data: unknown }>;
  /** Calls a route (a test control one, or another as the given token) and returns what it answered; throws when the service refuses. */
  control<T = unknown>(method: string, path: string, body?: unknown, token?: string): Promise<T>;
  /** The requests the service answered since its log was last cleared. */
  requests(): Promise<LoggedRequest[]>;
  serverNamed(token: string, name: string): Promise<ServerRecord>;
  close(): Promise<void>;
}

type SignedInUser = Parameters<ReturnType<typeof useAuthStore.getState>['setAuth']>[0];

export async function startTestService(): Promise<TestService> {
  const service = await startDevService({ port: 0, quiet: true, testControls: true, demoPassword: DEMO_PASSWORD });
  const pageFetch = routeApiTo(service.url);

  const call: TestService['call'] = async (method, path, body, token) => {
    const headers: Record<string, string> = {};
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    if (token) headers.Authorization = `Bearer ${token}`;
    const response = await pageFetch(service.url + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    return { status: response.status, data: text ? (JSON.parse(text) as unknown) : null };
  };

  const logIn = async (username: string) => {
    const { status, data } = await call('POST', '/api/auth/login', { identifier: username, password: DEMO_PASSWORD });
    if (status !== 200) throw new Error(`signing ${username} in answered ${status}`);
    return data as { accessToken: string; refreshToken: string; user: SignedInUser };
  };

  return {
    service,
    call,
    async signIn(username) {
      const session = await logIn(username);
      useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
      return session.accessToken;
    },
    async tokenOf(username) {
      return (await logIn(username)).accessToken;
    },
    async control<T>(method: string, path: string, body?: unknown, token?: string) {
      const { status, data } = await call(method, path, body, token);
      if (status < 200 || status > 299) throw new Error(`${method} ${path}: ${status}`);
      return data as T;
    },
    async requests() {
      return (await call('GET', '/__test/requests')).data as LoggedRequest[];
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

/**
 * Runs a test file against one service instance: started with English texts before the first test
 * and closed after the last. Unless `resetEachTest` is false, the service's data goes back to the
 * seed before each test (ahead of the file's own `beforeEach`). The returned handle forwards to the
 * running instance, so the file can hold it in a constant.
 */
export function useTestService({ resetEachTest = true }: { resetEachTest?: boolean } = {}): TestService {
  let running: TestService | undefined;
  const svc = () => {
    if (!running) throw new Error('the test service is not running');
    return running;
  };

  beforeAll(async () => {
    usePreferencesStore.getState().setLocalePreference('en');
    running = await startTestService();
  });
  afterAll(async () => {
    await running?.close();
    running = undefined;
  });
  if (resetEachTest) {
    beforeEach(async () => {
      await svc().call('POST', '/__test/reset');
    });
  }

  return {
    get service() {
      return svc().service;
    },
    signIn: (username) => svc().signIn(username),
    tokenOf: (username) => svc().tokenOf(username),
    call: (method, path, body, token) => svc().call(method, path, body, token),
    control: <T>(method: string, path: string, body?: unknown, token?: string) =>
      svc().control<T>(method, path, body, token),
    requests: () => svc().requests(),
    serverNamed: (token, name) => svc().serverNamed(token, name),
    close: () => svc().close(),
  };
}

/** The seeded lounge as a signed-in user sees it. */
export interface SignedInLounge {
  token: string;
  lounge: ServerRecord;
  channels: ChannelRecord[];
}

/** Signs the user in and fetches the seeded "Corvane Lounge" with its channels. */
export async function signInToLounge(svc: TestService, username = 'deniz'): Promise<SignedInLounge> {
  const token = await svc.signIn(username);
  const lounge = await svc.serverNamed(token, 'Corvane Lounge');
  const channels = (await svc.call('GET', `/api/servers/${lounge.id}/channels`, undefined, token))
    .data as ChannelRecord[];
  return { token, lounge, channels };
}

/** Puts one server and its channels into the server store, as the sidebar has them once it is open. */
export function showServer(server: ServerRecord, channels: ChannelRecord[]): void {
  useServerStore.getState().setServers([server]);
  useServerStore.getState().setChannels(server.id, channels);
}

/** The channel of that name; throws when there is none, so a test fails at the cause. */
export function findChannel(channels: ChannelRecord[], name: string): ChannelRecord {
  const found = channels.find((channel) => channel.name === name);
  if (!found) throw new Error(`no channel ${name}`);
  return found;
}

/**
 * Puts `count` older messages by mert at the start of a channel or conversation, written straight
 * into the service's data so that the history spans several pages. `text` words the n-th (from 1).
 */
export function seedOlderMessages(svc: TestService, roomId: string, count: number, text: (n: number) => string): void {
  const world = svc.service.context.world;
  const list = world.roomMessages(roomId);
  const author = [...world.users.values()].find((user) => user.username === 'mert')!;
  const start = Date.parse(list[0].createdAt) - count * 60_000;
  const older = Array.from({ length: count }, (_, i) => ({
    id: world.newId(),
    roomId,
    authorId: author.id,
    content: text(i + 1),
    createdAt: new Date(start + i * 60_000).toISOString(),
    editedAt: null,
    replyToId: null,
    reactions: [],
    attachments: [],
    linkPreview: null,
    pinnedAt: null,
    revisions: [],
  }));
  list.unshift(...older);
  for (const message of older) world.messageIndex.set(message.id, message);
}
