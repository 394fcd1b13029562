// The data folder: what users did survives a restart of the service, in-process and as a real
// process stopped with SIGTERM or killed outright; an unusable data file is kept aside, never lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { start, call, login, waitFor, sleep, PASSWORD } from './helpers.js';
import { spawnDevService } from '../src/spawn.js';

const legal = [
  { slug: 'terms-of-service', version: '2026-01' },
  { slug: 'privacy-policy', version: '2026-01' },
];
const FILE_BYTES = Buffer.from('%PDF-1.4 kept across restarts\n');

const dataDir = () => fs.mkdtempSync(path.join(os.tmpdir(), 'devservice-data-'));

interface Journey {
  userId: string;
  accessToken: string;
  refreshToken: string;
  serverId: string;
  channelId: string;
  messageId: string;
}

/** What a new user does: registers, creates a server, sends a message with a file. */
async function doJourney(url: string): Promise<Journey> {
  const reg = await call(url, 'POST', '/api/auth/register', {
    body: { username: 'keeper', email: 'keeper@x.io', password: 'keeper-password', acceptedLegalDocuments: legal },
  });
  assert.equal(reg.status, 201);
  const api = (method: string, p: string, body?: unknown) =>
    call(url, method, `/api${p}`, { token: reg.body.accessToken, body });
  const server = await api('POST', '/servers', { name: 'Kept Server' });
  assert.equal(server.status, 201);
  const channels = (await api('GET', `/servers/${server.body.id}/channels`)).body as { id: string; type: string }[];
  const channelId = channels.find((c) => c.type === 'text')!.id;
  const session = await api('POST', `/channels/${channelId}/messages/attachments/upload-session`, {
    fileName: 'kept.pdf',
    contentType: 'application/pdf',
    size: FILE_BYTES.length,
  });
  assert.equal(session.status, 200, JSON.stringify(session.body));
  const form = new FormData();
  for (const [k, v] of Object.entries(session.body.fields as Record<string, string>)) form.append(k, v);
  form.append('file', new Blob([FILE_BYTES]), 'kept.pdf');
  assert.equal((await fetch(session.body.uploadUrl, { method: 'POST', body: form })).status, 204);
  const sent = await api('POST', `/channels/${channelId}/messages`, {
    content: 'written before the restart',
    attachments: [{ objectKey: session.body.objectKey }],
  });
  assert.equal(sent.status, 201);
  return {
    userId: reg.body.user.id,
    accessToken: reg.body.accessToken,
    refreshToken: reg.body.refreshToken,
    serverId: server.body.id,
    channelId,
    messageId: sent.body.id,
  };
}

/** Everything the journey made is there again, and the old tokens still work. */
async function checkJourney(url: string, j: Journey) {
  const me = await call(url, 'GET', '/api/users/me', { token: j.accessToken });
  assert.equal(me.status, 200, 'the old access token verifies');
  assert.equal(me.body.username, 'keeper');
  const servers = (await call(url, 'GET', '/api/servers', { token: j.accessToken })).body as {
    id: string;
    name: string;
  }[];
  assert.ok(servers.some((s) => s.id === j.serverId && s.name === 'Kept Server'));
  const page = (await call(url, 'GET', `/api/channels/${j.channelId}/messages`, { token: j.accessToken })).body;
  const list = (Array.isArray(page) ? page : (page.items ?? page.messages)) as {
    id: string;
    content: string;
    attachments: { url: string }[];
  }[];
  const m = list.find((x) => x.id === j.messageId);
  assert.ok(m, 'the message is there');
  assert.equal(m.content, 'written before the restart');
  assert.ok(
    m.attachments[0].url.startsWith(`${url}/`),
    `the file's address follows the service: ${m.attachments[0].url}`,
  );
  const file = await fetch(m.attachments[0].url);
  assert.equal(file.status, 200);
  assert.deepEqual(Buffer.from(await file.arrayBuffer()), FILE_BYTES);
  assert.equal(
    (await call(url, 'POST', '/api/auth/login', { body: { identifier: 'keeper', password: 'keeper-password' } }))
      .status,
    200,
  );
}

test('the state survives a close and a new start on the same data folder, and only there', async () => {
  const dir = dataDir();
  const first = await start({ dataDir: dir });
  const j = await doJourney(first.url);
  await first.close();
  await sleep(50);

  // A new port: links to stored files follow it.
  const second = await start({ dataDir: dir });
  try {
    await checkJourney(second.url, j);
    const refreshed = await call(second.url, 'POST', '/api/auth/refresh', { body: { token: j.refreshToken } });
    assert.equal(refreshed.status, 200, 'the refresh token still works');
    // The seed is not laid over the stored state: the demo users are there once.
    assert.equal([...second.context.world.users.values()].filter((u) => u.username === 'deniz').length, 1);
  } finally {
    await second.close();
  }
  // Without a data folder a start is the seed in memory.
  const plain = await start();
  try {
    assert.equal(
      (
        await call(plain.url, 'POST', '/api/auth/login', {
          body: { identifier: 'keeper', password: 'keeper-password' },
        })
      ).status,
      401,
    );
  } finally {
    await plain.close();
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

test('an unusable data file is kept aside with a clear message, and the service starts from the seed', async () => {
  // A real state file, cut in half the way a torn write would leave it.
  const source = dataDir();
  await (await start({ dataDir: source })).close();
  const whole = fs.readFileSync(path.join(source, 'state.json'), 'utf8');
  fs.rmSync(source, { recursive: true, force: true });
  const doc = (world: unknown) =>
    JSON.stringify({ format: 'corvane-devservice-state', version: 1, tokenKey: null, world });
  const cases: [string, string | null][] = [
    ['not JSON', '{ this is not json'],
    ['cut short', whole.slice(0, Math.floor(whole.length / 2))],
    ['another format', JSON.stringify({ hello: 'world' })],
    ['a newer version', JSON.stringify({ format: 'corvane-devservice-state', version: 99, tokenKey: null, world: {} })],
    ['records of the wrong kind', doc({ users: [] })],
    ['a reference to nothing', doc({ users: { $ref: 7 } })],
    ['a folder in its place', null],
  ];
  const lines: string[] = [];
  const original = console.error;
  console.error = (...args: unknown[]) => void lines.push(args.join(' '));
  try {
    for (const [what, content] of cases) {
      const dir = dataDir();
      const file = path.join(dir, 'state.json');
      if (content === null) fs.mkdirSync(file);
      else fs.writeFileSync(file, content);
      lines.length = 0;
      const svc = await start({ dataDir: dir });
      try {
        const aside = fs.readdirSync(dir).filter((n) => n.startsWith('state.json.unreadable-'));
        assert.equal(aside.length, 1, `${what}: kept aside`);
        if (content !== null)
          assert.equal(fs.readFileSync(path.join(dir, aside[0]), 'utf8'), content, `${what}: kept as it was`);
        assert.ok(
          lines.some((l) => l.includes(file) && l.includes('unusable') && l.includes(aside[0]) && l.includes('seed')),
          `${what}: ${lines.join(' | ')}`,
        );
        assert.equal((await login(svc, 'deniz')).user.username, 'deniz', `${what}: the seed is there`);
        // The fresh state is written whole, so the next start loads it.
        assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).format, 'corvane-devservice-state');
      } finally {
        await svc.close();
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  } finally {
    console.error = original;
  }
});

// ---- the real process

const spawnService = (dir: string, port: number) =>
  spawnDevService({ DEVSERVICE_PORT: String(port), DEVSERVICE_DATA_DIR: dir, DEVSERVICE_DEMO_PASSWORD: PASSWORD });

test('a real process restart keeps everything, after SIGTERM and after SIGKILL once the change was written', async () => {
  const dir = dataDir();
  const first = await spawnService(dir, 0);
  const j = await doJourney(first.url);
  assert.deepEqual(await first.stop('SIGTERM'), { code: 0, signal: null }, first.output());

  const second = await spawnService(dir, first.port);
  await checkJourney(second.url, j);
  const later = await call(second.url, 'POST', `/api/channels/${j.channelId}/messages`, {
    token: j.accessToken,
    body: { content: 'written before the kill' },
  });
  assert.equal(later.status, 201);
  // Once the change is on disk, a kill cannot take it back, even in the middle of later writes.
  const stateFile = path.join(dir, 'state.json');
  await waitFor(() => fs.readFileSync(stateFile, 'utf8').includes(later.body.id), 10_000, 'the message to be written');
  let stop = false;
  const writes = (async () => {
    for (let n = 0; !stop; n++) {
      await call(second.url, 'PATCH', '/api/users/me', {
        token: j.accessToken,
        body: { aboutMe: `change ${n}` },
      }).catch(() => undefined);
    }
  })();
  await sleep(1500);
  assert.equal((await second.stop('SIGKILL')).signal, 'SIGKILL');
  stop = true;
  await writes;

  const third = await spawnService(dir, first.port);
  try {
    assert.ok(!third.output().includes('unusable'), third.output());
    assert.deepEqual(
      fs.readdirSync(dir).filter((n) => n !== 'state.json' && n !== 'files'),
      [],
      'no torn or temporary files',
    );
    await checkJourney(third.url, j);
    const page = (await call(third.url, 'GET', `/api/channels/${j.channelId}/messages`, { token: j.accessToken })).body;
    const list = (Array.isArray(page) ? page : (page.items ?? page.messages)) as { id: string }[];
    assert.ok(list.some((m) => m.id === later.body.id));
    assert.match(
      (await call(third.url, 'GET', '/api/users/me', { token: j.accessToken })).body.aboutMe,
      /^change \d+$/,
    );
  } finally {
    await third.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
