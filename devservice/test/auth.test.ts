import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { start, call, login, PASSWORD } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
before(async () => (svc = await start()));
after(async () => svc.close());

const legal = [
  { slug: 'terms-of-service', version: '2026-01' },
  { slug: 'privacy-policy', version: '2026-01' },
];

test('sign-in, registration and bad input answer the documented codes', async () => {
  const cases: { name: string; path: string; body?: unknown; raw?: string; status: number; code?: string }[] = [
    {
      name: 'login by username',
      path: '/api/auth/login',
      body: { identifier: 'deniz', password: PASSWORD },
      status: 200,
    },
    {
      name: 'login by e-mail, any case',
      path: '/api/auth/login',
      body: { identifier: 'Deniz@Corvane.test', password: PASSWORD },
      status: 200,
    },
    {
      name: 'wrong password',
      path: '/api/auth/login',
      body: { identifier: 'deniz', password: 'nope-nope' },
      status: 401,
      code: 'auth.invalid_credentials',
    },
    {
      name: 'unknown user looks the same',
      path: '/api/auth/login',
      body: { identifier: 'ghost', password: PASSWORD },
      status: 401,
      code: 'auth.invalid_credentials',
    },
    {
      name: 'missing password',
      path: '/api/auth/login',
      body: { identifier: 'deniz' },
      status: 400,
      code: 'auth.credential_required',
    },
    {
      name: 'password of the wrong type',
      path: '/api/auth/login',
      body: { identifier: 'deniz', password: 12345678 },
      status: 400,
      code: 'auth.credential_required',
    },
    {
      name: 'malformed JSON',
      path: '/api/auth/login',
      raw: '{"identifier":',
      status: 400,
      code: 'common.malformed_json',
    },
    {
      name: 'body that is not an object',
      path: '/api/auth/login',
      raw: '[1,2]',
      status: 400,
      code: 'auth.credential_required',
    },
    {
      name: 'oversized body',
      path: '/api/auth/login',
      raw: JSON.stringify({ identifier: 'x'.repeat(2 * 1024 * 1024), password: 'y' }),
      status: 413,
      code: 'common.payload_too_large',
    },
    {
      name: 'register: bad username',
      path: '/api/auth/register',
      body: { username: 'a..b', email: 'ab@x.io', password: 'longenough', acceptedLegalDocuments: legal },
      status: 400,
      code: 'auth.username_invalid',
    },
    {
      name: 'register: two-letter username',
      path: '/api/auth/register',
      body: { username: 'ab', email: 'ab@x.io', password: 'longenough', acceptedLegalDocuments: legal },
      status: 400,
      code: 'auth.username_invalid',
    },
    {
      name: 'register: bad e-mail',
      path: '/api/auth/register',
      body: { username: 'newbie', email: 'not-an-email', password: 'longenough', acceptedLegalDocuments: legal },
      status: 400,
      code: 'auth.email_invalid',
    },
    {
      name: 'register: taken username',
      path: '/api/auth/register',
      body: { username: 'deniz', email: 'other@x.io', password: 'longenough', acceptedLegalDocuments: legal },
      status: 409,
      code: 'auth.username_taken',
    },
    {
      name: 'register: taken e-mail',
      path: '/api/auth/register',
      body: { username: 'other', email: 'deniz@corvane.test', password: 'longenough', acceptedLegalDocuments: legal },
      status: 409,
      code: 'auth.email_taken',
    },
    {
      name: 'register: old agreement version',
      path: '/api/auth/register',
      body: {
        username: 'other',
        email: 'o@x.io',
        password: 'longenough',
        acceptedLegalDocuments: [legal[0], { slug: 'privacy-policy', version: '2025-01' }],
      },
      status: 400,
      code: 'auth.legal_documents_required',
    },
    {
      name: 'register: short password',
      path: '/api/auth/register',
      body: { username: 'other', email: 'o@x.io', password: 'short', acceptedLegalDocuments: legal },
      status: 400,
      code: 'auth.credential_required',
    },
    {
      name: 'register: ok',
      path: '/api/auth/register',
      body: {
        username: 'alex.smith',
        displayName: '  Alex  ',
        email: 'alex@x.io',
        password: 'longenough',
        acceptedLegalDocuments: legal,
      },
      status: 201,
    },
  ];
  for (const c of cases) {
    const r = await call(svc.url, 'POST', c.path, { body: c.body, raw: c.raw });
    assert.equal(r.status, c.status, `${c.name}: ${JSON.stringify(r.body).slice(0, 200)}`);
    if (c.code) {
      assert.equal(r.body.code, c.code, c.name);
      assert.equal(typeof r.body.message, 'string', c.name);
    } else {
      assert.match(r.body.accessToken, /^[\w-]+\.[\w-]+\.[\w-]+$/, c.name);
      assert.equal(typeof r.body.refreshToken, 'string', c.name);
      assert.equal(typeof r.body.user.id, 'string', c.name);
      assert.equal('passwordHash' in r.body.user, false, c.name);
    }
  }
  const alex = await call(svc.url, 'POST', '/api/auth/login', {
    body: { identifier: 'alex.smith', password: 'longenough' },
  });
  assert.equal(alex.body.user.displayName, 'Alex');
});

test('the access token is an HS256 JWT with sub and exp, and a forged one is refused', async () => {
  const s = await login(svc, 'deniz');
  const [header, payload] = s.accessToken
    .split('.')
    .slice(0, 2)
    .map((p) => JSON.parse(Buffer.from(p, 'base64url').toString() || 'null'));
  assert.equal(header.alg, 'HS256');
  assert.equal(payload.sub, s.user.id);
  assert.ok(payload.exp > Date.now() / 1000 + 800 && payload.exp <= Date.now() / 1000 + 901);
  const forged = [
    s.accessToken.split('.')[0],
    Buffer.from(JSON.stringify({ ...payload, sub: 'someone-else' })).toString('base64url'),
    s.accessToken.split('.')[2],
  ].join('.');
  for (const token of [forged, 'garbage', '']) {
    const r = await call(svc.url, 'GET', '/api/users/me', { token });
    assert.equal(r.status, 401);
    assert.equal(r.body.code, 'auth.authentication_required');
  }
  const me = await call(svc.url, 'GET', '/api/users/me', { token: s.accessToken });
  assert.equal(me.body.username, 'deniz');
});

test('refresh rotates the refresh token and refuses a reused, unknown or revoked one', async () => {
  const s = await login(svc, 'mert');
  const first = await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: s.refreshToken } });
  assert.equal(first.status, 200);
  assert.notEqual(first.body.refreshToken, s.refreshToken);
  assert.equal(first.body.user.username, 'mert');
  const reused = await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: s.refreshToken } });
  assert.equal(reused.status, 401);
  assert.equal(reused.body.code, 'auth.refresh_token_invalid');
  const unknown = await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: 'made-up' } });
  assert.equal(unknown.body.code, 'auth.refresh_token_invalid');
  const second = await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: first.body.refreshToken } });
  assert.equal(second.status, 200);
  // Revoking the user's refresh tokens through the test control ends the session.
  await call(svc.url, 'POST', `/__test/users/${s.user.id}/revoke`, { body: { access: false, refresh: true } });
  const revoked = await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: second.body.refreshToken } });
  assert.equal(revoked.body.code, 'auth.refresh_token_invalid');
  const counters = await call(svc.url, 'GET', '/__test/counters');
  assert.equal(counters.body.refreshes, 5);
});

test('revoking access tokens, the next token lifetime, sign-out and sessions', async () => {
  const a = await login(svc, 'ayse');
  await call(svc.url, 'POST', `/__test/users/${a.user.id}/revoke`, { body: { access: true } });
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: a.accessToken })).status, 401);
  const renewed = await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: a.refreshToken } });
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: renewed.body.accessToken })).status, 200);

  await call(svc.url, 'POST', '/__test/token-lifetime', { body: { seconds: 1 } });
  const short = await login(svc, 'ayse');
  const exp = JSON.parse(Buffer.from(short.accessToken.split('.')[1], 'base64url').toString()).exp;
  assert.ok(exp - Date.now() / 1000 <= 1.01);
  await new Promise((r) => setTimeout(r, 1100));
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: short.accessToken })).status, 401);
  const normal = await login(svc, 'ayse');
  assert.equal(
    (await call(svc.url, 'GET', '/api/users/me', { token: normal.accessToken })).status,
    200,
    'the lifetime applies to one token only',
  );

  const sessions = await call(svc.url, 'GET', '/api/auth/sessions', {
    token: normal.accessToken,
    headers: { 'x-refresh-token': normal.refreshToken },
  });
  assert.ok(sessions.body.length >= 3);
  assert.equal(sessions.body.filter((x: { isCurrent: boolean }) => x.isCurrent).length, 1);
  const other = sessions.body.find((x: { isCurrent: boolean }) => !x.isCurrent);
  assert.equal(
    (await call(svc.url, 'DELETE', `/api/auth/sessions/${other.id}`, { token: normal.accessToken })).status,
    204,
  );
  const foreign = await login(svc, 'john');
  const foreignSessions = await call(svc.url, 'GET', '/api/auth/sessions', { token: foreign.accessToken });
  assert.equal(
    (await call(svc.url, 'DELETE', `/api/auth/sessions/${foreignSessions.body[0].id}`, { token: normal.accessToken }))
      .status,
    404,
    "another user's session cannot be revoked",
  );
  assert.equal(
    (await call(svc.url, 'POST', '/api/auth/sessions/revoke-others', { token: normal.accessToken, body: {} })).status,
    204,
  );
  const left = await call(svc.url, 'GET', '/api/auth/sessions', { token: normal.accessToken });
  assert.equal(left.body.length, 1);

  assert.equal((await call(svc.url, 'POST', '/api/auth/logout', { token: normal.accessToken })).status, 204);
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: normal.accessToken })).status, 401);
  assert.equal(
    (await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: normal.refreshToken } })).status,
    401,
  );
});

test('sign-out ends its session by bearer or by refresh token, also after the access token ran out', async () => {
  const refused = async (session: { accessToken: string; refreshToken: string }) => {
    assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: session.accessToken })).status, 401);
    assert.equal(
      (await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: session.refreshToken } })).status,
      401,
    );
  };
  // Only the refresh token: the access token has run out (or was never sent).
  const expired = await login(svc, 'oliver');
  assert.equal(
    (await call(svc.url, 'POST', '/api/auth/logout', { body: { refreshToken: expired.refreshToken } })).status,
    204,
  );
  await refused(expired);
  // A refresh token rotated since still names its session.
  const rotated = await login(svc, 'oliver');
  const renewed = (await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: rotated.refreshToken } })).body;
  assert.equal(
    (await call(svc.url, 'POST', '/api/auth/logout', { body: { refreshToken: rotated.refreshToken } })).status,
    204,
  );
  await refused(renewed);
  // Another session of the same user stays; an unknown token or none reveals nothing.
  const other = await login(svc, 'oliver');
  for (const body of [{ refreshToken: 'not-a-token' }, {}])
    assert.equal((await call(svc.url, 'POST', '/api/auth/logout', { body })).status, 204);
  assert.equal((await call(svc.url, 'GET', '/api/users/me', { token: other.accessToken })).status, 200);
});

test('a hand-off code signs in once', async () => {
  const s = await login(svc, 'emma');
  const issued = await call(svc.url, 'POST', '/api/auth/handoff', { token: s.accessToken });
  const ok = await call(svc.url, 'POST', '/api/auth/handoff/exchange', { body: { code: issued.body.code } });
  assert.equal(ok.status, 200);
  assert.equal(ok.body.user.username, 'emma');
  const again = await call(svc.url, 'POST', '/api/auth/handoff/exchange', { body: { code: issued.body.code } });
  assert.equal(again.body.code, 'auth.handoff_code_invalid');
  const empty = await call(svc.url, 'POST', '/api/auth/handoff/exchange', { body: { code: '  ' } });
  assert.equal(empty.body.code, 'auth.handoff_code_required');
});

test('the request log never holds secrets', async () => {
  await call(svc.url, 'DELETE', '/__test/requests');
  const s = await login(svc, 'oliver');
  await call(svc.url, 'POST', '/api/auth/refresh', { body: { token: s.refreshToken } });
  await call(svc.url, 'GET', '/api/users/me', { token: s.accessToken });
  const log = await call(svc.url, 'GET', '/__test/requests');
  const text = JSON.stringify(log.body);
  assert.ok(!text.includes(PASSWORD) && !text.includes(s.refreshToken) && !text.includes(s.accessToken));
  assert.deepEqual(
    log.body.map((e: { method: string; path: string; hasBearer: boolean }) => [e.method, e.path, e.hasBearer]),
    [
      ['POST', '/api/auth/login', false],
      ['POST', '/api/auth/refresh', false],
      ['GET', '/api/users/me', true],
    ],
  );
  // An upload is logged by its size, not its bytes or its signed fields.
  const session = await call(svc.url, 'POST', '/api/users/me/avatar/upload-session', {
    token: s.accessToken,
    body: { fileName: 'a.png', contentType: 'image/png', size: 3 },
  });
  const form = new FormData();
  for (const [k, v] of Object.entries(session.body.fields as Record<string, string>)) form.append(k, v);
  form.append('file', new Blob([Buffer.from('abc')]), 'a.png');
  assert.equal((await fetch(session.body.uploadUrl, { method: 'POST', body: form })).status, 204);
  const upload = (await call(svc.url, 'GET', '/__test/requests')).body.at(-1);
  assert.equal(upload.path, '/storage/upload');
  assert.match(upload.body, /^\[\d+ bytes\]$/);
});

test('a platform ban answers 403 with the platform-wide text everywhere until lifted', async () => {
  const s = await login(svc, 'john');
  await call(svc.url, 'POST', `/__test/users/${s.user.id}/revoke`, { body: { access: false, platform: true } });
  for (const r of [
    await call(svc.url, 'GET', '/api/servers', { token: s.accessToken }),
    await call(svc.url, 'POST', '/api/auth/login', { body: { identifier: 'john', password: PASSWORD } }),
    await call(svc.url, 'POST', '/hubs/chat/negotiate?negotiateVersion=1', { token: s.accessToken }),
  ]) {
    assert.equal(r.status, 403);
    assert.equal(r.body.code, 'auth.platform_banned');
    assert.match(r.body.message, /platform-wide/);
  }
  await call(svc.url, 'POST', `/__test/users/${s.user.id}/revoke`, { body: { access: false, platform: false } });
  assert.equal((await call(svc.url, 'GET', '/api/servers', { token: s.accessToken })).status, 200);
});

test('an empty start has no users until someone registers', async () => {
  const empty = await start({ seed: false });
  try {
    assert.equal(
      (await call(empty.url, 'POST', '/api/auth/login', { body: { identifier: 'deniz', password: PASSWORD } })).status,
      401,
    );
    const reg = await call(empty.url, 'POST', '/api/auth/register', {
      body: { username: 'first', email: 'first@x.io', password: 'longenough', acceptedLegalDocuments: legal },
    });
    assert.equal(reg.status, 201);
    assert.deepEqual((await call(empty.url, 'GET', '/api/servers', { token: reg.body.accessToken })).body, []);
  } finally {
    await empty.close();
  }
});
