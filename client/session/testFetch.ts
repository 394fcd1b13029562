// A recording stand-in for the service's HTTP side, for unit tests of the session and the
// endpoint families. Each request is recorded and answered by the test's handler.
import { vi } from 'vitest';
import type { SessionRecord } from './types';

export interface RecordedRequest {
  method: string;
  url: string;
  /** Path after the API base, without the query. */
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  /** Parsed JSON body; undefined when none was sent. */
  body: unknown;
}

export type FetchHandler = (request: RecordedRequest) => Response | Promise<Response>;

export function json(data: unknown, status = 200): Response {
  return new Response(JSON.stringify(data), { status, headers: { 'Content-Type': 'application/json' } });
}

export function empty(status = 204): Response {
  return new Response(null, { status });
}

/** A JWT whose payload holds `exp` the given number of seconds from now (or no exp at all). */
export function makeToken(secondsFromNow: number | null, label = 'token'): string {
  const encode = (value: unknown) =>
    btoa(JSON.stringify(value)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  const claims: Record<string, unknown> = { sub: label };
  if (secondsFromNow !== null) claims.exp = Math.floor(Date.now() / 1000) + secondsFromNow;
  return `${encode({ alg: 'HS256', typ: 'JWT' })}.${encode(claims)}.${label}`;
}

export function sessionAnswer(accessToken: string, refreshToken = 'refresh-2', id = 'user-1'): SessionRecord {
  return {
    accessToken,
    refreshToken,
    user: {
      id,
      username: 'ada',
      displayName: 'Ada',
      email: 'ada@example.test',
      avatarUrl: null,
      bannerUrl: null,
      aboutMe: null,
      pronouns: null,
      status: 'online',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    },
  };
}

/** Replaces the global fetch with a recorder; returns the log. */
export function installFetch(handler: FetchHandler, base = 'http://127.0.0.1:8787/api') {
  const requests: RecordedRequest[] = [];
  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    const parsed = new URL(url);
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name.toLowerCase()] = value;
    });
    const request: RecordedRequest = {
      method: init.method ?? 'GET',
      url,
      path: url.startsWith(base) ? parsed.pathname.slice(new URL(base).pathname.length) : parsed.pathname,
      query: Object.fromEntries(parsed.searchParams.entries()),
      headers,
      body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined,
    };
    requests.push(request);
    return handler(request);
  });
  vi.stubGlobal('fetch', fetchMock);
  return { requests, fetchMock };
}

/** A promise whose settling the test controls. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
