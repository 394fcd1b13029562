// Shared set-up of the devservice tests: an in-process service on a free port and small REST helpers.
import { startDevService, type DevService, type DevServiceOptions } from '../src/index.js';

export const PASSWORD = 'test-password-1';

export async function start(options: DevServiceOptions = {}): Promise<DevService> {
  return startDevService({ port: 0, testControls: true, quiet: true, demoPassword: PASSWORD, ...options });
}

export interface Answer<T = any> {
  status: number;
  body: T;
  headers: Headers;
}

export async function call<T = any>(
  base: string,
  method: string,
  path: string,
  opts: { token?: string; body?: unknown; raw?: string; headers?: Record<string, string> } = {},
): Promise<Answer<T>> {
  const headers: Record<string, string> = { ...(opts.headers ?? {}) };
  if (opts.token) headers.authorization = `Bearer ${opts.token}`;
  let body: string | undefined;
  if (opts.raw !== undefined) {
    body = opts.raw;
    headers['content-type'] ??= 'application/json';
  } else if (opts.body !== undefined) {
    body = JSON.stringify(opts.body);
    headers['content-type'] = 'application/json';
  }
  const res = await fetch(base + path, { method, headers, body });
  const text = await res.text();
  let parsed: unknown = text;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    /* not JSON */
  }
  return { status: res.status, body: parsed as T, headers: res.headers };
}

export interface Session {
  accessToken: string;
  refreshToken: string;
  user: { id: string; username: string; displayName: string };
}

export async function login(svc: DevService, username: string): Promise<Session> {
  const r = await call<Session>(svc.url, 'POST', '/api/auth/login', {
    body: { identifier: username, password: PASSWORD },
  });
  if (r.status !== 200) throw new Error(`login ${username}: ${r.status} ${JSON.stringify(r.body)}`);
  return r.body;
}

/** A small REST client bound to one signed-in user. */
export function client(svc: DevService, s: Session) {
  return (method: string, path: string, body?: unknown) =>
    call(svc.url, method, `/api${path}`, { token: s.accessToken, body });
}

/**
 * Polls `check` (sync or async) until it gives something truthy, and returns that; fails naming
 * `what` after the time-out. The one polling helper of the devservice, client and end-to-end tests.
 */
export async function until<T>(
  check: () => T | null | undefined | false | Promise<T | null | undefined | false>,
  what: string,
  timeoutMs = 10_000,
  intervalMs = 20,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}

export function waitFor<T>(check: () => T | undefined | false, timeoutMs = 5000, what = 'condition'): Promise<T> {
  return until(check, what, timeoutMs);
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** Ids of the demo workspace, looked up by name. */
export async function demo(svc: DevService, s: Session) {
  const api = client(svc, s);
  const servers = (await api('GET', '/servers')).body as { id: string; name: string }[];
  const lounge = servers.find((x) => x.name === 'Corvane Lounge')!;
  const channels = (await api('GET', `/servers/${lounge.id}/channels`)).body as {
    id: string;
    name: string;
    type: string;
  }[];
  const byName = (n: string) => channels.find((c) => c.name === n)?.id ?? '';
  const users = new Map([...svc.context.world.users.values()].map((u) => [u.username, u.id]));
  const roles = (await api('GET', `/servers/${lounge.id}/roles`)).body as { id: string; name: string }[];
  return {
    lounge: lounge.id,
    general: byName('general'),
    random: byName('random'),
    announcements: byName('announcements'),
    lobbyVoice: byName('Lounge'),
    channels,
    roles: Object.fromEntries(roles.map((r) => [r.name, r.id])) as Record<string, string>,
    user: (name: string) => users.get(name)!,
    modRoomId: [...svc.context.world.channels.values()].find((c) => c.serverId === lounge.id && c.name === 'mod-room')!
      .id,
  };
}
