import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { start, call, login, client, demo, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
let owner: Session, member: Session;
let ids: Awaited<ReturnType<typeof demo>>;
before(async () => (svc = await start()));
beforeEach(async () => {
  await call(svc.url, 'POST', '/__test/reset');
  [owner, member] = await Promise.all(['deniz', 'john'].map((u) => login(svc, u)));
  ids = await demo(svc, owner);
});
after(async () => svc.close());

interface Hit {
  kind: string;
  serverId: string | null;
  serverName: string | null;
  channelId: string | null;
  channelName: string | null;
  conversationId: string | null;
  conversationName: string | null;
  messageId: string;
  authorDisplayName: string;
  createdAt: string;
  excerpt: string;
}

const search = (s: Session, query: Record<string, string>) =>
  client(svc, s)('GET', `/search?${new URLSearchParams(query)}`);
const hits = async (s: Session, query: Record<string, string>) => {
  const r = await search(s, query);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body as { results: Hit[]; nextCursor: string | null };
};

test('global search: what each user may read, by scope, with every field of a hit', async () => {
  const api = client(svc, owner);
  await api('POST', `/channels/${ids.modRoomId}/messages`, { content: 'quasar plans for the mods' });
  await api('POST', `/channels/${ids.random}/messages`, { content: 'quasar in random' });

  const all = await hits(owner, { q: ' QUASAR ' });
  assert.deepEqual(all.results.map((h) => h.channelName).sort(), ['mod-room', 'random']);
  const random = all.results.find((h) => h.channelName === 'random')!;
  assert.equal(random.kind, 'channel');
  assert.equal(random.serverId, ids.lounge);
  assert.equal(random.serverName, 'Corvane Lounge');
  assert.equal(random.channelId, ids.random);
  assert.equal(random.excerpt, 'quasar in random');
  assert.equal(random.authorDisplayName, 'Deniz Yılmaz');
  assert.ok(random.messageId && !Number.isNaN(Date.parse(random.createdAt)));

  // A member without access to the moderators' room does not find it there.
  assert.deepEqual(
    (await hits(member, { q: 'quasar' })).results.map((h) => h.channelName),
    ['random'],
  );
  assert.deepEqual(
    (await hits(owner, { q: 'quasar', scope: 'channel', channelId: ids.random })).results.map((h) => h.channelName),
    ['random'],
  );
  assert.equal((await hits(owner, { q: 'quasar', scope: 'server', serverId: ids.lounge })).results.length, 2);
  assert.equal((await hits(owner, { q: 'quasar', scope: 'dm' })).results.length, 0);

  // Conversation hits only for members of the conversation.
  const dm = await hits(owner, { q: 'raid tonight', scope: 'dm' });
  assert.equal(dm.results.length, 1);
  assert.equal(dm.results[0].kind, 'conversation');
  assert.ok(dm.results[0].conversationId);
  assert.equal(dm.results[0].channelId, null);
  assert.equal((await hits(member, { q: 'raid tonight' })).results.length, 0);
});

test('global search: pages by cursor, newest first, and refuses short queries and bad cursors', async () => {
  const first = await hits(owner, { q: 'the', limit: '10' });
  assert.equal(first.results.length, 10);
  assert.ok(first.nextCursor);
  const second = await hits(owner, { q: 'the', limit: '10', cursor: first.nextCursor! });
  const ids1 = new Set(first.results.map((h) => h.messageId));
  assert.ok(
    second.results.every((h) => !ids1.has(h.messageId)),
    'pages do not overlap',
  );
  const times = [...first.results, ...second.results].map((h) => Date.parse(h.createdAt));
  assert.deepEqual(
    times,
    [...times].sort((a, b) => b - a),
  );

  const short = await search(owner, { q: ' ab ' });
  assert.equal(short.status, 400);
  assert.equal(short.body.code, 'messages.search_query_too_short');
  const bad = await search(owner, { q: 'the', cursor: 'bm90LWEtbnVtYmVy' });
  assert.equal(bad.status, 400);
});
