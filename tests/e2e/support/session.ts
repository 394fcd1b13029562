// Signing a demo user in without the form: the service's sign-in answer is stored the way the
// client stores a session, so the next page load starts signed in.
import type { Page } from 'playwright-core';
import { E2E_PASSWORD, E2E_SERVICE_PORT } from './devService.ts';

export { until } from '../../../devservice/test/helpers.ts';

export const SERVICE_ORIGIN = `http://127.0.0.1:${E2E_SERVICE_PORT}`;

export interface DemoSession {
  accessToken: string;
  refreshToken: string;
  user: { id: string; username: string; displayName: string };
}

/** Signs a demo user in through the REST API. */
export async function signInDemo(username: string, password = E2E_PASSWORD): Promise<DemoSession> {
  const answer = await fetch(`${SERVICE_ORIGIN}/api/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ identifier: username, password }),
  });
  if (!answer.ok) throw new Error(`sign-in of ${username} failed: ${answer.status} ${await answer.text()}`);
  return (await answer.json()) as DemoSession;
}

/** Opens the page at `url` signed in as the demo user. */
export async function openSignedIn(page: Page, url: string, username: string): Promise<DemoSession> {
  const session = await signInDemo(username);
  await page.goto(url, { waitUntil: 'load' });
  await page.evaluate((s) => {
    localStorage.setItem('accessToken', s.accessToken);
    localStorage.setItem('refreshToken', s.refreshToken);
    localStorage.setItem('user', JSON.stringify(s.user));
  }, session);
  await page.reload({ waitUntil: 'load' });
  return session;
}

/** A REST call to the service as the given session. */
export async function serviceCall(
  session: DemoSession,
  method: string,
  path: string,
  body?: unknown,
): Promise<Response> {
  return fetch(`${SERVICE_ORIGIN}/api${path}`, {
    method,
    headers: {
      authorization: `Bearer ${session.accessToken}`,
      ...(body === undefined ? {} : { 'content-type': 'application/json' }),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** Posts to one of the service's test controls. */
export async function testControl(method: string, path: string, body?: unknown): Promise<Response> {
  return fetch(`${SERVICE_ORIGIN}/__test${path}`, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
}

/** The JSON body of a successful answer; any other answer fails with its status and text. */
export async function json<T>(response: Response): Promise<T> {
  if (!response.ok) throw new Error(`${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

/** The id of the server with the given name, among the servers the session's user belongs to. */
export async function serverIdOf(session: DemoSession, name: string): Promise<string> {
  const servers = await json<{ id: string; name: string }[]>(await serviceCall(session, 'GET', '/servers'));
  const found = servers.find((entry) => entry.name === name);
  if (!found) throw new Error(`${session.user.username} is not a member of a server named ${name}`);
  return found.id;
}

/** The ids of a server's channels by channel name. */
export async function channelIdsOf(session: DemoSession, serverName: string): Promise<Record<string, string>> {
  const serverId = await serverIdOf(session, serverName);
  const channels = await json<{ id: string; name: string }[]>(
    await serviceCall(session, 'GET', `/servers/${serverId}/channels`),
  );
  return Object.fromEntries(channels.map((channel) => [channel.name, channel.id]));
}
