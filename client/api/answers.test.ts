import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { describeApiError } from '../session/describeApiError';
import { reloadStoredSession } from '../session/tokenStorage';
import { empty, installFetch, json, makeToken, type FetchHandler } from '../session/testFetch';
import {
  conversationApi,
  directoryApi,
  fetchConversationSummary,
  fetchFriendsOverview,
  fetchServerStructure,
  forgetGifConfig,
  friendsApi,
  getGifConfig,
  inviteApi,
  linkPreviewApi,
  markNotificationReadInBackground,
  messageApi,
  mutedUntilFor,
  normalizeChannelTagCounts,
  notificationApi,
  pushPreferredStatus,
  serverApi,
  templateApi,
  threadApi,
} from './index';

function serve(handler: FetchHandler) {
  return installFetch(handler).requests;
}

beforeEach(() => {
  localStorage.setItem('accessToken', makeToken(3600));
  localStorage.setItem('refreshToken', 'refresh-1');
  reloadStoredSession();
  forgetGifConfig();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('path values and codes', () => {
  it.each([
    ['a slash', 'a/b', '/servers/a%2Fb'],
    ['a traversal', '../auth/refresh', '/servers/..%2Fauth%2Frefresh'],
    ['a query and fragment', 'x?admin=1#y', '/servers/x%3Fadmin%3D1%23y'],
    ['spaces and non-ASCII', 'ç ü', '/servers/%C3%A7%20%C3%BC'],
  ])('an id with %s stays one path segment', async (_label, id, path) => {
    const requests = serve(() => json({ id }));
    await serverApi.getServer(id);
    expect(new URL(requests[0].url).pathname).toBe(`/api${path}`);
  });

  it('an empty id is refused before sending', async () => {
    const requests = serve(() => json({}));
    await expect(serverApi.getChannels('')).rejects.toMatchObject({ kind: 'invalid-input' });
    expect(requests).toHaveLength(0);
  });

  it.each(['../servers/s1', 'abc/../../x', 'abc?x=1', 'a b', '', 'kod#1', 'davetçi'])(
    'the hostile invite code %j is treated as an invalid invite and nothing is sent',
    async (code) => {
      const requests = serve(() => json({}));
      const joinFailure = await inviteApi.join(code).catch((error: unknown) => error);
      await expect(inviteApi.get(code)).rejects.toMatchObject({ kind: 'invalid-input', code: 'invites.not_found' });
      await expect(templateApi.apply(code, 'x')).rejects.toMatchObject({ kind: 'invalid-input' });
      expect(describeApiError(joinFailure, 'app.invite.openFailed')).toBe('Invite not found.');
      expect(requests).toHaveLength(0);
    },
  );
});

describe('answers read in several shapes', () => {
  it.each([
    ['a bare list', [{ id: 'm1' }], ['m1']],
    ['an object with messages', { messages: [{ id: 'm2' }] }, ['m2']],
    ['an object with items', { items: [{ id: 'm3' }] }, ['m3']],
    ['something else', { nothing: true }, []],
  ])('pins as %s', async (_label, answer, ids) => {
    serve(() => json(answer));
    expect((await messageApi.getPins('c1')).map((m) => m.id)).toEqual(ids);
  });

  it.each([
    ['messages with a cursor', { messages: [{ id: 'm1' }], beforeMessageId: 'm1' }, [['m1', null]], 'm1'],
    [
      'wrapped hits with excerpts',
      { messages: [{ message: { id: 'm2' }, excerpt: '…cat…' }], beforeMessageId: null },
      [['m2', '…cat…']],
      null,
    ],
    ['a bare list', [{ id: 'm3' }], [['m3', null]], null],
    ['results with nextCursor', { results: [{ id: 'm4' }], nextCursor: 'n' }, [['m4', null]], 'n'],
    ['items with cursor', { items: [{ message: { id: 'm5' } }], cursor: 'c' }, [['m5', null]], 'c'],
  ])('channel search answered as %s', async (_label, answer, hits, cursor) => {
    serve(() => json(answer));
    const page = await messageApi.search('c1', { q: 'cat' });
    expect(page.hits.map((h) => [h.message.id, h.excerpt])).toEqual(hits);
    expect(page.beforeMessageId).toBe(cursor);
  });

  it.each([
    [
      'a list with bad entries',
      [{ channelId: 'c1', count: 2 }, { channelId: 'c2', count: 0 }, { channelId: 3, count: 1 }, 'x'],
      { c1: 2 },
    ],
    ['an object with channelTagCounts', { channelTagCounts: { c1: 1, c2: -1, c3: 'x' } }, { c1: 1 }],
    ['a plain map', { c9: 4, c8: 0 }, { c9: 4 }],
    ['something else', 'nope', {}],
  ])('tag counts from %s', (_label, answer, expected) => {
    expect(normalizeChannelTagCounts(answer)).toEqual(expected);
  });

  it('the notification centre reads its three answers and maps notifications', async () => {
    serve((r) => {
      if (r.path === '/notifications')
        return json({
          notifications: [
            {
              id: 'n1',
              type: 'user_tagged',
              actor: { userId: 'u2', displayName: 'Bo' },
              body: 'hi',
              isRead: false,
              createdAt: 't',
            },
            { type: 'x' },
          ],
        });
      if (r.path === '/notifications/unread-count') return json({ unreadCount: 'three' });
      return json([{ channelId: 'c1', count: 1 }]);
    });
    const center = await notificationApi.getCenter();
    expect(center.unreadCount).toBe(0);
    expect(center.channelTagCounts).toEqual({ c1: 1 });
    expect(center.notifications).toHaveLength(1);
    expect(center.notifications[0]).toMatchObject({
      id: 'n1',
      type: 'channelTag',
      rawType: 'user_tagged',
      actorId: 'u2',
      actorDisplayName: 'Bo',
      actorAvatarUrl: null,
      preview: 'hi',
    });
  });

  it('the notification centre fails when one of its requests fails', async () => {
    serve((r) => (r.path === '/notifications/unread-count' ? json({}, 500) : json([])));
    await expect(notificationApi.getCenter()).rejects.toMatchObject({ status: 500 });
  });

  it("threads come from the answer's threads list, or none", async () => {
    serve(() => json({ threads: [{ id: 't1' }] }));
    expect((await threadApi.list('c1')).map((t) => t.id)).toEqual(['t1']);
    serve(() => json({}));
    expect(await threadApi.list('c1')).toEqual([]);
  });

  it('failures that count as "nothing": templates, user search, link preview, unlisted directory entry', async () => {
    serve(() => json({ code: 'x' }, 500));
    expect(await templateApi.listBuiltIn()).toEqual([]);
    expect(await friendsApi.search('ada')).toEqual([]);
    expect(await linkPreviewApi.resolve('https://example.test')).toBeNull();
    serve(() => json({}, 404));
    expect(await directoryApi.getListing('s1')).toBeNull();
    serve(() => json({}, 403));
    await expect(directoryApi.getListing('s1')).rejects.toMatchObject({ status: 403 });
  });

  it('a report answered 409 is "already reported", other failures reject', async () => {
    serve(() => json({ code: 'messages.report_already_exists' }, 409));
    expect(await messageApi.report('c1', 'm1')).toBe('already-reported');
    expect(await conversationApi.reportMessage('d1', 'm1', 'spam')).toBe('already-reported');
    serve(() => empty(204));
    expect(await messageApi.report('c1', 'm1')).toBe('reported');
    serve(() => json({}, 500));
    await expect(messageApi.report('c1', 'm1')).rejects.toMatchObject({ status: 500 });
  });

  it('pin without an answer resolves with null', async () => {
    serve(() => empty(204));
    expect(await messageApi.pin('c1', 'm1')).toBeNull();
  });

  it('a join refused as already a member keeps the service code for the caller', async () => {
    serve(() => json({ code: 'invites.already_member' }, 409));
    await expect(inviteApi.join('abc')).rejects.toMatchObject({ code: 'invites.already_member' });
  });

  it('a 2xx answer that is not JSON is a failure, not data', async () => {
    serve(() => new Response('<html>proxy</html>', { status: 200 }));
    await expect(serverApi.getAll()).rejects.toMatchObject({ kind: 'invalid-response' });
  });
});

describe('mute choices', () => {
  const now = new Date('2026-01-01T00:00:00.000Z');
  it.each([
    ['15m', '2026-01-01T00:15:00.000Z'],
    ['1h', '2026-01-01T01:00:00.000Z'],
    ['8h', '2026-01-01T08:00:00.000Z'],
    ['1d', '2026-01-02T00:00:00.000Z'],
    ['forever', new Date(now.getTime() + 100 * 365 * 86_400_000).toISOString()],
    ['clear', null],
  ] as const)('%s', (choice, expected) => {
    expect(mutedUntilFor(choice, now)).toBe(expected);
  });
});

describe('the GIF provider configuration', () => {
  it('a 204 means no provider for the rest of the run', async () => {
    const requests = serve(() => empty(204));
    expect(await getGifConfig()).toBeNull();
    expect(await getGifConfig()).toBeNull();
    expect(requests).toHaveLength(1);
  });

  it('a network failure is not remembered; the first success is', async () => {
    let down = true;
    const requests = serve(() =>
      down
        ? Promise.reject(new TypeError('Failed to fetch'))
        : json({ baseUrl: 'https://gif.test', apiKey: 'k', customerId: 'c' }),
    );
    await expect(getGifConfig()).rejects.toMatchObject({ kind: 'network' });
    down = false;
    expect(await getGifConfig()).toEqual({ baseUrl: 'https://gif.test', apiKey: 'k', customerId: 'c' });
    expect(await getGifConfig()).toEqual({ baseUrl: 'https://gif.test', apiKey: 'k', customerId: 'c' });
    expect(requests).toHaveLength(2);
  });
});

describe('loading a server', () => {
  const answers: Record<string, unknown> = {
    '/servers/s1': { id: 's1', name: 'Guild' },
    '/servers/s1/channels/categories': [{ id: 'k1' }],
    '/servers/s1/channels': [{ id: 'c1', type: 'text' }],
    '/servers/s1/members': [{ userId: 'u1' }],
    '/servers/s1/members/directory': { members: [{ userId: 'u1' }], nextCursor: 'n2' },
    '/servers/s1/read-states': [{ channelId: 'c1', unreadCount: 2 }],
    '/servers/s1/roles': [{ id: 'r1' }],
    '/servers/s1/commands': [],
    '/servers/s1/voice-state': [{ channelId: 'v1', participants: [] }],
  };

  it('sends the nine requests at once and returns the nine answers', async () => {
    const requests = serve((r) => json(answers[r.path]));
    const structure = await fetchServerStructure('s1');
    expect(requests.map((r) => r.path).sort()).toEqual(Object.keys(answers).sort());
    expect(requests.find((r) => r.path.endsWith('/directory'))?.query).toEqual({ limit: '120' });
    expect(structure).toEqual({
      server: answers['/servers/s1'],
      categories: answers['/servers/s1/channels/categories'],
      channels: answers['/servers/s1/channels'],
      members: answers['/servers/s1/members'],
      memberDirectory: answers['/servers/s1/members/directory'],
      readStates: answers['/servers/s1/read-states'],
      roles: answers['/servers/s1/roles'],
      commands: [],
      voiceState: answers['/servers/s1/voice-state'],
    });
  });

  it('fails as a whole when one request fails', async () => {
    serve((r) =>
      r.path === '/servers/s1/roles' ? json({ code: 'moderation.server_not_found' }, 404) : json(answers[r.path]),
    );
    await expect(fetchServerStructure('s1')).rejects.toMatchObject({
      status: 404,
      code: 'moderation.server_not_found',
    });
  });
});

describe('background calls through the authenticated fetch', () => {
  it('marking a notification read accepts a token 40 s from expiry; the friends reload renews it first', async () => {
    const fresh = makeToken(3600, 'fresh');
    localStorage.setItem('accessToken', makeToken(40, 'old'));
    reloadStoredSession();
    const requests = serve((r) =>
      r.path === '/auth/refresh'
        ? json({ accessToken: fresh, refreshToken: 'r2', user: { id: 'u1' } })
        : json({ friends: [] }),
    );
    await markNotificationReadInBackground('n1');
    expect(requests).toHaveLength(1);
    expect(requests[0]).toMatchObject({
      method: 'POST',
      path: '/notifications/read',
      body: { notificationIds: ['n1'] },
    });
    expect(requests[0].headers['content-type']).toBe('application/json');
    expect(await fetchFriendsOverview()).toEqual({ friends: [] });
    expect(requests.map((r) => r.path)).toEqual(['/notifications/read', '/auth/refresh', '/friends']);
    expect(requests[2].headers.authorization).toBe(`Bearer ${fresh}`);
  });

  it('failed or refused background reads change nothing and never throw', async () => {
    serve(() => json({}, 500));
    expect(await fetchFriendsOverview()).toBeNull();
    expect(await fetchConversationSummary('d/1')).toBeNull();
    serve(() => Promise.reject(new TypeError('Failed to fetch')));
    await expect(markNotificationReadInBackground('n1')).resolves.toBeUndefined();
    await expect(pushPreferredStatus('dnd')).resolves.toBeUndefined();
    expect(await fetchConversationSummary('d1')).toBeNull();
  });

  it('pushes the preferred status and reloads one conversation by its encoded id', async () => {
    const requests = serve(() => json({ id: 'd/1' }));
    await pushPreferredStatus('idle');
    expect(await fetchConversationSummary('d/1')).toEqual({ id: 'd/1' });
    expect(requests.map((r) => [r.method, new URL(r.url).pathname, r.body])).toEqual([
      ['PATCH', '/api/users/me', { status: 'idle' }],
      ['GET', '/api/conversations/d%2F1', undefined],
    ]);
  });
});
