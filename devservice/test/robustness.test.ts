import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import WebSocket from 'ws';
import { start, call, login, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
let s: Session;
before(async () => {
  svc = await start();
  s = await login(svc, 'deniz');
});
after(async () => svc.close());

const HOSTILE_BODIES: (string | undefined)[] = [
  undefined,
  '[]',
  '"text"',
  '{',
  '{"__proto__":{"polluted":1}}',
  JSON.stringify({
    content: { nested: true },
    name: ['x'],
    userIds: 'all',
    roleIds: [1, 2],
    limit: -1,
    status: 7,
    overrides: 'none',
  }),
  JSON.stringify({ content: 'x'.repeat(200_000), name: 'y'.repeat(5000) }),
  JSON.stringify(Object.fromEntries(Array.from({ length: 50 }, (_, i) => [`k${i}`, { deep: [[[[null]]]] }]))),
];
const HOSTILE_IDS = ['__proto__', '..%2F..%2Fetc%00' + 'a'.repeat(200), '%E0%A4%A', 'a%25b'];
// Routes that end the test's own session are left out: they would only make the rest answer 401.
const SKIP = new Set(['/api/auth/logout', '/api/auth/sessions/revoke-others']);

test('no route answers 500 or an unshaped error to hostile bodies and ids', async () => {
  const routes = svc.context.routes.filter(
    (r) =>
      !SKIP.has(r.url) && (r.url.startsWith('/api/') || r.url.startsWith('/hubs/') || r.url.startsWith('/storage/')),
  );
  assert.ok(routes.length > 150, `routes found: ${routes.length}`);
  let requests = 0;
  for (const r of routes) {
    for (const [n, idValue] of HOSTILE_IDS.entries()) {
      const path = r.url.replace(/:[A-Za-z]+/g, idValue).replace('*', idValue);
      // Every body with the first id; the other ids with an empty body only.
      for (const raw of r.method === 'GET' || r.method === 'OPTIONS' || n > 0 ? [undefined] : HOSTILE_BODIES) {
        const res = await call(svc.url, r.method, path, { token: s.accessToken, raw });
        requests++;
        assert.ok(
          res.status < 500,
          `${r.method} ${path} ${String(raw).slice(0, 40)} -> ${res.status} ${JSON.stringify(res.body).slice(0, 200)}`,
        );
        if (res.status >= 400)
          assert.match(
            String(res.body?.code),
            /^[a-z_]+\.[a-z_]+$/,
            `${r.method} ${path} -> ${JSON.stringify(res.body).slice(0, 200)}`,
          );
      }
    }
  }
  assert.equal(({} as Record<string, unknown>).polluted, undefined);
  assert.ok(requests > 500);
  // The service still works afterwards.
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: s.accessToken })).body.username, 'deniz');
});

test('garbage on the hub socket closes that connection and nothing else', async () => {
  const neg = async () =>
    (await call(svc.url, 'POST', '/hubs/chat/negotiate?negotiateVersion=1', { token: s.accessToken })).body
      .connectionToken as string;
  const open = async () => {
    const ws = new WebSocket(
      `${svc.url.replace('http', 'ws')}/hubs/chat?id=${await neg()}&access_token=${s.accessToken}`,
    );
    const frames: string[] = [];
    ws.on('message', (d) => frames.push(d.toString()));
    await new Promise((r) => ws.once('open', r));
    return { ws, frames, closed: new Promise<void>((r) => ws.once('close', () => r())) };
  };
  const RS = '\u001e';
  // A wrong handshake gets an error and a close.
  const a = await open();
  a.ws.send(`{"protocol":"messagepack","version":1}${RS}`);
  await a.closed;
  assert.match(a.frames.join(''), /"error"/);
  // After a good handshake: several messages in one frame, then garbage.
  const b = await open();
  b.ws.send(`{"protocol":"json","version":1}${RS}`);
  b.ws.send(
    `{"type":1,"invocationId":"1","target":"Ping","arguments":[]}${RS}{"type":1,"invocationId":"2","target":"Nope","arguments":[]}${RS}{"type":1,"invocationId":"3","target":"JoinServer","arguments":[{"x":1}]}${RS}`,
  );
  await new Promise((r) => setTimeout(r, 200));
  const text = b.frames.join('');
  assert.match(text, /"invocationId":"1","result"/);
  assert.match(text, /"invocationId":"2","error"/);
  assert.match(text, /"invocationId":"3","error"/);
  b.ws.send(`not json${RS}`);
  await b.closed;
  assert.match(b.frames.join(''), /"type":7/);
  // Huge frames without a separator are refused too.
  const c = await open();
  c.ws.send(`{"protocol":"json","version":1}${RS}`);
  c.ws.send('x'.repeat(70_000));
  await c.closed;
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: s.accessToken })).status, 200);
});
