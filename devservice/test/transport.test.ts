// What every route and hub connection stands on: body decoding, request timeouts, the request log,
// the hub's send backlog and its typing limit.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import net from 'node:net';
import WebSocket from 'ws';
import { HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import { start, call, login, demo, waitFor, sleep, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';
import { TYPING_BURST, TYPING_REFILL_MS } from '../src/realtime.js';

let svc: DevService;
let s: Session;
before(async () => {
  svc = await start({ requestTimeoutMs: 1000, hubSendBacklogBytes: 256 * 1024 });
  s = await login(svc, 'deniz');
});
after(async () => svc.close());

/** Sends raw bytes as a JSON body, the way a broken client would. */
async function patchMe(body: Buffer) {
  const res = await fetch(`${svc.url}/api/users/me`, {
    method: 'PATCH',
    headers: { authorization: `Bearer ${s.accessToken}`, 'content-type': 'application/json' },
    body,
  });
  return { status: res.status, body: (await res.json()) as { code: string; message: string; displayName?: string } };
}

test('bodies that are not UTF-8 or hold lone surrogates answer 400 and change nothing', async () => {
  const cases: [string, Buffer][] = [
    [
      'a byte that is never UTF-8',
      Buffer.concat([Buffer.from('{"displayName":"a'), Buffer.from([0xff]), Buffer.from('"}')]),
    ],
    ['a sequence cut short', Buffer.concat([Buffer.from('{"displayName":"a'), Buffer.from([0xc3]), Buffer.from('"}')])],
    [
      'an overlong encoding',
      Buffer.concat([Buffer.from('{"displayName":"a'), Buffer.from([0xc0, 0xaf]), Buffer.from('"}')]),
    ],
    [
      'an encoded surrogate',
      Buffer.concat([Buffer.from('{"displayName":"a'), Buffer.from([0xed, 0xa0, 0x80]), Buffer.from('"}')]),
    ],
    ['a lone high surrogate escape', Buffer.from('{"displayName":"a\\ud800"}')],
    ['a lone low surrogate escape', Buffer.from('{"displayName":"\\udc00a"}')],
    ['swapped halves', Buffer.from('{"displayName":"\\ude00\\ud83d"}')],
    ['a lone surrogate in a key', Buffer.from('{"displayName":"ok","\\ud800":1}')],
  ];
  for (const [what, body] of cases) {
    const res = await patchMe(body);
    assert.equal(res.status, 400, what);
    assert.equal(res.body.code, 'common.malformed_json', what);
    assert.equal(typeof res.body.message, 'string', what);
  }
  assert.equal(
    (await call(svc.url, 'GET', '/api/users/me', { token: s.accessToken })).body.displayName,
    'Deniz Yılmaz',
  );
  // A proper pair, written raw or escaped, is text like any other.
  for (const body of ['{"displayName":"Deniz 😀"}', '{"displayName":"Deniz \\ud83d\\ude00"}']) {
    const res = await patchMe(Buffer.from(body));
    assert.equal(res.status, 200);
    assert.equal(res.body.displayName, 'Deniz 😀');
  }
});

/** Opens a raw connection, sends `head`, and reports what came back once the server closes it. */
function rawRequest(head: string, drip?: string) {
  const socket = net.connect(svc.port, '127.0.0.1');
  let answer = '';
  socket.on('data', (d) => (answer += d.toString()));
  socket.write(head);
  const timer = drip ? setInterval(() => socket.writable && socket.write(drip), 200) : undefined;
  const closed = new Promise<string>((resolve) => socket.on('close', () => (clearInterval(timer), resolve(answer))));
  socket.on('error', () => undefined);
  return { socket, closed };
}

test('a body shorter than its Content-Length, or one that drips in, is answered 408 and closed within seconds', async () => {
  const head = (length: number) =>
    `PATCH /api/users/me HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer ${s.accessToken}\r\nContent-Type: application/json\r\nContent-Length: ${length}\r\n\r\n`;
  const short = rawRequest(`${head(100)}{"displayName":`);
  const dripping = rawRequest(`${head(100_000)}{"aboutMe":"`, 'x');
  // Meanwhile the service answers everyone else.
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: s.accessToken })).status, 200);
  const deadline = sleep(8000).then(() => 'still open');
  for (const pending of [short, dripping]) {
    const answer = await Promise.race([pending.closed, deadline]);
    pending.socket.destroy();
    assert.match(answer, /^HTTP\/1\.1 408/, `answer: ${answer.slice(0, 80)}`);
  }
});

test('the request log keeps requests with deeply nested bodies', async () => {
  await call(svc.url, 'DELETE', '/__test/requests');
  const nest = (depth: number) => '{"a":'.repeat(depth) + '1' + '}'.repeat(depth);
  const deep = await call(svc.url, 'POST', '/api/nothing-here', {
    token: s.accessToken,
    raw: '['.repeat(200_000) + ']'.repeat(200_000),
  });
  assert.equal(deep.status, 400);
  assert.equal(deep.body.code, 'common.malformed_json');
  const nested = await call(svc.url, 'POST', '/api/nothing-here', { token: s.accessToken, raw: nest(60) });
  assert.equal(nested.status, 404);
  const log = await call(svc.url, 'GET', '/__test/requests');
  assert.equal(log.status, 200);
  const entries = (log.body as { path: string; status: number; body: unknown }[]).filter(
    (e) => e.path === '/api/nothing-here',
  );
  assert.deepEqual(
    entries.map((e) => e.status),
    [400, 404],
  );
  // The kept body is cut at a fixed depth, so the log itself stays small and serialisable.
  assert.match(JSON.stringify(entries[1].body), /^(\{"a":){16}"\[nested\]"\}+$/);
});

async function rawHub(session: Session) {
  const neg = await call(svc.url, 'POST', '/hubs/chat/negotiate?negotiateVersion=1', { token: session.accessToken });
  const ws = new WebSocket(
    `${svc.url.replace('http', 'ws')}/hubs/chat?id=${neg.body.connectionToken}&access_token=${session.accessToken}`,
  );
  const closed = new Promise<void>((r) => ws.once('close', () => r()));
  await new Promise((r) => ws.once('open', r));
  ws.send('{"protocol":"json","version":1}\u001e');
  await waitFor(() => svc.context.hub.connections.get(neg.body.connectionId)?.handshakeDone, 5000, 'handshake');
  return { ws, id: neg.body.connectionId as string, closed };
}

test('a hub reader that stops reading is dropped once its backlog passes the limit; readers that keep up stay', async () => {
  const stalled = await rawHub(s);
  const reading = await rawHub(s);
  let readBytes = 0;
  reading.ws.on('message', (d) => (readBytes += (d as Buffer).length));
  stalled.ws.pause();
  const payload = { text: 'x'.repeat(64 * 1024) };
  // Far more than the kernel's socket buffers and the backlog limit together.
  for (let i = 0; i < 600 && svc.context.hub.connections.has(stalled.id); i++) {
    svc.context.toUser(s.user.id, 'Flood', payload);
    await new Promise((r) => setImmediate(r));
  }
  await waitFor(() => !svc.context.hub.connections.has(stalled.id), 10_000, 'the stalled connection to be dropped');
  assert.ok(svc.context.hub.connections.has(reading.id), 'the reading connection stays');
  assert.ok(readBytes > 256 * 1024);
  stalled.ws.terminate();
  reading.ws.close();
  await reading.closed;
});

test('typing calls are limited per connection; the extra ones fail and reach nobody', async () => {
  const mert = await login(svc, 'mert');
  const ids = await demo(svc, s);
  const connect = async (session: Session) => {
    const c = new HubConnectionBuilder()
      .withUrl(`${svc.url}/hubs/chat`, { accessTokenFactory: () => session.accessToken })
      .configureLogging(LogLevel.None)
      .build();
    await c.start();
    await c.invoke('JoinChannel', ids.general);
    return c;
  };
  const [typist, watcher, second] = [await connect(s), await connect(mert), await connect(s)];
  const seen: string[] = [];
  watcher.on('TypingStarted', (p: { userId: string }) => seen.push(p.userId));
  const results = await Promise.allSettled(Array.from({ length: 20 }, () => typist.invoke('StartTyping', ids.general)));
  const accepted = results.filter((r) => r.status === 'fulfilled').length;
  assert.equal(accepted, TYPING_BURST);
  assert.match(String((results.find((r) => r.status === 'rejected') as PromiseRejectedResult).reason), /too often/);
  // The limit is the connection's: another connection of the same user types freely.
  await second.invoke('StartTyping', ids.general);
  await waitFor(() => seen.length === TYPING_BURST + 1, 5000, 'typing events');
  await sleep(300);
  assert.equal(seen.length, TYPING_BURST + 1);
  // Calls are earned back with time.
  await sleep(TYPING_REFILL_MS + 100);
  await typist.invoke('StartTyping', ids.general);
  await waitFor(() => seen.length === TYPING_BURST + 2, 5000, 'typing after the pause');
  await Promise.all([typist.stop(), watcher.stop(), second.stop()]);
});
