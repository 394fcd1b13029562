import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { start, call, login, client, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
let deniz: Session, mert: Session;
before(async () => (svc = await start()));
beforeEach(async () => {
  await call(svc.url, 'POST', '/__test/reset');
  [deniz, mert] = await Promise.all(['deniz', 'mert'].map((u) => login(svc, u)));
});
after(async () => svc.close());

test('a profile lists the mutual servers with their ids and member counts', async () => {
  const profile = (await client(svc, deniz)('GET', `/users/${mert.user.id}/profile`)).body;
  const lounge = profile.mutualServers.find((s: { name: string }) => s.name === 'Corvane Lounge');
  assert.ok(lounge, 'deniz and mert share Corvane Lounge');
  assert.equal(lounge.serverId, lounge.id);
  const members = (await client(svc, deniz)('GET', `/servers/${lounge.serverId}/members`)).body;
  assert.equal(lounge.memberCount, members.length);
});

test('a private note holds up to 512 characters, trimmed, and no more', async () => {
  const api = client(svc, deniz);
  const long = 'n'.repeat(512);
  assert.deepEqual((await api('PUT', `/users/${mert.user.id}/note`, { content: `  ${long.slice(12)}  ` })).body, {
    content: long.slice(12),
  });
  assert.equal((await api('PUT', `/users/${mert.user.id}/note`, { content: long })).status, 200);
  assert.equal((await api('PUT', `/users/${mert.user.id}/note`, { content: long + 'x' })).status, 400);
  assert.deepEqual((await api('GET', `/users/${mert.user.id}/note`)).body, { content: long });
});
