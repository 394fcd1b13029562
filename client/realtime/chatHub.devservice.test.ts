// @vitest-environment node
// Sign-in, sign-out and the chat hub with the real SignalR client against the real local service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { HubConnectionBuilder, LogLevel, type HubConnection } from '@microsoft/signalr';
import { installMemoryStorage, until } from '../test/devservice';
import { DEMO_PASSWORD, useTestService } from '../test/serviceSession';
import { clearToasts } from '../test/storeHelpers';
import { authApi } from '../api/auth';
import type { ChannelRecord, ServerRecord } from '../api/types';
import { describeApiError } from '../session/describeApiError';
import { getStoredAccessToken, getStoredRefreshToken, reloadStoredSession } from '../session/tokenStorage';
import { createAuthStore, useAuthStore } from '../stores/authStore';
import { useConnectionStore } from '../stores/connectionStore';
import { catchUpChannelTimeline, openChannelTimeline, useMessageStore } from '../stores/messageStore';
import { useConversationStore } from '../stores/conversationStore';
import { openConversation } from '../views/home/conversation/conversationActions';
import { useReadStateStore } from '../stores/readStateStore';
import { loadServer, openServer, useServerStore } from '../stores/serverStore';
import { useToastStore } from '../stores/toastStore';
import { createLoginForm } from '../views/auth/loginForm';
import { registerSignedInStoreResets } from '../views/auth/storeResets';
import {
  hubGroupState,
  joinChannel,
  joinConversation,
  joinServer,
  leaveChannel,
  restartSignalR,
  sendTyping,
  setChatHubUrl,
  startSignalR,
  stopSignalR,
} from './chatHub';
// The workspace loads the conversation events (and their catching up after a reconnection).
import './socialEvents';

installMemoryStorage();

const svc = useTestService();
const { control } = svc;
const rawConnections: HubConnection[] = [];

interface RawSession {
  accessToken: string;
  refreshToken: string;
  user: { id: string; username: string };
}

/** Another person, signed in outside the client under test, with a plain hub connection. */
async function otherPerson(username: string) {
  const session = await control<RawSession>('POST', '/api/auth/login', {
    identifier: username,
    password: DEMO_PASSWORD,
  });
  const connection = new HubConnectionBuilder()
    .withUrl(`${svc.service.url}/hubs/chat`, { accessTokenFactory: () => session.accessToken })
    .configureLogging(LogLevel.None)
    .build();
  rawConnections.push(connection);
  const received: Array<{ method: string; payload: any }> = [];
  for (const method of ['NewMessage', 'TypingStarted'])
    connection.on(method, (payload) => received.push({ method, payload }));
  await connection.start();
  return { session, connection, received };
}

async function signInWithForm(username: string) {
  const form = createLoginForm(useAuthStore);
  form.getState().setField('identifier', username);
  form.getState().setField('password', DEMO_PASSWORD);
  await form.getState().submit();
  expect(form.getState().formError).toBeNull();
  return useAuthStore.getState().user!;
}

async function loungeIds() {
  const servers = await control<ServerRecord[]>('GET', '/api/servers', undefined, getStoredAccessToken()!);
  const lounge = servers.find((server) => server.name === 'Corvane Lounge')!;
  const channels = await control<ChannelRecord[]>(
    'GET',
    `/api/servers/${lounge.id}/channels`,
    undefined,
    getStoredAccessToken()!,
  );
  const conversations = await control<Array<{ id: string }>>(
    'GET',
    '/api/conversations',
    undefined,
    getStoredAccessToken()!,
  );
  return {
    lounge: lounge.id,
    general: channels.find((channel) => channel.name === 'general')!.id,
    random: channels.find((channel) => channel.name === 'random')!.id,
    conversation: conversations[0].id,
  };
}

async function hubConnectionsOf(userId: string) {
  const all = await control<Array<{ userId: string; groups: string[] }>>('GET', '/__test/hub/connections');
  return all.filter((connection) => connection.userId === userId);
}

beforeAll(async () => {
  setChatHubUrl(`${svc.service.url}/hubs/chat`);
  registerSignedInStoreResets();
});

beforeEach(() => {
  reloadStoredSession();
  clearToasts();
});

afterEach(async () => {
  await useAuthStore.getState().logout();
  await Promise.all(rawConnections.splice(0).map((connection) => connection.stop().catch(() => undefined)));
});

afterAll(() => {
  setChatHubUrl(null);
});

describe('signing in and out', () => {
  it('signs in, survives a reload, and signs out clearing storage, the hub and every store', async () => {
    const user = await signInWithForm('deniz');
    expect(user.username).toBe('deniz');

    // A reload: a new store over the same storage restores the user without asking the service.
    reloadStoredSession();
    const afterReload = createAuthStore();
    afterReload.getState().initFromStorage();
    expect(afterReload.getState().user).toEqual(user);

    const ids = await loungeIds();
    useServerStore
      .getState()
      .setServers(await control<ServerRecord[]>('GET', '/api/servers', undefined, getStoredAccessToken()!));
    await openServer(ids.lounge);
    await startSignalR();
    await joinServer(ids.lounge);
    await joinChannel(ids.general);
    expect(useConnectionStore.getState().status).toBe('connected');
    expect(useServerStore.getState().channels[ids.lounge]?.length).toBeGreaterThan(0);
    useMessageStore.getState().appendMessage({ id: 'm-local', channelId: ids.general } as never);
    useReadStateStore.getState().incrementFromMessage(ids.random, 'm-x', new Date().toISOString());
    expect((await hubConnectionsOf(user.id))[0].groups).toContain(`channel:${ids.general}`);
    const oldAccess = getStoredAccessToken()!;
    const oldRefresh = getStoredRefreshToken()!;

    await useAuthStore.getState().logout();
    // The service ended the session: neither of its tokens works any more.
    expect((await svc.call('GET', '/api/users/me', undefined, oldAccess)).status).toBe(401);
    expect((await svc.call('POST', '/api/auth/refresh', { token: oldRefresh })).status).toBe(401);
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    expect(localStorage.getItem('accessToken')).toBeNull();
    expect(localStorage.getItem('refreshToken')).toBeNull();
    expect(localStorage.getItem('user')).toBeNull();
    expect(useServerStore.getState().servers).toEqual([]);
    expect(useServerStore.getState().activeServerId).toBeNull();
    expect(useMessageStore.getState().messages).toEqual({});
    expect(useReadStateStore.getState().counts).toEqual({});
    expect(useConnectionStore.getState()).toMatchObject({
      status: 'disconnected',
      hasConnectedOnce: false,
      latencyMs: null,
    });
    expect(hubGroupState()).toMatchObject({ desiredServerIds: [], desiredChannelIds: [], connectionState: null });
    await until(
      async () => (await hubConnectionsOf(user.id)).length === 0,
      'the service to see the hub connection end',
    );
  });

  it('registration shows each refusal of the service under the form and then succeeds', async () => {
    const form = createLoginForm(useAuthStore);
    form.getState().switchMode();
    await form.getState().loadLegal();
    for (const document of form.getState().legalDocuments) form.getState().setAccepted(document.slug, true);
    form.getState().setField('username', 'Mert');
    form.getState().setField('email', 'new.person@corvane.test');
    form.getState().setField('password', 'long-enough-1');
    await form.getState().submit();
    expect(form.getState().formError).toBe('That username is already taken.');

    form.getState().setField('username', 'new.person');
    form.getState().setField('email', 'MERT@corvane.test');
    await form.getState().submit();
    expect(form.getState().formError).toBe('That email address is already in use.');
    expect(useAuthStore.getState().isAuthenticated).toBe(false);

    form.getState().setField('email', 'new.person@corvane.test');
    form.getState().setField('displayName', '  New Person  ');
    await form.getState().submit();
    expect(form.getState().formError).toBeNull();
    expect(useAuthStore.getState().user).toMatchObject({ username: 'new.person', displayName: 'New Person' });
    expect(getStoredRefreshToken()).not.toBeNull();
  });

  it.each([
    ['a name that breaks the rule', { username: 'a..b' }, 'The username does not meet the rules.'],
    ['a malformed e-mail address', { email: 'nope' }, 'Enter a valid email address.'],
    ['no accepted agreements', { acceptedLegalDocuments: [] }, 'You must accept the required agreements to register.'],
  ])('the service’s refusal of %s reads as its translated text', async (_name, change, text) => {
    const request = {
      username: 'fresh.name',
      email: 'fresh@corvane.test',
      password: 'long-enough-1',
      acceptedLegalDocuments: [
        { slug: 'terms-of-service', version: '2026-01' },
        { slug: 'privacy-policy', version: '2026-01' },
      ],
      ...change,
    };
    const failure = await authApi.register(request).catch((error: unknown) => error);
    expect(describeApiError(failure, 'login.error.generic')).toBe(text);
  });

  it('a hand-off code from a link signs in; the same code cannot be used twice', async () => {
    const web = await control<RawSession>('POST', '/api/auth/login', { identifier: 'ayse', password: DEMO_PASSWORD });
    const { code } = await control<{ code: string }>('POST', '/api/auth/handoff', {}, web.accessToken);
    await useAuthStore.getState().receiveSignInLink({ code, invite: null });
    expect(useAuthStore.getState().user?.username).toBe('ayse');
    expect(useToastStore.getState().toasts).toEqual([]);

    await useAuthStore.getState().logout();
    await useAuthStore.getState().receiveSignInLink({ code, invite: null });
    // Exchanged once in this run: the link is not sent again.
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
    const other = createAuthStore();
    await other.getState().receiveSignInLink({ code, invite: null });
    expect(other.getState().isAuthenticated).toBe(false);
    expect(useToastStore.getState().toasts.map((toast) => toast.type)).toEqual(['error']);
  });
});

describe('the chat hub', () => {
  it('two people in one server see each other’s messages and typing live', async () => {
    const me = await signInWithForm('deniz');
    const ids = await loungeIds();
    const ayse = await otherPerson('ayse');
    await ayse.connection.invoke('JoinServer', ids.lounge);
    await ayse.connection.invoke('JoinChannel', ids.general);

    await joinServer(ids.lounge);
    await joinChannel(ids.general);
    await until(() => hubGroupState().joinedChannelIds.includes(ids.general), 'the channel group');

    // Ayşe types and writes; the stores here follow.
    await ayse.connection.invoke('StartTyping', ids.general);
    const typing = await until(() => useConnectionStore.getState().typing[ids.general], 'the typing entry');
    expect(typing).toEqual([
      { channelId: ids.general, userId: ayse.session.user.id, username: 'ayse', displayName: 'Ayşe Demir' },
    ]);
    const sent = await control<{ id: string }>(
      'POST',
      `/api/channels/${ids.general}/messages`,
      { content: 'merhaba', attachments: [] },
      ayse.session.accessToken,
    );
    await until(
      () => useMessageStore.getState().messages[ids.general]?.some((message) => message.id === sent.id),
      'the message',
    );
    // Not looking at the channel: counted once, also when the service delivers it twice.
    expect(useReadStateStore.getState().counts[ids.general]).toBe(1);
    await control('POST', '/__test/hub/emit', {
      userId: me.id,
      method: 'NewMessage',
      payload: useMessageStore.getState().messages[ids.general].find((message) => message.id === sent.id),
    });
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(useReadStateStore.getState().counts[ids.general]).toBe(1);
    expect(useMessageStore.getState().messages[ids.general].filter((message) => message.id === sent.id)).toHaveLength(
      1,
    );

    // And the other way round.
    sendTyping(ids.general);
    await until(() => ayse.received.find((event) => event.method === 'TypingStarted'), 'typing at Ayşe');
    expect(ayse.received.find((event) => event.method === 'TypingStarted')!.payload.userId).toBe(me.id);
    const mine = await control<{ id: string }>(
      'POST',
      `/api/channels/${ids.general}/messages`,
      { content: 'selam', attachments: [] },
      getStoredAccessToken()!,
    );
    await until(
      () => ayse.received.find((event) => event.method === 'NewMessage' && event.payload.id === mine.id),
      'my message at Ayşe',
    );
    // My own message reaches my client too, and is never unread.
    await until(
      () => useMessageStore.getState().messages[ids.general]?.some((message) => message.id === mine.id),
      'my own message',
    );
    expect(useReadStateStore.getState().counts[ids.general]).toBe(1);
  });

  it('one start for three joins while disconnected; a dropped connection reconnects and rejoins every group', async () => {
    const me = await signInWithForm('deniz');
    const ids = await loungeIds();
    const servers = await control<ServerRecord[]>('GET', '/api/servers', undefined, getStoredAccessToken()!);
    const negotiatesBefore = svc.service.context.counters.negotiates;
    await Promise.all(servers.map((server) => joinServer(server.id)));
    await joinChannel(ids.general);
    await joinConversation(ids.conversation);
    await until(
      () =>
        hubGroupState().joinedConversationIds.includes(ids.conversation) &&
        hubGroupState().joinedChannelIds.includes(ids.general),
      'the joins',
    );
    expect(svc.service.context.counters.negotiates - negotiatesBefore).toBe(1);
    expect(hubGroupState().joinedServerIds.sort()).toEqual(servers.map((server) => server.id).sort());
    await until(() => useConnectionStore.getState().latencyMs !== null, 'a latency');

    useServerStore.getState().setActiveServer(ids.lounge);
    await control('DELETE', '/__test/requests');
    const statuses: string[] = [];
    const unsubscribe = useConnectionStore.subscribe((state) => statuses.push(state.status));
    await control('POST', '/__test/hub/drop', { userId: me.id, mode: 'terminate' });
    await until(
      () => statuses.includes('connecting') && useConnectionStore.getState().status === 'connected',
      'the reconnection',
    );
    unsubscribe();
    await until(() => hubGroupState().joinedConversationIds.includes(ids.conversation), 'the rejoin');
    const [connection] = await hubConnectionsOf(me.id);
    expect(connection.groups.sort()).toEqual(
      [
        ...servers.map((server) => `server:${server.id}`),
        `channel:${ids.general}`,
        `conversation:${ids.conversation}`,
      ].sort(),
    );
    expect(useConnectionStore.getState().hasConnectedOnce).toBe(true);
    // Resynchronised: the active server is read again.
    await until(async () => {
      const log = await control<Array<{ method: string; path: string }>>('GET', '/__test/requests');
      return log.some(
        (entry) => entry.method === 'GET' && entry.path.startsWith(`/api/servers/${ids.lounge}/channels`),
      );
    }, 'the active server to be reloaded');
  });

  it(
    'messages sent while the hub reconnects appear once in the open channel and conversation, with the service’s counts',
    { timeout: 20000 },
    async () => {
      const me = await signInWithForm('deniz');
      const ids = await loungeIds();
      const conversations = await control<Array<{ id: string; memberIds: string[] }>>('GET', '/__test/conversations');
      const direct = conversations.find((entry) => entry.id === ids.conversation)!;
      const partnerId = direct.memberIds.find((id) => id !== me.id)!;
      const users = await control<Array<{ id: string; username: string }>>('GET', '/__test/users');
      const partner = await control<RawSession>('POST', '/api/auth/login', {
        identifier: users.find((u) => u.id === partnerId)!.username,
        password: DEMO_PASSWORD,
      });
      const ayse = await control<RawSession>('POST', '/api/auth/login', {
        identifier: 'ayse',
        password: DEMO_PASSWORD,
      });

      const servers = await control<ServerRecord[]>('GET', '/api/servers', undefined, getStoredAccessToken()!);
      useServerStore.getState().setServers(servers);
      // Game Night was opened earlier in the run: its channels and badges are held too.
      const gameNight = servers.find((server) => server.name === 'Game Night')!;
      const gameChannel = (await loadServer(gameNight.id)).find((channel) => channel.type === 'text')!;
      await joinServer(gameNight.id);
      const group = conversations.find(
        (entry) =>
          entry.id !== ids.conversation && entry.memberIds.includes(me.id) && entry.memberIds.includes(ayse.user.id),
      )!;
      await openServer(ids.lounge);
      await openChannelTimeline(ids.general);
      await openConversation(ids.conversation);
      await joinServer(ids.lounge);
      await joinChannel(ids.general);
      await until(
        () =>
          hubGroupState().joinedChannelIds.includes(ids.general) &&
          hubGroupState().joinedConversationIds.includes(ids.conversation),
        'the joins',
      );
      // Someone else's channel is open elsewhere: its counts come from the service.
      useServerStore.getState().setActiveServer(ids.lounge);

      // The connection drops; while it reconnects (its negotiate held back) both timelines get news.
      await control('POST', '/__test/failures', {
        method: 'POST',
        path: '/hubs/chat/negotiate',
        delayMs: 700,
        count: 1,
      });
      await control('POST', '/__test/hub/drop', { userId: me.id, mode: 'terminate' });
      await until(() => useConnectionStore.getState().status === 'connecting', 'the reconnection to begin');
      const inChannel = await control<{ id: string }>(
        'POST',
        `/api/channels/${ids.general}/messages`,
        { content: 'while you were away', attachments: [] },
        ayse.accessToken,
      );
      const inConversation = await control<{ id: string }>(
        'POST',
        `/api/conversations/${ids.conversation}/messages`,
        { content: 'are you there?' },
        partner.accessToken,
      );
      await control(
        'POST',
        `/api/channels/${gameChannel.id}/messages`,
        { content: 'game tonight?', attachments: [] },
        partner.accessToken,
      );
      await control(
        'POST',
        `/api/conversations/${group.id}/messages`,
        { content: 'plans changed', attachments: [] },
        ayse.accessToken,
      );

      await until(() => useConnectionStore.getState().status === 'connected', 'the reconnection');
      await until(
        () => useMessageStore.getState().messages[ids.general]?.some((message) => message.id === inChannel.id),
        'the channel message',
      );
      await until(
        () =>
          useConversationStore
            .getState()
            .messages[ids.conversation]?.some((message) => message.id === inConversation.id),
        'the conversation message',
      );
      // The unread count is the service's (read again with the server), not that plus what the catch-up brought.
      const serviceCount = async () =>
        (
          await control<{ unreadCount: number }>(
            'GET',
            `/api/channels/${ids.general}/read-state`,
            undefined,
            getStoredAccessToken()!,
          )
        ).unreadCount;
      const countBefore = await serviceCount();
      await until(() => useReadStateStore.getState().counts[ids.general] === countBefore, 'the service’s unread count');

      // A message that arrives live now, and the same catch-up again, double nothing.
      const after = await control<{ id: string }>(
        'POST',
        `/api/channels/${ids.general}/messages`,
        { content: 'back again', attachments: [] },
        ayse.accessToken,
      );
      await until(
        () => useMessageStore.getState().messages[ids.general]?.some((message) => message.id === after.id),
        'the live message',
      );
      await catchUpChannelTimeline(ids.general);
      const channelIds = useMessageStore.getState().messages[ids.general].map((message) => message.id);
      expect(new Set(channelIds).size).toBe(channelIds.length);
      expect(channelIds.slice(-2)).toEqual([inChannel.id, after.id]);
      const conversationIds = useConversationStore.getState().messages[ids.conversation].map((message) => message.id);
      expect(conversationIds.filter((id) => id === inConversation.id)).toHaveLength(1);
      expect(conversationIds[conversationIds.length - 1]).toBe(inConversation.id);
      expect(useReadStateStore.getState().counts[ids.general]).toBe(await serviceCount());

      // Another joined server's badge and the conversation list took in what was missed as well.
      const gameState = await control<{ unreadCount: number }>(
        'GET',
        `/api/channels/${gameChannel.id}/read-state`,
        undefined,
        getStoredAccessToken()!,
      );
      expect(gameState.unreadCount).toBeGreaterThan(0);
      await until(
        () => useReadStateStore.getState().counts[gameChannel.id] === gameState.unreadCount,
        'the other server’s unread count',
      );
      const groupSummary = await control<{ lastMessageAt: string }>(
        'GET',
        `/api/conversations/${group.id}`,
        undefined,
        getStoredAccessToken()!,
      );
      await until(
        () => useConversationStore.getState().summaries[group.id]?.lastMessageAt === groupSummary.lastMessageAt,
        'the conversation list',
      );
    },
  );

  it('every open timeline holds its group: closing a thread keeps the channel; a stop forgets every wish; no start without a session', async () => {
    const me = await signInWithForm('deniz');
    const ids = await loungeIds();
    const ayse = await otherPerson('ayse');
    await joinServer(ids.lounge);
    // A channel view, then a thread panel over it (a thread id stands for a channel in groups).
    await joinChannel(ids.general);
    await joinChannel(ids.random);
    await until(() => hubGroupState().joinedChannelIds.length === 2, 'both groups');
    let [connection] = await hubConnectionsOf(me.id);
    expect(connection.groups).toEqual(expect.arrayContaining([`channel:${ids.general}`, `channel:${ids.random}`]));

    // The panel closes: the channel still on screen keeps its group, and typing there still arrives.
    await leaveChannel(ids.random);
    expect(hubGroupState()).toMatchObject({ desiredChannelIds: [ids.general], joinedChannelIds: [ids.general] });
    [connection] = await hubConnectionsOf(me.id);
    expect(connection.groups).toContain(`channel:${ids.general}`);
    expect(connection.groups).not.toContain(`channel:${ids.random}`);
    await ayse.connection.invoke('StartTyping', ids.general);
    await until(
      () => useConnectionStore.getState().typing[ids.general]?.length,
      'typing in the channel still on screen',
    );

    // A thread closed while its join is on the way: its group is left once the join is through.
    const joining = joinChannel(ids.random);
    await leaveChannel(ids.random);
    await joining;
    expect(hubGroupState().joinedChannelIds).toEqual([ids.general]);
    [connection] = await hubConnectionsOf(me.id);
    expect(connection.groups).not.toContain(`channel:${ids.random}`);

    // Two views holding one channel: the group stays until both let go; a stray leave changes nothing.
    await joinChannel(ids.general);
    await leaveChannel(ids.general);
    await leaveChannel('never-joined');
    expect(hubGroupState().joinedChannelIds).toEqual([ids.general]);

    // A group the service refuses stays unjoined; the call itself does not fail.
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(joinChannel('no-such-channel')).resolves.toBeUndefined();
    expect(hubGroupState()).toMatchObject({
      desiredChannelIds: [ids.general, 'no-such-channel'],
      joinedChannelIds: [ids.general],
    });
    expect(useConnectionStore.getState().status).toBe('connected');
    await leaveChannel('no-such-channel');
    await leaveChannel(ids.general);
    expect(hubGroupState()).toMatchObject({ desiredChannelIds: [], joinedChannelIds: [] });

    await stopSignalR();
    await startSignalR();
    expect(useConnectionStore.getState().status).toBe('connected');
    expect(hubGroupState()).toMatchObject({ desiredServerIds: [], joinedServerIds: [], desiredChannelIds: [] });
    [connection] = await until(async () => {
      const list = await hubConnectionsOf(me.id);
      return list.length === 1 ? list : null;
    }, 'one connection');
    expect(connection.groups.filter((group) => !group.startsWith('user:'))).toEqual([]);

    await useAuthStore.getState().logout();
    const negotiates = svc.service.context.counters.negotiates;
    await startSignalR();
    expect(useConnectionStore.getState().status).toBe('disconnected');
    expect(svc.service.context.counters.negotiates).toBe(negotiates);
  });

  it('a token refused at negotiate leads to exactly one refresh and a connected hub', async () => {
    const me = await signInWithForm('mert');
    const ids = await loungeIds();
    await joinServer(ids.lounge);
    await until(() => hubGroupState().joinedServerIds.includes(ids.lounge), 'the server group');
    await stopSignalR();

    await control('POST', `/__test/users/${me.id}/revoke`, { access: true });
    const refreshesBefore = svc.service.context.counters.refreshes;
    await joinServer(ids.lounge);
    await until(
      () =>
        useConnectionStore.getState().status === 'connected' && hubGroupState().joinedServerIds.includes(ids.lounge),
      'the connection',
    );
    expect(svc.service.context.counters.refreshes - refreshesBefore).toBe(1);
    expect(useAuthStore.getState().isAuthenticated).toBe(true);

    // A restart keeps the wishes and joins them on the new connection.
    expect(useConnectionStore.getState().hasConnectedOnce).toBe(true);
    await restartSignalR();
    expect(useConnectionStore.getState().status).toBe('connected');
    expect(hubGroupState().joinedServerIds).toEqual([ids.lounge]);
  });

  it('a refused token whose refresh is refused too leaves the hub disconnected, never having connected', async () => {
    const me = await signInWithForm('ayse');
    await control('POST', `/__test/users/${me.id}/revoke`, { access: true, refresh: true });
    const refreshesBefore = svc.service.context.counters.refreshes;
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await startSignalR();
    expect(useConnectionStore.getState()).toMatchObject({
      status: 'disconnected',
      hasConnectedOnce: false,
      latencyMs: null,
    });
    expect(svc.service.context.counters.refreshes - refreshesBefore).toBe(1);
  });
});
