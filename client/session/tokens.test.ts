import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from './apiClient';
import { describeApiError } from './describeApiError';
import { ApiError } from './http';
import {
  clearStoredSession,
  getStoredAccessToken,
  getStoredRefreshToken,
  getStoredUserId,
  hasStoredSession,
  reloadStoredSession,
  writeSignedInSession,
} from './tokenStorage';
import {
  authFetch,
  decodeTokenExpiry,
  getValidAccessToken,
  isTokenExpiring,
  onSessionStored,
  refreshSession,
  setApplicationReloader,
  setRealtimeRestartHandler,
  setRealtimeStopHandler,
} from './tokens';
import {
  deferred,
  empty,
  installFetch,
  json,
  makeToken,
  sessionAnswer,
  settle,
  type RecordedRequest,
} from './testFetch';

const b64url = (text: string) => btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

function signIn(accessToken: string, refreshToken: string | null = 'refresh-1') {
  localStorage.setItem('accessToken', accessToken);
  if (refreshToken !== null) localStorage.setItem('refreshToken', refreshToken);
  localStorage.setItem('user', JSON.stringify({ id: 'user-1', username: 'ada' }));
  reloadStoredSession();
}

const isRefresh = (r: RecordedRequest) => r.path === '/auth/refresh';
const reload = vi.fn();

beforeEach(() => {
  reloadStoredSession();
  reload.mockReset();
  setApplicationReloader(reload);
  setRealtimeRestartHandler(null);
  setRealtimeStopHandler(null);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('reading the token expiry', () => {
  const now = Math.floor(Date.now() / 1000);
  it.each([
    ['a plain payload', `h.${b64url(JSON.stringify({ exp: 1700000000 }))}.s`, 1700000000],
    // "??>" encodes to base64 with "+" and "/"; the base64url form needs them mapped back and padded.
    ['a payload needing - _ and padding', `h.${b64url(JSON.stringify({ n: '??>>??', exp: 42 }))}.s`, 42],
    ['no second part', 'onlyonepart', null],
    ['a payload that is not base64', 'h.%%%%.s', null],
    ['a payload that is not JSON', `h.${b64url('not json')}.s`, null],
    ['an exp that is text', `h.${b64url(JSON.stringify({ exp: String(now) }))}.s`, null],
    ['no exp claim', `h.${b64url(JSON.stringify({ sub: 'x' }))}.s`, null],
  ])('%s', (_label, token, expected) => {
    expect(decodeTokenExpiry(token)).toBe(expected);
  });

  it.each([
    ['61 s left, default 60', 61, undefined, false],
    ['exactly 60 s left', 60, undefined, true],
    ['30 s left, 45 wanted', 30, 45, true],
    ['30 s left, 0 wanted', 30, 0, false],
    ['already expired', -5, 0, true],
    ['no readable expiry', null, 60, false],
  ])('isTokenExpiring: %s', (_label, seconds, min, expected) => {
    expect(isTokenExpiring(makeToken(seconds), min)).toBe(expected);
  });
});

describe('the stored session', () => {
  it('trims tokens and treats blank values as absent', () => {
    localStorage.setItem('accessToken', '  abc  ');
    localStorage.setItem('refreshToken', '   ');
    reloadStoredSession();
    expect(getStoredAccessToken()).toBe('abc');
    expect(getStoredRefreshToken()).toBeNull();
    expect(hasStoredSession()).toBe(true);
  });

  it.each([
    ['a record with an id', JSON.stringify({ id: 'u-7' }), 'u-7'],
    ['a record without id', JSON.stringify({ username: 'x' }), null],
    ['text that is not JSON', '{broken', null],
    ['no record', null, null],
  ])('getStoredUserId with %s', (_label, stored, expected) => {
    if (stored !== null) localStorage.setItem('user', stored);
    reloadStoredSession();
    expect(getStoredUserId()).toBe(expected);
  });

  it('clearing removes the three keys and the voice resume record', () => {
    signIn(makeToken(600));
    sessionStorage.setItem('corvane.voice.resume', '{"scope":"channel","roomId":"c1"}');
    clearStoredSession();
    expect(hasStoredSession()).toBe(false);
    for (const key of ['accessToken', 'refreshToken', 'user']) expect(localStorage.getItem(key)).toBeNull();
    expect(sessionStorage.getItem('corvane.voice.resume')).toBeNull();
  });
});

describe('getting a usable token', () => {
  it('a blank access token counts as none and sends nothing', async () => {
    const { requests } = installFetch(() => json({}));
    signIn('   ');
    expect(await getValidAccessToken()).toBeNull();
    expect(requests).toHaveLength(0);
  });

  it('without a refresh token an expiring token is not renewed and nothing is sent', async () => {
    const { requests } = installFetch(() => json({}));
    signIn(makeToken(10), null);
    expect(await refreshSession()).toBeNull();
    expect(await getValidAccessToken()).toBeNull();
    expect(requests).toHaveLength(0);
  });

  it('renews an expiring token, stores the answer and tells the session listeners', async () => {
    const fresh = makeToken(3600, 'fresh');
    const { requests } = installFetch(() => json(sessionAnswer(fresh, 'refresh-2')));
    signIn(makeToken(30));
    const seen: string[] = [];
    const unsubscribe = onSessionStored((session) => seen.push(session.user.id));
    expect(await getValidAccessToken()).toBe(fresh);
    unsubscribe();
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method: 'POST', path: '/auth/refresh', body: { token: 'refresh-1' } });
    expect(requests[0].headers.authorization).toBeUndefined();
    expect(getStoredRefreshToken()).toBe('refresh-2');
    expect(localStorage.getItem('accessToken')).toBe(fresh);
    expect(seen).toEqual(['user-1']);
  });
});

describe('single-flight refresh and the hub restart', () => {
  it('ten requests on a token 30 s from expiry share one refresh and all carry the new token', async () => {
    const fresh = makeToken(3600, 'fresh');
    const { requests } = installFetch((r) => (isRefresh(r) ? json(sessionAnswer(fresh)) : json({ ok: true })));
    signIn(makeToken(30));
    await Promise.all(Array.from({ length: 10 }, (_, i) => api.get(`/things/${i}`)));
    expect(requests.filter(isRefresh)).toHaveLength(1);
    const calls = requests.filter((r) => !isRefresh(r));
    expect(calls).toHaveLength(10);
    for (const call of calls) expect(call.headers.authorization).toBe(`Bearer ${fresh}`);
  });

  it('concurrent 401s produce one refresh, one hub restart, and each request is repeated once', async () => {
    const stale = makeToken(3600, 'stale');
    const fresh = makeToken(3600, 'fresh');
    const gate = deferred<void>();
    const restart = vi.fn(async () => undefined);
    setRealtimeRestartHandler(restart);
    const { requests } = installFetch(async (r) => {
      if (isRefresh(r)) {
        await gate.promise;
        return json(sessionAnswer(fresh));
      }
      return r.headers.authorization === `Bearer ${fresh}`
        ? json({ path: r.path })
        : json({ code: 'auth.authentication_required' }, 401);
    });
    signIn(stale);
    const calls = Array.from({ length: 5 }, (_, i) => api.get<{ path: string }>(`/items/${i}`));
    await settle();
    gate.resolve();
    const answers = await Promise.all(calls);
    expect(answers.map((a) => a.data.path)).toEqual(['/items/0', '/items/1', '/items/2', '/items/3', '/items/4']);
    expect(requests.filter(isRefresh)).toHaveLength(1);
    expect(restart).toHaveBeenCalledTimes(1);
    expect(requests.filter((r) => !isRefresh(r))).toHaveLength(10);
  });

  it('a refresh joined by a caller wanting a restart restarts the hub once; a failed one forgets the wish', async () => {
    const restart = vi.fn(async () => undefined);
    setRealtimeRestartHandler(restart);
    let fail = true;
    installFetch(() => (fail ? json({}, 503) : json(sessionAnswer(makeToken(3600)))));
    signIn(makeToken(10));

    // A failing refresh joined by a restart wish: the wish dies with it.
    await Promise.all([refreshSession(), refreshSession({ restartRealtime: true })]);
    fail = false;
    await refreshSession();
    expect(restart).not.toHaveBeenCalled();

    // A successful refresh joined by a restart wish restarts once.
    await Promise.all([
      refreshSession(),
      refreshSession({ restartRealtime: true }),
      refreshSession({ restartRealtime: true }),
    ]);
    expect(restart).toHaveBeenCalledTimes(1);
  });

  it('a renewal that wants a hub restart settles although the restart waits for a hub start that waits for the renewal', async () => {
    const stale = makeToken(3600, 'stale');
    const fresh = makeToken(3600, 'fresh');
    const gate = deferred<void>();
    installFetch(async (r) => {
      if (isRefresh(r)) {
        await gate.promise;
        return json(sessionAnswer(fresh));
      }
      return r.headers.authorization === `Bearer ${fresh}` ? json({ ok: true }) : json({}, 401);
    });
    signIn(stale);
    // A REST 401 starts the renewal and asks for a restart; the hub's start, refused too, joins it;
    // the restart then waits for that start.
    const rest = api.get('/servers');
    await settle();
    const hubStart = refreshSession();
    let restarted = false;
    setRealtimeRestartHandler(async () => {
      await hubStart;
      restarted = true;
    });
    gate.resolve();
    const result = await Promise.race([
      Promise.all([rest, hubStart]).then(() => 'settled'),
      new Promise<'stuck'>((resolve) => setTimeout(() => resolve('stuck'), 1000)),
    ]);
    expect(result).toBe('settled');
    await settle();
    expect(restarted).toBe(true);
  });

  it.each([
    ['the REST client', (i: number) => api.get(`/items/${i}`).then((answer) => answer.status)],
    [
      'authFetch',
      (i: number) => authFetch(`http://127.0.0.1:8787/api/items/${i}`).then((response) => response?.status ?? 0),
    ],
  ])('%s: 401s that arrive after the renewal repeat with the new token and never renew again', async (_label, send) => {
    const stale = makeToken(3600, 'stale');
    const fresh = makeToken(3600, 'fresh');
    const late = deferred<void>();
    const { requests } = installFetch(async (r) => {
      if (isRefresh(r)) return json(sessionAnswer(fresh, `refresh-${requests.filter(isRefresh).length + 1}`));
      if (r.headers.authorization === `Bearer ${fresh}`) return json({ ok: true });
      // Half the refusals come back only after the renewal is done.
      if (Number(r.path.split('/').pop()) % 2 === 1) await late.promise;
      return json({ code: 'auth.authentication_required' }, 401);
    });
    signIn(stale);
    const calls = Array.from({ length: 10 }, (_, i) => send(i));
    await settle();
    await vi.waitFor(() => expect(getStoredAccessToken()).toBe(fresh));
    late.resolve();
    expect(await Promise.all(calls)).toEqual(Array(10).fill(200));
    expect(requests.filter(isRefresh)).toHaveLength(1);
  });
});

describe('refresh racing with sign-out', () => {
  it('a refresh that settles after sign-out writes nothing back', async () => {
    const gate = deferred<Response>();
    installFetch(() => gate.promise);
    const seen = vi.fn();
    const unsubscribe = onSessionStored(seen);
    signIn(makeToken(10));
    const pending = refreshSession({ restartRealtime: true });
    await settle();
    clearStoredSession();
    gate.resolve(json(sessionAnswer(makeToken(3600))));
    expect(await pending).toBeNull();
    unsubscribe();
    expect(hasStoredSession()).toBe(false);
    expect(getStoredRefreshToken()).toBeNull();
    expect(localStorage.getItem('accessToken')).toBeNull();
    expect(seen).not.toHaveBeenCalled();
  });

  it('a refresh of the old session does not overwrite a new sign-in, and the new session refreshes afresh', async () => {
    const gate = deferred<Response>();
    const newer = makeToken(3600, 'newer');
    const { requests } = installFetch((r) =>
      (r.body as { token: string }).token === 'old-refresh'
        ? gate.promise
        : json(sessionAnswer(newer, 'newer-refresh-2')),
    );
    signIn(makeToken(10), 'old-refresh');
    const pending = refreshSession();
    await settle();
    writeSignedInSession(sessionAnswer(makeToken(10, 'mine'), 'mine-refresh'));
    const second = await refreshSession();
    expect(second?.accessToken).toBe(newer);
    gate.resolve(json(sessionAnswer(makeToken(3600, 'old')), 200));
    expect(await pending).toBeNull();
    expect(getStoredAccessToken()).toBe(newer);
    expect(requests.filter(isRefresh).map((r) => (r.body as { token: string }).token)).toEqual([
      'old-refresh',
      'mine-refresh',
    ]);
  });
});

describe('what a failed refresh means for the request in hand', () => {
  it.each([
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch')), 'network'],
    ['a 503 answer', () => json({ code: 'common.unavailable' }, 503), 503],
    ['a 429 answer', () => json({ code: 'common.rate_limited', metadata: { retryAfterSeconds: 3 } }, 429), 429],
  ])('%s fails the request with that error and keeps the session', async (_label, refreshAnswer, expected) => {
    const expired = makeToken(-10, 'expired');
    const { requests } = installFetch((r) => (isRefresh(r) ? refreshAnswer() : json({})));
    signIn(expired);
    const failure = await api.get('/servers').then(
      () => null,
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(ApiError);
    const apiError = failure as ApiError;
    if (expected === 'network') {
      expect(apiError.kind).toBe('network');
      expect(describeApiError(apiError, 'chat.sendFailed')).toBe(
        'The server could not be reached. Check your connection and try again.',
      );
    } else {
      expect(apiError.status).toBe(expected);
    }
    expect(requests.filter((r) => !isRefresh(r))).toHaveLength(0);
    expect(getStoredAccessToken()).toBe(expired);
    expect(getStoredRefreshToken()).toBe('refresh-1');
    expect(reload).not.toHaveBeenCalled();
  });

  it('while the service cannot renew, a token that has not run out keeps being used', async () => {
    const current = makeToken(30, 'current');
    const { requests } = installFetch((r) => (isRefresh(r) ? json({}, 502) : json({ fine: true })));
    signIn(current);
    const answer = await api.get<{ fine: boolean }>('/servers');
    expect(answer.data.fine).toBe(true);
    expect(requests.find((r) => r.path === '/servers')?.headers.authorization).toBe(`Bearer ${current}`);
  });

  it.each([
    ['401 with auth.refresh_token_invalid', 401],
    ['400', 400],
    ['403', 403],
  ])(
    'a definitive refusal (%s) after a 401 ends the session: hub stopped, storage cleared, reload, caller left pending',
    async (_label, status) => {
      const stop = vi.fn(async () => undefined);
      setRealtimeStopHandler(stop);
      installFetch((r) => (isRefresh(r) ? json({ code: 'auth.refresh_token_invalid' }, status) : json({}, 401)));
      signIn(makeToken(3600));
      let settled = false;
      void api.get('/servers').finally(() => {
        settled = true;
      });
      await settle();
      expect(stop).toHaveBeenCalledTimes(1);
      expect(hasStoredSession()).toBe(false);
      expect(reload).toHaveBeenCalledTimes(1);
      expect(settled).toBe(false);
    },
  );
});

describe('401 and 403 handling of the REST client', () => {
  it('a request refused again after its one repetition is rejected, with one refresh and no sign-out', async () => {
    const { requests } = installFetch((r) => (isRefresh(r) ? json(sessionAnswer(makeToken(3600))) : json({}, 401)));
    signIn(makeToken(3600));
    await expect(api.get('/servers')).rejects.toMatchObject({ status: 401 });
    expect(requests.filter(isRefresh)).toHaveLength(1);
    expect(requests.filter((r) => r.path === '/servers')).toHaveLength(2);
    expect(reload).not.toHaveBeenCalled();
  });

  it.each([
    ['sign-in', '/auth/login'],
    ['registration', '/auth/register'],
    ['hand-off exchange', '/auth/handoff/exchange'],
    ['refresh itself', '/auth/refresh'],
  ])('a 401 from %s goes to the caller without a refresh', async (_label, path) => {
    const { requests } = installFetch(() => json({ code: 'auth.invalid_credentials' }, 401));
    signIn(makeToken(3600));
    const failure = await api.post(path, {}).catch((error: unknown) => error);
    expect(describeApiError(failure, 'login.error.generic')).toBe('The username or password is incorrect.');
    expect(requests).toHaveLength(1);
    expect(reload).not.toHaveBeenCalled();
  });

  it('a 401 while nobody is signed in goes to the caller', async () => {
    const { requests } = installFetch(() => json({ code: 'auth.authentication_required' }, 401));
    await expect(api.get('/users/me')).rejects.toMatchObject({ status: 401 });
    expect(requests).toHaveLength(1);
    expect(requests[0].headers.authorization).toBeUndefined();
    expect(reload).not.toHaveBeenCalled();
  });

  it('a request that went out before another renewed the session is repeated with the new token, without a second refresh', async () => {
    const old = makeToken(3600, 'old');
    const fresh = makeToken(3600, 'fresh');
    const slow = deferred<Response>();
    const { requests } = installFetch((r) => {
      if (isRefresh(r)) return json(sessionAnswer(fresh));
      if (r.headers.authorization === `Bearer ${fresh}`) return json({ ok: r.path });
      return r.path === '/slow' ? slow.promise : json({}, 401);
    });
    signIn(old);
    const slowCall = api.get('/slow');
    await settle();
    await api.get('/fast');
    slow.resolve(json({}, 401));
    await expect(slowCall).resolves.toMatchObject({ data: { ok: '/slow' } });
    expect(requests.filter(isRefresh)).toHaveLength(1);
  });

  it.each(['Your account is restricted platform-wide.', 'Hesabınız platform genelinde kısıtlandı.'])(
    'a 403 saying "%s" stops the hub, clears the session, reloads and still rejects',
    async (message) => {
      const stop = vi.fn(async () => undefined);
      setRealtimeStopHandler(stop);
      installFetch(() => json({ code: 'auth.platform_banned', message }, 403));
      signIn(makeToken(3600));
      await expect(api.post('/channels/c1/messages', { content: 'hi' })).rejects.toMatchObject({ status: 403 });
      expect(stop).toHaveBeenCalledTimes(1);
      expect(hasStoredSession()).toBe(false);
      expect(reload).toHaveBeenCalledTimes(1);
    },
  );

  it('an ordinary 403 only goes to the caller', async () => {
    installFetch(() => json({ code: 'messages.operation_forbidden', message: 'Not allowed here' }, 403));
    signIn(makeToken(3600));
    await expect(api.get('/servers/s1')).rejects.toMatchObject({ status: 403 });
    expect(hasStoredSession()).toBe(true);
    expect(reload).not.toHaveBeenCalled();
  });
});

describe('authFetch', () => {
  it('with no stored token it sends nothing and answers null', async () => {
    const { requests } = installFetch(() => json({}));
    expect(await authFetch('http://127.0.0.1:8787/api/friends')).toBeNull();
    expect(requests).toHaveLength(0);
  });

  it('replaces any Authorization header and, after a 401, refreshes once and repeats once', async () => {
    const fresh = makeToken(3600, 'fresh');
    const restart = vi.fn(async () => undefined);
    setRealtimeRestartHandler(restart);
    const { requests } = installFetch((r) => (isRefresh(r) ? json(sessionAnswer(fresh)) : empty(401)));
    signIn(makeToken(3600, 'old'));
    const response = await authFetch('http://127.0.0.1:8787/api/friends', {
      headers: { Authorization: 'Bearer forged', 'Content-Type': 'application/json' },
    });
    expect(response?.status).toBe(401);
    const calls = requests.filter((r) => r.path === '/friends');
    expect(calls).toHaveLength(2);
    expect(calls[0].headers.authorization).toBe(`Bearer ${makeToken(3600, 'old')}`);
    expect(calls[1].headers.authorization).toBe(`Bearer ${fresh}`);
    expect(calls[1].headers['content-type']).toBe('application/json');
    expect(requests.filter(isRefresh)).toHaveLength(1);
    expect(restart).toHaveBeenCalledTimes(1);
  });

  it('does not repeat when asked not to', async () => {
    const { requests } = installFetch(() => empty(401));
    signIn(makeToken(3600));
    const response = await authFetch(
      'http://127.0.0.1:8787/api/notifications/read',
      { method: 'POST' },
      { retryUnauthorized: false },
    );
    expect(response?.status).toBe(401);
    expect(requests).toHaveLength(1);
  });
});
