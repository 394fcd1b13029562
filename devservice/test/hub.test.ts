import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { HubConnectionBuilder, HubConnectionState, LogLevel, type HubConnection } from '@microsoft/signalr';
import WebSocket from 'ws';
import { start, call, login, client, demo, waitFor, sleep, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
before(async () => (svc = await start({ pingIntervalMs: 300 })));
after(async () => svc.close());

const open: HubConnection[] = [];
after(async () => {
  await Promise.all(open.map((c) => c.stop().catch(() => undefined)));
});

function connect(s: Session | (() => string), opts: { reconnect?: boolean; serverTimeoutMs?: number } = {}) {
  const tokenFactory = typeof s === 'function' ? s : () => s.accessToken;
  let b = new HubConnectionBuilder()
    .withUrl(`${svc.url}/hubs/chat`, { accessTokenFactory: tokenFactory })
    .configureLogging(LogLevel.None);
  if (opts.reconnect) b = b.withAutomaticReconnect([0, 100, 200, 500]);
  const c = b.build();
  if (opts.serverTimeoutMs) {
    c.serverTimeoutInMilliseconds = opts.serverTimeoutMs;
    c.keepAliveIntervalInMilliseconds = Math.floor(opts.serverTimeoutMs / 3);
  }
  open.push(c);
  return c;
}

/** Records every payload of the listed hub methods. */
function record(c: HubConnection, methods: string[]) {
  const got: { method: string; payload: any }[] = [];
  for (const m of methods) c.on(m, (payload) => got.push({ method: m, payload }));
  return got;
}

test('the client connects, invokes, and gets errors for bad calls instead of hanging', async () => {
  const s = await login(svc, 'deniz');
  const ids = await demo(svc, s);
  const c = connect(s);
  await c.start();
  assert.equal(c.state, HubConnectionState.Connected);
  const pong = await c.invoke('Ping');
  assert.ok(typeof pong.serverTime === 'string');
  await c.invoke('JoinServer', ids.lounge);
  await c.invoke('JoinChannel', ids.general);
  await assert.rejects(c.invoke('NoSuchMethod', 1), /Unknown hub method/);
  await assert.rejects(c.invoke('JoinServer'), /one id argument/);
  await assert.rejects(c.invoke('JoinServer', 42), /one id argument/);
  await assert.rejects(c.invoke('JoinServer', 'not-a-server'), /Server not found/);
  await assert.rejects(c.invoke('JoinConversation', 'nope'), /Conversation not found/);
  // A member who may not see a channel cannot join its group.
  const john = await login(svc, 'john');
  const cj = connect(john);
  await cj.start();
  await assert.rejects(cj.invoke('JoinChannel', ids.modRoomId), /Channel not found/);
  await c.send('Ping'); // a non-blocking invocation gets no completion and breaks nothing
  assert.ok(await c.invoke('Ping'));
  await c.stop();
  await cj.stop();
});

test('a refused token fails at negotiate with 401, and the upgrade checks the token and origin', async () => {
  const c = connect(() => 'not-a-token');
  await assert.rejects(c.start(), (e: Error) => /401|Unauthorized/.test(e.message));
  const neg = await call(svc.url, 'POST', '/hubs/chat/negotiate?negotiateVersion=1');
  assert.equal(neg.status, 401);

  const s = await login(svc, 'mert');
  const ok = await call(svc.url, 'POST', '/hubs/chat/negotiate?negotiateVersion=1', { token: s.accessToken });
  assert.equal(ok.body.negotiateVersion, 1);
  assert.deepEqual(
    ok.body.availableTransports.map((t: { transport: string }) => t.transport),
    ['WebSockets'],
  );
  const wsUrl = `${svc.url.replace('http', 'ws')}/hubs/chat?id=${ok.body.connectionToken}`;
  const status = (url: string, headers: Record<string, string>) =>
    new Promise<number>((resolve) => {
      const ws = new WebSocket(url, { headers });
      ws.on('unexpected-response', (_req, res) => resolve(res.statusCode ?? 0));
      ws.on('open', () => {
        ws.close();
        resolve(101);
      });
      ws.on('error', () => undefined);
    });
  assert.equal(await status(wsUrl, { origin: 'https://evil.example' }), 403);
  assert.equal(await status(wsUrl, {}), 401);
  assert.equal(await status(`${wsUrl}&access_token=${s.accessToken}`, { origin: 'app://corvane' }), 101);
  assert.equal(await status(`${wsUrl}&access_token=${s.accessToken}`, {}), 404, 'a connection token is single-use');
});

test('two users in a server see each other live; each event arrives once per connection', async () => {
  const a = await login(svc, 'deniz');
  const b = await login(svc, 'ayse');
  const ids = await demo(svc, a);
  const ca = connect(a);
  const cb = connect(b);
  const gotA = record(ca, ['NewMessage', 'NotificationCreated', 'TypingStarted']);
  const gotB = record(cb, [
    'NewMessage',
    'NotificationCreated',
    'NotificationCountsUpdated',
    'TypingStarted',
    'MessageReactionUpdated',
  ]);
  await Promise.all([ca.start(), cb.start()]);
  // Ayşe joins both the server group and the channel group: still one copy of each event.
  await ca.invoke('JoinServer', ids.lounge);
  await cb.invoke('JoinServer', ids.lounge);
  await cb.invoke('JoinChannel', ids.general);
  await ca.invoke('JoinChannel', ids.random);

  await ca.invoke('StartTyping', ids.general);
  await waitFor(() => gotB.find((e) => e.method === 'TypingStarted'), 2000, 'typing');
  assert.equal(gotB.find((e) => e.method === 'TypingStarted')!.payload.userId, a.user.id);

  const sent = await client(svc, a)('POST', `/channels/${ids.general}/messages`, {
    content: `hello <@${b.user.id}>`,
    replyToMessageId: null,
    attachments: [],
  });
  assert.equal(sent.status, 201);
  await waitFor(() => gotB.some((e) => e.method === 'NotificationCreated'), 2000, 'notification');
  await sleep(150);
  const mine = gotB.filter((e) => e.method === 'NewMessage' && e.payload.id === sent.body.id);
  assert.equal(mine.length, 1);
  assert.equal(mine[0].payload.channelId, ids.general);
  const note = gotB.find((e) => e.method === 'NotificationCreated')!.payload;
  assert.equal(note.type, 'user_tagged');
  assert.equal(note.messageId, sent.body.id);
  assert.equal(note.actor.userId, a.user.id);
  assert.ok(gotB.some((e) => e.method === 'NotificationCountsUpdated' && e.payload.unreadCount >= 1));
  // The author's own client, in another channel of the same server, receives it too (for unread counts).
  assert.equal(gotA.filter((e) => e.method === 'NewMessage' && e.payload.id === sent.body.id).length, 1);
  assert.equal(gotA.filter((e) => e.method === 'NotificationCreated').length, 0, 'no notification for the author');

  // A reaction by Deniz on Ayşe's message: broadcast plus a notification for Ayşe.
  const hers = await client(svc, b)('POST', `/channels/${ids.general}/messages`, {
    content: 'reply to me',
    attachments: [],
  });
  await client(svc, a)('PUT', `/channels/${ids.general}/messages/${hers.body.id}/reactions/me`, { unicodeEmoji: '🔥' });
  await waitFor(() => gotB.find((e) => e.method === 'MessageReactionUpdated'), 2000, 'reaction');
  await waitFor(
    () => gotB.find((e) => e.method === 'NotificationCreated' && e.payload.type === 'message_reacted'),
    2000,
    'reaction notification',
  );
  const reacted = gotB.find((e) => e.method === 'MessageReactionUpdated')!.payload;
  assert.deepEqual(
    reacted.reactions.map((r: { key: string; count: number }) => [r.key, r.count]),
    [['🔥', 1]],
  );
  // A reply to Deniz notifies Deniz.
  await client(svc, b)('POST', `/channels/${ids.general}/messages`, {
    content: 'answering',
    replyToMessageId: sent.body.id,
    attachments: [],
  });
  await waitFor(
    () => gotA.find((e) => e.method === 'NotificationCreated' && e.payload.type === 'reply_received'),
    2000,
    'reply notification',
  );
  await ca.stop();
  await cb.stop();
});

test('a hidden channel never leaks: members without view rights get no events from it', async () => {
  const owner = await login(svc, 'deniz');
  const john = await login(svc, 'john');
  const ids = await demo(svc, owner);
  const cj = connect(john);
  const got = record(cj, ['NewMessage']);
  await cj.start();
  await cj.invoke('JoinServer', ids.lounge);
  const secret = await client(svc, owner)('POST', `/channels/${ids.modRoomId}/messages`, {
    content: 'mods only',
    attachments: [],
  });
  const open = await client(svc, owner)('POST', `/channels/${ids.random}/messages`, {
    content: 'for everyone',
    attachments: [],
  });
  await waitFor(() => got.find((e) => e.payload.id === open.body.id), 2000, 'public message');
  assert.equal(
    got.some((e) => e.payload.id === secret.body.id),
    false,
  );
  await cj.stop();
});

test('a conversation message is followed by ConversationUpdated and notifies the other members', async () => {
  const a = await login(svc, 'deniz');
  const b = await login(svc, 'mert');
  const convs = (await client(svc, a)('GET', '/conversations')).body as { id: string; type: string }[];
  const direct = convs.find((c) => c.type === 'direct')!;
  const cb = connect(b);
  const got = record(cb, ['ConversationMessageCreated', 'ConversationUpdated', 'NotificationCreated']);
  await cb.start();
  await cb.invoke('JoinConversation', direct.id);
  const sent = await client(svc, a)('POST', `/conversations/${direct.id}/messages`, { content: 'selam!' });
  assert.equal(sent.status, 201);
  await waitFor(() => got.length >= 3, 2000, 'conversation events');
  await sleep(100);
  assert.deepEqual(
    got.map((e) => e.method),
    ['ConversationMessageCreated', 'ConversationUpdated', 'NotificationCreated'],
  );
  assert.equal(got[0].payload.id, sent.body.id);
  assert.equal(got[1].payload.conversationId, direct.id);
  assert.equal(got[2].payload.type, 'conversation_message_received');
  await cb.stop();
});

test('the client reconnects after the socket is dropped and gets a new connection id; close without reconnect ends it', async () => {
  const s = await login(svc, 'emma');
  const c = connect(s, { reconnect: true });
  await c.start();
  const firstId = c.connectionId;
  const reconnected = new Promise<string | undefined>((resolve) => c.onreconnected((id) => resolve(id)));
  const r = await call(svc.url, 'POST', '/__test/hub/drop', { body: { userId: s.user.id } });
  assert.ok(r.body.connections >= 1);
  const newId = await reconnected;
  assert.ok(newId && newId !== firstId);
  assert.equal(c.state, HubConnectionState.Connected);
  assert.ok(await c.invoke('Ping'));

  // A Close message with allowReconnect true makes the client reconnect; without it, the client stops.
  const again = new Promise<void>((resolve) => c.onreconnected(() => resolve()));
  await call(svc.url, 'POST', '/__test/hub/drop', { body: { userId: s.user.id, mode: 'close' } });
  await again;
  const closed = new Promise<Error | undefined>((resolve) => c.onclose((e) => resolve(e)));
  await call(svc.url, 'POST', '/__test/hub/drop', { body: { userId: s.user.id, mode: 'close-no-reconnect' } });
  const err = await closed;
  assert.match(String(err?.message), /Closed by a test control/);
  assert.equal(c.state, HubConnectionState.Disconnected);
  const counters = await call(svc.url, 'GET', '/__test/counters');
  assert.ok(counters.body.negotiates >= 3);
});

test('a silent server is detected by the client through its server timeout', async () => {
  const s = await login(svc, 'oliver');
  const c = connect(s, { serverTimeoutMs: 1200 });
  await c.start();
  await sleep(700); // pings every 300 ms keep it alive meanwhile
  assert.equal(c.state, HubConnectionState.Connected);
  const closed = new Promise<Error | undefined>((resolve) => c.onclose((e) => resolve(e)));
  await call(svc.url, 'POST', '/__test/hub/silence', { body: { silent: true, userId: s.user.id } });
  const err = await closed;
  assert.match(String(err?.message), /Server timeout/);
});

test('test controls emit any event to a user or a group, and presence follows connections', async () => {
  const a = await login(svc, 'deniz');
  const b = await login(svc, 'ayse');
  const ids = await demo(svc, a);
  const ca = connect(a);
  const got = record(ca, ['Custom', 'PresenceChanged', 'FriendPresenceChanged']);
  await ca.start();
  await ca.invoke('JoinServer', ids.lounge);
  const one = await call(svc.url, 'POST', '/__test/hub/emit', {
    body: { userId: a.user.id, method: 'Custom', payload: { n: 1 } },
  });
  assert.equal(one.body.delivered, 1);
  await call(svc.url, 'POST', '/__test/hub/emit', {
    body: { group: `server:${ids.lounge}`, method: 'Custom', payload: { n: 2 } },
  });
  await waitFor(() => got.filter((e) => e.method === 'Custom').length === 2, 2000, 'custom events');
  assert.deepEqual(
    got.filter((e) => e.method === 'Custom').map((e) => e.payload.n),
    [1, 2],
  );

  const cb = connect(b);
  await cb.start();
  await waitFor(
    () =>
      got.find(
        (e) => e.method === 'PresenceChanged' && e.payload.userId === b.user.id && e.payload.status === 'online',
      ),
    2000,
    'online',
  );
  await waitFor(
    () => got.find((e) => e.method === 'FriendPresenceChanged' && e.payload.userId === b.user.id),
    2000,
    'friend presence',
  );
  await client(svc, b)('PATCH', '/users/me', { status: 'dnd' });
  await waitFor(
    () =>
      got.find((e) => e.method === 'PresenceChanged' && e.payload.userId === b.user.id && e.payload.status === 'dnd'),
    2000,
    'dnd',
  );
  await cb.stop();
  await waitFor(
    () =>
      got.find(
        (e) => e.method === 'PresenceChanged' && e.payload.userId === b.user.id && e.payload.status === 'offline',
      ),
    2000,
    'offline',
  );
  await ca.stop();
});

test('an invisible user keeps seeing their own custom status while others get none', async () => {
  const a = await login(svc, 'deniz');
  const b = await login(svc, 'mert');
  const ids = await demo(svc, a);
  const ca = connect(a);
  const cb = connect(b);
  const own = record(ca, ['PresenceStateChanged']);
  const seen = record(cb, ['PresenceStateChanged']);
  await ca.start();
  await cb.start();
  await cb.invoke('JoinServer', ids.lounge);
  await client(svc, a)('PUT', '/presence/me/custom-status', { text: 'Deep work', emoji: '🎧', expiresAt: null });
  await client(svc, a)('PUT', '/presence/me/status', { manualStatus: 'invisible' });
  const last = (got: { payload: any }[]) => got.filter((e) => e.payload.userId === a.user.id).at(-1)?.payload;
  await waitFor(() => last(own)?.status === 'offline' && last(seen)?.status === 'offline', 2000, 'invisible reported');
  assert.deepEqual(last(own), {
    userId: a.user.id,
    status: 'offline',
    customStatusText: 'Deep work',
    customStatusEmoji: '🎧',
  });
  assert.deepEqual(last(seen), {
    userId: a.user.id,
    status: 'offline',
    customStatusText: null,
    customStatusEmoji: null,
  });
  await client(svc, a)('PUT', '/presence/me/status', { manualStatus: null });
  await ca.stop();
  await cb.stop();
});
