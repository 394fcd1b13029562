import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { HubConnectionBuilder, LogLevel, type HubConnection } from '@microsoft/signalr';
import { start, call, login, client, demo, waitFor, sleep, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
before(async () => (svc = await start()));
after(async () => svc.close());

const EVENTS = [
  'NewMessage',
  'MessageUpdated',
  'MessageDeleted',
  'MessageReactionUpdated',
  'ChannelLayoutChanged',
  'ServerRolesChanged',
  'ServerMembersChanged',
  'ServerUpdated',
  'ServerRemoved',
  'ServerBanStateChanged',
  'ServerMuteStateChanged',
  'ServerTimeoutStateChanged',
  'VoiceStateChanged',
  'VoiceChannelMoveRequested',
  'UserProfileUpdated',
  'FriendshipUpdated',
  'FriendshipRemoved',
  'UserBlockUpdated',
  'NotificationCreated',
  'ConversationVoicePingReceived',
  'ConversationVoiceStateChanged',
  'ThreadCreated',
  'ThreadUpdated',
  'ThreadDeleted',
  'StageStateChanged',
  'ForumPostCreated',
  'SoundboardPlayed',
  'PlatformAccessRevoked',
];

async function observe(s: Session, serverId?: string) {
  const c: HubConnection = new HubConnectionBuilder()
    .withUrl(`${svc.url}/hubs/chat`, { accessTokenFactory: () => s.accessToken })
    .configureLogging(LogLevel.None)
    .build();
  const got: { method: string; payload: any }[] = [];
  for (const m of EVENTS) c.on(m, (payload) => got.push({ method: m, payload }));
  await c.start();
  if (serverId) await c.invoke('JoinServer', serverId);
  return { c, got };
}

test('domain actions produce their hub events for the right users', async () => {
  const [owner, mod, member, emma, oliver] = await Promise.all(
    ['deniz', 'mert', 'john', 'emma', 'oliver'].map((u) => login(svc, u)),
  );
  const ids = await demo(svc, owner);
  const asOwner = client(svc, owner);
  const asMember = client(svc, member);
  // john joins the server group; emma and oliver only have user-level connections.
  const john = await observe(member, ids.lounge);
  const em = await observe(emma);
  const ol = await observe(oliver);
  const conversation = (await asOwner('GET', '/conversations')).body.find((c: { type: string }) => c.type === 'direct');

  const expect = async (
    who: typeof john,
    method: string,
    match: (p: any) => boolean,
    action: () => Promise<unknown>,
  ) => {
    const before = who.got.length;
    await action();
    await waitFor(() => who.got.slice(before).find((e) => e.method === method && match(e.payload)), 3000, method);
  };
  const isServer = (p: any) => p.serverId === ids.lounge;
  const msg = (await asMember('POST', `/channels/${ids.general}/messages`, { content: 'event source' })).body;

  await expect(john, 'ChannelLayoutChanged', isServer, () =>
    asOwner('POST', `/servers/${ids.lounge}/channels`, { name: 'new', type: 'text' }),
  );
  await expect(em, 'ServerRolesChanged', isServer, () =>
    asOwner('PATCH', `/servers/${ids.lounge}/roles/${ids.roles.Member}`, { colorHex: '#112233' }),
  );
  await expect(em, 'ServerUpdated', isServer, () =>
    asOwner('PATCH', `/servers/${ids.lounge}`, { name: 'Corvane Lounge 2' }),
  );
  await expect(john, 'ServerMembersChanged', isServer, () =>
    asOwner('PUT', `/servers/${ids.lounge}/members/${emma.user.id}/roles`, { roleIds: [] }),
  );
  await expect(
    john,
    'ServerMuteStateChanged',
    (p) => isServer(p) && p.isMuted === true,
    () => asOwner('PUT', `/servers/${ids.lounge}/members/${member.user.id}/mute`, { isMuted: true }),
  );
  await expect(
    em,
    'ServerTimeoutStateChanged',
    (p) => p.userId === member.user.id && !!p.timedOutUntil,
    () => asOwner('PUT', `/servers/${ids.lounge}/members/${member.user.id}/timeout`, { durationMinutes: 5 }),
  );
  await asOwner('DELETE', `/servers/${ids.lounge}/members/${member.user.id}/timeout`);
  await expect(
    john,
    'MessageUpdated',
    (p) => p.id === msg.id && p.content === 'edited',
    () => asMember('PATCH', `/channels/${ids.general}/messages/${msg.id}`, { content: 'edited' }),
  );
  await expect(
    john,
    'MessageReactionUpdated',
    (p) => p.messageId === msg.id,
    () => asOwner('PUT', `/channels/${ids.general}/messages/${msg.id}/reactions/me`, { unicodeEmoji: '🎉' }),
  );
  await waitFor(
    () => john.got.find((e) => e.method === 'NotificationCreated' && e.payload.type === 'message_reacted'),
    3000,
    'reaction notification',
  );
  await expect(
    john,
    'VoiceStateChanged',
    (p) => p.action === 'joined' && p.userId === owner.user.id && p.channelId === ids.lobbyVoice,
    () => asOwner('POST', `/channels/${ids.lobbyVoice}/voice/join`),
  );
  const squad = ids.channels.find((c) => c.name === 'Town Hall')!.id;
  await expect(
    john,
    'StageStateChanged',
    (p) => p.channelId === squad,
    () => client(svc, mod)('POST', `/channels/${squad}/stage/speakers/${member.user.id}`),
  );
  await asMember('POST', `/channels/${ids.lobbyVoice}/voice/join`);
  await expect(
    john,
    'VoiceChannelMoveRequested',
    (p) => p.fromChannelId === ids.lobbyVoice && p.toChannelId === squad,
    () => asOwner('PUT', `/servers/${ids.lounge}/members/${member.user.id}/voice-channel`, { channelId: squad }),
  );
  const thread = await (async () => {
    let id = '';
    await expect(
      john,
      'ThreadCreated',
      (p) => p.parentChannelId === ids.general,
      async () =>
        (id = (await asOwner('POST', `/channels/${ids.general}/threads`, { name: 'side talk', rootMessageId: null }))
          .body.id),
    );
    return id;
  })();
  await expect(
    john,
    'ThreadUpdated',
    (p) => p.id === thread && p.messageCount === 1,
    () => asMember('POST', `/channels/${thread}/messages`, { content: 'in the thread' }),
  );
  await expect(
    john,
    'ThreadUpdated',
    (p) => p.id === thread && p.isArchived,
    () => asOwner('POST', `/threads/${thread}/archive`),
  );
  await expect(
    john,
    'ThreadDeleted',
    (p) => p.threadId === thread,
    () => asOwner('DELETE', `/threads/${thread}`),
  );
  await expect(
    john,
    'MessageDeleted',
    (p) => p.messageId === msg.id && p.channelId === ids.general,
    () => asMember('DELETE', `/channels/${ids.general}/messages/${msg.id}`),
  );
  await expect(
    em,
    'UserProfileUpdated',
    (p) => p.userId === owner.user.id && p.displayName === 'Deniz Y',
    () => asOwner('PATCH', '/users/me', { displayName: 'Deniz Y' }),
  );

  // Social events reach the users themselves.
  await expect(
    ol,
    'FriendshipUpdated',
    () => true,
    () => asOwner('POST', '/friends/requests', { targetUserId: oliver.user.id }),
  );
  await waitFor(
    () =>
      ol.got.find(
        (e) =>
          e.method === 'NotificationCreated' &&
          e.payload.type === 'friend_request_received' &&
          e.payload.actor.userId === owner.user.id,
      ),
    3000,
    'friend request notification',
  );
  await expect(
    ol,
    'UserBlockUpdated',
    () => true,
    () => client(svc, oliver)('POST', '/friends/blocks', { targetUserId: owner.user.id }),
  );
  const mert = await observe(mod);
  await expect(
    mert,
    'ConversationVoicePingReceived',
    (p) => p.conversationId === conversation.id && p.actorUserId === owner.user.id,
    () => asOwner('POST', `/conversations/${conversation.id}/voice/ping`),
  );
  await expect(
    mert,
    'ConversationVoiceStateChanged',
    (p) => p.action === 'joined' && p.conversationId === conversation.id,
    () => asOwner('POST', `/conversations/${conversation.id}/voice/join`),
  );
  await expect(
    mert,
    'FriendshipRemoved',
    (p) => p.userId === owner.user.id,
    () => asOwner('DELETE', `/friends/${mod.user.id}`),
  );

  // Moderation that removes someone: kick and ban reach the removed user; the server's events stop for them.
  await expect(ol, 'ServerRemoved', isServer, () =>
    asOwner('DELETE', `/servers/${ids.lounge}/members/${oliver.user.id}`),
  );
  await expect(
    em,
    'ServerBanStateChanged',
    (p) => p.userId === emma.user.id && p.isActive === true,
    () => asOwner('PUT', `/servers/${ids.lounge}/members/${emma.user.id}/ban`, { reason: ' spam ', isActive: true }),
  );
  const before = em.got.length;
  await asOwner('POST', `/channels/${ids.general}/messages`, { content: 'after the ban' });
  await asOwner('POST', `/servers/${ids.lounge}/channels`, { name: 'later', type: 'text' });
  await sleep(200);
  assert.equal(
    em.got.slice(before).filter((e) => e.method !== 'NotificationCreated').length,
    0,
    'a banned user hears nothing more from the server',
  );
  await expect(
    mert,
    'PlatformAccessRevoked',
    () => true,
    () => call(svc.url, 'POST', `/__test/users/${mod.user.id}/revoke`, { body: { access: false, platform: true } }),
  );
  for (const o of [john, em, ol, mert]) await o.c.stop();
});

test('each member gets thread events with their own permissions in the thread', async () => {
  // The test above changes the seed; this one starts from it again.
  await call(svc.url, 'POST', '/__test/reset');
  const [owner, member] = await Promise.all(['deniz', 'john'].map((u) => login(svc, u)));
  const ids = await demo(svc, owner);
  const own = await observe(owner, ids.lounge);
  const john = await observe(member, ids.lounge);
  try {
    const created = await client(svc, owner)('POST', `/channels/${ids.general}/threads`, {
      name: 'rights check',
      rootMessageId: null,
    });
    const seen = (who: typeof john) =>
      waitFor(
        () => who.got.find((e) => e.method === 'ThreadCreated' && e.payload.id === created.body.id)?.payload,
        5000,
        'ThreadCreated',
      );
    const [forOwner, forJohn] = await Promise.all([seen(own), seen(john)]);
    assert.ok(forOwner.effectivePermissions.includes('ManageMessages'));
    assert.ok(!forJohn.effectivePermissions.includes('ManageMessages'));
    assert.ok(forJohn.effectivePermissions.includes('SendMessages'));
  } finally {
    await Promise.all([own.c.stop(), john.c.stop()]);
  }
});
