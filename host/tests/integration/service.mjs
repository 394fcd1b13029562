// The local service for the tests that run the real client bundle in the host:
// started inside a test's desktop on port 8787 (where the local build's client
// looks for it), called as a signed-in user, and handing a session to the host
// the way the desktop client signs in (a hand-off code as a deep link).

import assert from 'node:assert/strict';
import path from 'node:path';
import { hostBinary, repoRoot, waitFor } from './harness.mjs';

export const SERVICE_PORT = 8787;
const API = `http://127.0.0.1:${SERVICE_PORT}/api`;

/** Starts devservice in `desktop` with `password` for the demo accounts; resolves once it answers. */
export async function startLocalService(desktop, password) {
  const service = desktop.spawn('devservice', path.join(repoRoot, 'node_modules/.bin/tsx'), [path.join(repoRoot, 'devservice/src/main.ts')], {
    DEVSERVICE_PORT: String(SERVICE_PORT),
    DEVSERVICE_DEMO_PASSWORD: password,
  });
  await waitFor('the local service', async () => {
    if (!service.running) {
      const error = new Error(`the local service ended (is port ${SERVICE_PORT} taken?): ${service.output}`);
      error.fatal = true;
      throw error;
    }
    return (await fetch(`${API}/auth/login`, { method: 'OPTIONS' }).catch(() => null)) !== null;
  }, { timeoutMs: 60000 });
  return service;
}

/** One REST call as the signed-in `session`; resolves with the parsed answer, rejects on an error status. */
export async function call(session, method, urlPath, body) {
  const response = await fetch(`${API}${urlPath}`, {
    method,
    headers: { authorization: `Bearer ${session.accessToken}`, ...(body === undefined ? {} : { 'content-type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${method} ${urlPath}: ${response.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

export async function signIn(username, password) {
  const response = await fetch(`${API}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ identifier: username, password }),
  });
  assert.equal(response.status, 200, await response.clone().text());
  return response.json();
}

/** Signs the running host in as `session`: a hand-off code handed over by a second instance as a deep link. */
export async function handOffTo(desktop, session, name = 'corvane-handoff') {
  const handoff = await call(session, 'POST', '/auth/handoff');
  const second = desktop.spawn(name, hostBinary, [`corvane://auth?code=${encodeURIComponent(handoff.code)}`]);
  assert.deepEqual(await second.waitExit(30000), { code: 0, signal: null }, second.output);
}
