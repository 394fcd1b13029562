import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, empty, installFetch, json, makeToken, sessionAnswer, settle } from '../session/testFetch';
import {
  getStoredAccessToken,
  getStoredUserText,
  reloadStoredSession,
  writeSignedInSession,
} from '../session/tokenStorage';
import { END_SESSION_TIMEOUT_MS, storeSession } from '../session/tokens';
import { usePreferencesStore } from './preferencesStore';
import { useToastStore } from './toastStore';
import {
  createAuthStore,
  findSignInLink,
  parseDeepLink,
  registerSignOutReset,
  setSignOutRealtimeStop,
  setInviteOpener,
  setSignOutVoiceLeave,
  signOutResetNames,
  takeStartupLink,
  useAuthStore,
} from './authStore';
import { clearToasts } from '../test/storeHelpers';

beforeEach(() => {
  reloadStoredSession();
  usePreferencesStore.getState().setLocalePreference('en');
  clearToasts();
});

afterEach(() => {
  vi.unstubAllGlobals();
  setSignOutVoiceLeave(null);
  setSignOutRealtimeStop(null);
});

function stored(user: unknown, accessToken: string | null = 'token-1') {
  if (accessToken !== null) localStorage.setItem('accessToken', accessToken);
  localStorage.setItem('refreshToken', 'refresh-1');
  localStorage.setItem('user', typeof user === 'string' ? user : JSON.stringify(user));
  reloadStoredSession();
}

describe('restoring at start', () => {
  it.each([
    ['a user without an access token', { id: 'u1' }, null],
    ['a user record that does not parse', '{not json', 'token-1'],
    ['a user record that is not an object', '"ada"', 'token-1'],
  ])('%s signs nobody in', (_name, user, token) => {
    stored(user, token);
    const auth = createAuthStore();
    auth.getState().initFromStorage();
    expect(auth.getState().isAuthenticated).toBe(false);
    expect(auth.getState().user).toBeNull();
  });

  it('fills missing fields with their defaults', () => {
    stored({ id: 'u1', username: 'ada', displayName: 'Ada' });
    const auth = createAuthStore();
    auth.getState().initFromStorage();
    expect(auth.getState().isAuthenticated).toBe(true);
    expect(auth.getState().user).toEqual({
      id: 'u1',
      username: 'ada',
      displayName: 'Ada',
      email: '',
      avatarUrl: null,
      bannerUrl: null,
      aboutMe: null,
      pronouns: null,
      status: 'offline',
      isPlatformAdmin: false,
      allowDirectMessagesFromNonFriends: true,
    });
  });
});

describe('the user record', () => {
  it('setAuth stores the session and updateUser merges and stores the change', () => {
    const auth = createAuthStore();
    const session = sessionAnswer('access-9', 'refresh-9');
    auth.getState().setAuth(session.user, session.accessToken, session.refreshToken);
    expect(getStoredAccessToken()).toBe('access-9');
    expect(auth.getState().isAuthenticated).toBe(true);

    auth.getState().updateUser({ displayName: 'Ada L.', avatarUrl: 'https://cdn.test/a.png' });
    expect(auth.getState().user).toMatchObject({
      displayName: 'Ada L.',
      avatarUrl: 'https://cdn.test/a.png',
      username: 'ada',
    });
    expect(JSON.parse(getStoredUserText() ?? '{}')).toMatchObject({ displayName: 'Ada L.', username: 'ada' });
  });

  it('updateUser without a user changes nothing', () => {
    const auth = createAuthStore();
    const before = auth.getState();
    auth.getState().updateUser({ displayName: 'X' });
    expect(auth.getState()).toBe(before);
    expect(getStoredUserText()).toBeNull();
  });

  it('follows every token renewal', () => {
    const session = sessionAnswer('a1', 'r1');
    writeSignedInSession(session);
    storeSession({ ...session, user: { ...session.user, displayName: 'Renewed' } });
    expect(useAuthStore.getState().user?.displayName).toBe('Renewed');
    expect(useAuthStore.getState().isAuthenticated).toBe(true);
    useAuthStore.setState({ user: null, isAuthenticated: false });
  });
});

describe('deep links and the start address', () => {
  it.each([
    ['corvane://auth?code=abc', { code: 'abc', invite: null }],
    ['corvane://AUTH?code=abc&invite=inv1', { code: 'abc', invite: 'inv1' }],
    ['CORVANE://Auth?code=%20abc%20', { code: 'abc', invite: null }],
    ['corvane://auth?invite=inv2', { code: null, invite: 'inv2' }],
    ['corvane://invite/inv3', { code: null, invite: 'inv3' }],
    ['corvane://Invite///inv4', { code: null, invite: 'inv4' }],
    ['corvane://auth?code=&invite=', null],
    ['corvane://auth', null],
    ['corvane://settings?code=abc', null],
    ['https://auth/?code=abc', null],
    ['otherapp://auth?code=abc', null],
    ['not a url', null],
    ['corvane://invite/', null],
  ])('%s', (url, expected) => {
    expect(parseDeepLink(url)).toEqual(expected);
  });

  it('the first link of a batch that yields a code wins', () => {
    expect(
      findSignInLink(['https://x.test/', 'corvane://other', 'corvane://invite/first', 'corvane://auth?code=second']),
    ).toEqual({
      code: null,
      invite: 'first',
    });
    expect(findSignInLink(['corvane://auth?code=', 'corvane://auth?code=c2'])).toEqual({ code: 'c2', invite: null });
    expect(findSignInLink([])).toBeNull();
  });

  it('takes code and invite from the start address and removes both without a history entry', () => {
    const replaceState = vi.fn();
    const found = takeStartupLink(
      { href: 'http://app.test/index.html?invite=%20x1%20&code=&keep=1#top' },
      { replaceState, state: null },
    );
    expect(found).toEqual({ code: null, invite: 'x1' });
    expect(replaceState).toHaveBeenCalledWith(null, '', '/index.html?keep=1#top');
    replaceState.mockClear();
    expect(takeStartupLink({ href: 'http://app.test/index.html?keep=1' }, { replaceState, state: null })).toBeNull();
    expect(replaceState).not.toHaveBeenCalled();
  });
});

describe('hand-off sign-in', () => {
  it('signed out: exchanges at once, ignores the same code while it runs, and remembers the invite', async () => {
    const answer = deferred<Response>();
    const { requests } = installFetch((request) =>
      request.path === '/auth/handoff/exchange' ? answer.promise : json({}, 404),
    );
    const auth = createAuthStore();
    const first = auth.getState().receiveSignInLink({ code: 'h1', invite: 'inv-1' });
    await auth.getState().receiveSignInLink({ code: 'h1', invite: null });
    answer.resolve(json(sessionAnswer(makeToken(3600), 'r-h1', 'user-h')));
    await first;
    expect(requests.filter((r) => r.path === '/auth/handoff/exchange')).toHaveLength(1);
    expect(requests[0].body).toEqual({ code: 'h1' });
    expect(auth.getState().user?.id).toBe('user-h');
    expect(getStoredAccessToken()).not.toBeNull();
    // No invite opener is installed yet: the invite waits in its slot.
    expect(auth.getState().pendingInviteCode).toBe('inv-1');
    // A code that was exchanged successfully is not used again.
    await auth.getState().receiveSignInLink({ code: 'h1', invite: null });
    expect(requests).toHaveLength(1);
  });

  it('a failed exchange shows the error toast and forgets the code so the link can be tried again', async () => {
    let refuse = true;
    const { requests } = installFetch(() =>
      refuse ? json({ code: 'auth.handoff_code_invalid', message: 'nope' }, 400) : json(sessionAnswer(makeToken(3600))),
    );
    const auth = createAuthStore();
    await auth.getState().receiveSignInLink({ code: 'h2', invite: null });
    expect(auth.getState().isAuthenticated).toBe(false);
    expect(useToastStore.getState().toasts.map((toast) => toast.type)).toEqual(['error']);
    refuse = false;
    await auth.getState().receiveSignInLink({ code: 'h2', invite: null });
    expect(requests).toHaveLength(2);
    expect(auth.getState().isAuthenticated).toBe(true);
  });

  it('signed in: a hand-off waits for confirmation and never swaps accounts silently', async () => {
    const { requests } = installFetch(() => json(sessionAnswer(makeToken(3600, 'other'), 'r-other', 'user-other')));
    const auth = createAuthStore();
    const mine = sessionAnswer(makeToken(3600, 'mine'), 'r-mine', 'user-mine');
    auth.getState().setAuth(mine.user, mine.accessToken, mine.refreshToken);

    await auth.getState().receiveSignInLink({ code: 'h3', invite: null });
    expect(requests).toHaveLength(0);
    expect(auth.getState().pendingHandoff).toEqual({ code: 'h3', invite: null });
    expect(auth.getState().user?.id).toBe('user-mine');

    auth.getState().dismissHandoff();
    expect(auth.getState().pendingHandoff).toBeNull();
    expect(requests).toHaveLength(0);

    // The same link, opened again and confirmed this time, replaces the session.
    await auth.getState().receiveSignInLink({ code: 'h3', invite: null });
    const stops: string[] = [];
    setSignOutRealtimeStop(() => void stops.push('hub'));
    await auth.getState().confirmHandoff();
    // The replaced session is ended at the service too.
    expect(requests.map((request) => request.path)).toEqual(['/auth/handoff/exchange', '/auth/logout']);
    expect(requests[1].body).toEqual({ refreshToken: mine.refreshToken });
    expect(stops).toEqual(['hub']);
    expect(auth.getState().user?.id).toBe('user-other');
    expect(getStoredAccessToken()).not.toBe(mine.accessToken);
    expect(auth.getState().pendingHandoff).toBeNull();
  });

  it('a confirmed hand-off that fails keeps the current session', async () => {
    installFetch(() => json({ code: 'auth.handoff_code_invalid', message: 'expired' }, 400));
    const auth = createAuthStore();
    const mine = sessionAnswer('access-mine', 'r-mine', 'user-mine');
    auth.getState().setAuth(mine.user, mine.accessToken, mine.refreshToken);
    await auth.getState().receiveSignInLink({ code: 'h4', invite: null });
    await auth.getState().confirmHandoff();
    expect(auth.getState().user?.id).toBe('user-mine');
    expect(getStoredAccessToken()).toBe('access-mine');
    expect(useToastStore.getState().toasts).toHaveLength(1);
  });
});

describe('invite codes', () => {
  it('wait for a signed-in user and an installed opener; a later code replaces an earlier one', async () => {
    useAuthStore.setState({ user: null, isAuthenticated: false, pendingInviteCode: null });
    const opened: string[] = [];
    await useAuthStore.getState().receiveSignInLink({ code: null, invite: 'first' });
    await useAuthStore.getState().receiveSignInLink({ code: null, invite: 'second' });
    setInviteOpener((code) => void opened.push(code));
    expect(opened).toEqual([]);
    const session = sessionAnswer('access-inv');
    useAuthStore.getState().setAuth(session.user, session.accessToken, session.refreshToken);
    await settle();
    expect(opened).toEqual(['second']);
    expect(useAuthStore.getState().pendingInviteCode).toBeNull();
    // Signed in: opened at once.
    await useAuthStore.getState().receiveSignInLink({ code: null, invite: 'third' });
    expect(opened).toEqual(['second', 'third']);
    setInviteOpener(null);
    useAuthStore.setState({ user: null, isAuthenticated: false });
  });
});

describe('sign-out', () => {
  it('leaves voice, stops the hub, clears the session, then resets the stores in their fixed order', async () => {
    installFetch(() => empty(204));
    const calls: string[] = [];
    const auth = createAuthStore();
    const session = sessionAnswer('access-1');
    auth.getState().setAuth(session.user, session.accessToken, session.refreshToken);
    sessionStorage.setItem('corvane.voice.resume', '{"scope":"channel","roomId":"c1"}');

    setSignOutVoiceLeave(async () => {
      await settle(2);
      calls.push('voice-leave');
    });
    setSignOutRealtimeStop(async () => {
      calls.push(`hub-stop(signed-in=${getStoredAccessToken() !== null})`);
    });
    // Registered in a scrambled order: sign-out still follows its own.
    const names = [
      'forumRevision',
      'workspace',
      'custom',
      'server',
      'voice',
      'presence',
      'thread',
      'stage',
      'message',
      'connection',
      'readState',
      'friends',
      'conversation',
    ];
    const unregister = names.map((name) =>
      registerSignOutReset(name, () => {
        calls.push(`${name}(stored=${getStoredAccessToken() !== null},user=${auth.getState().user !== null})`);
        if (name === 'server') throw new Error('a failing reset does not stop the others');
      }),
    );
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);

    await Promise.all([auth.getState().logout(), auth.getState().logout()]);
    unregister.forEach((undo) => undo());

    expect(calls).toEqual([
      'voice-leave',
      'hub-stop(signed-in=true)',
      'presence(stored=false,user=true)',
      'message(stored=false,user=true)',
      'connection(stored=false,user=true)',
      'server(stored=false,user=true)',
      'readState(stored=false,user=true)',
      'voice(stored=false,user=true)',
      'friends(stored=false,user=true)',
      'conversation(stored=false,user=true)',
      'workspace(stored=false,user=true)',
      'thread(stored=false,user=true)',
      'stage(stored=false,user=true)',
      'forumRevision(stored=false,user=true)',
      'custom(stored=false,user=true)',
    ]);
    expect(auth.getState().isAuthenticated).toBe(false);
    expect(auth.getState().user).toBeNull();
    expect(localStorage.getItem('accessToken')).toBeNull();
    expect(localStorage.getItem('user')).toBeNull();
    expect(sessionStorage.getItem('corvane.voice.resume')).toBeNull();
    expect(signOutResetNames()).toEqual([]);
  });

  it('asks the service to end the session, with the refresh token and a still valid bearer', async () => {
    const { requests } = installFetch(() => empty(204));
    const auth = createAuthStore();
    const access = makeToken(600, 'live');
    auth.getState().setAuth(sessionAnswer(access).user, access, 'refresh-live');
    await auth.getState().logout();
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({ method: 'POST', path: '/auth/logout', body: { refreshToken: 'refresh-live' } });
    expect(requests[0].headers.authorization).toBe(`Bearer ${access}`);

    // An access token that ran out is not sent; the refresh token still names the session.
    const expired = makeToken(-5, 'expired');
    auth.getState().setAuth(sessionAnswer(expired).user, expired, 'refresh-old');
    await auth.getState().logout();
    expect(requests[1].headers.authorization).toBeUndefined();
    expect(requests[1].body).toEqual({ refreshToken: 'refresh-old' });
    expect(requests.filter((r) => r.path === '/auth/refresh')).toHaveLength(0);
  });

  it.each([
    ['answers 404 (a service without the route)', () => empty(404)],
    ['refuses with 401', () => json({ code: 'auth.authentication_required' }, 401)],
    ['cannot be reached', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('signs out all the same when the service %s, without renewing or reloading', async (_label, answer) => {
    const { requests } = installFetch(answer);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const auth = createAuthStore();
    const access = makeToken(600);
    auth.getState().setAuth(sessionAnswer(access).user, access, 'refresh-1');
    await auth.getState().logout();
    expect(auth.getState().isAuthenticated).toBe(false);
    expect(getStoredAccessToken()).toBeNull();
    expect(requests.map((r) => r.path)).toEqual(['/auth/logout']);
  });

  it('does not wait more than a few seconds for a service that never answers', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.stubGlobal(
      'fetch',
      (_url: string, init: RequestInit) =>
        new Promise((_resolve, reject) =>
          init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))),
        ),
    );
    const auth = createAuthStore();
    auth.getState().setAuth(sessionAnswer('access').user, 'access', 'refresh-1');
    let done = false;
    void auth
      .getState()
      .logout()
      .then(() => {
        done = true;
      });
    await vi.advanceTimersByTimeAsync(END_SESSION_TIMEOUT_MS - 1);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(done).toBe(true));
    vi.useRealTimers();
    expect(auth.getState().isAuthenticated).toBe(false);
  });
});
