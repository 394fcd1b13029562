import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { start, call, login, client, demo, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
let owner: Session, mod: Session, member: Session, outsider: Session;
let ids: Awaited<ReturnType<typeof demo>>;
before(async () => {
  svc = await start();
});
beforeEach(async () => {
  await call(svc.url, 'POST', '/__test/reset');
  [owner, mod, member, outsider] = await Promise.all(['deniz', 'mert', 'john', 'emma'].map((u) => login(svc, u)));
  ids = await demo(svc, owner);
});
after(async () => svc.close());

test('the nine requests that load a server answer the records the client reads', async () => {
  const listed = (await call(svc.url, 'GET', '/__test/servers')).body.find(
    (x: { name: string }) => x.name === 'Corvane Lounge',
  );
  assert.equal(listed.id, ids.lounge);
  assert.equal(listed.channels.find((c: { name: string }) => c.name === 'mod-room').id, ids.modRoomId);
  const api = client(svc, member);
  const paths = [
    '',
    '/channels/categories',
    '/channels',
    '/members',
    '/members/directory?limit=120',
    '/read-states',
    '/roles',
    '/commands',
    '/voice-state',
  ];
  const answers = await Promise.all(paths.map((p) => api('GET', `/servers/${ids.lounge}${p}`)));
  answers.forEach((a, i) => assert.equal(a.status, 200, paths[i]));
  const [server, categories, channels, members, directory, readStates, roles] = answers.map((a) => a.body);
  assert.equal(server.name, 'Corvane Lounge');
  assert.ok(
    server.currentUserPermissions.includes('SendMessages') && !server.currentUserPermissions.includes('ManageMessages'),
  );
  assert.equal(categories.length, 3);
  // The moderators' room is hidden from a plain member, visible to the moderator.
  assert.equal(
    channels.some((c: { name: string }) => c.name === 'mod-room'),
    false,
  );
  const modChannels = (await client(svc, mod)('GET', `/servers/${ids.lounge}/channels`)).body;
  assert.equal(
    modChannels.some((c: { name: string }) => c.name === 'mod-room'),
    true,
  );
  const announcements = channels.find((c: { name: string }) => c.name === 'announcements');
  assert.ok(
    announcements.effectivePermissions.includes('ViewChannel') &&
      !announcements.effectivePermissions.includes('SendMessages'),
  );
  assert.deepEqual(
    new Set(channels.map((c: { type: string }) => c.type)),
    new Set(['text', 'announcement', 'forum', 'voice', 'stage']),
  );
  assert.equal(members.length, 6);
  assert.deepEqual(Object.keys(members[0]).sort(), [
    'avatarUrl',
    'customStatusEmoji',
    'customStatusText',
    'displayName',
    'isBot',
    'isMuted',
    'isTextMuted',
    'joinedAt',
    'mentionsEnabled',
    'nickname',
    'roleIds',
    'serverId',
    'status',
    'timedOutUntil',
    'userId',
    'username',
  ]);
  assert.equal(directory.members.length, 6);
  assert.equal(directory.nextCursor, null);
  assert.ok(readStates.every((r: { channelId: string; unreadCount: number }) => typeof r.unreadCount === 'number'));
  assert.ok(roles.some((r: { isSystemDefault: boolean }) => r.isSystemDefault));

  const page1 = await api('GET', `/servers/${ids.lounge}/members/directory?limit=4`);
  const page2 = await api('GET', `/servers/${ids.lounge}/members/directory?limit=4&cursor=${page1.body.nextCursor}`);
  assert.equal(page1.body.members.length + page2.body.members.length, 6);
  assert.equal(page2.body.nextCursor, null);
  const badCursor = await api('GET', `/servers/${ids.lounge}/members/directory?cursor=zzz`);
  assert.equal(badCursor.body.code, 'moderation.member_list_cursor_invalid');
});

test("unknown ids, other users' resources and bad input answer clear errors", async () => {
  const foreign = [...svc.context.world.servers.values()].find((s) => s.name === 'Kod Kulübü')!; // emma is not a member
  const foreignConv = [...svc.context.world.conversations.values()].find((c) => c.type === 'group')!; // emma is not in it
  const api = client(svc, outsider);
  const cases: [string, string, unknown, number, string][] = [
    ['GET', `/servers/${foreign.id}`, undefined, 404, 'moderation.server_not_found'],
    ['GET', `/servers/${foreign.id}/channels`, undefined, 404, 'moderation.server_not_found'],
    ['GET', '/servers/does-not-exist/roles', undefined, 404, 'moderation.server_not_found'],
    ['GET', `/conversations/${foreignConv.id}/messages`, undefined, 404, 'voice.conversation_not_found'],
    ['POST', `/conversations/${foreignConv.id}/messages`, { content: 'sneaky' }, 404, 'voice.conversation_not_found'],
    ['GET', `/channels/${ids.modRoomId}/messages`, undefined, 404, 'voice.channel_not_found'],
    ['POST', `/channels/${ids.general}/messages`, { content: 42 }, 400, 'messages.request_invalid'],
    [
      'POST',
      `/channels/${ids.general}/messages`,
      { content: '   ', attachments: [] },
      400,
      'messages.content_required',
    ],
    ['POST', `/channels/${ids.general}/messages`, { content: 'x'.repeat(4001) }, 400, 'messages.content_invalid'],
    [
      'POST',
      `/channels/${ids.general}/messages`,
      { content: 'hi', replyToMessageId: 'nope' },
      404,
      'messages.reply_target_not_found',
    ],
    [
      'POST',
      `/channels/${ids.general}/messages`,
      { content: 'hi', attachments: [{ objectKey: 'attachments/x/y/z.png', fileName: 'z.png' }] },
      400,
      'messages.attachment_upload_invalid',
    ],
    ['GET', `/channels/${ids.general}/messages?limit=abc`, undefined, 400, 'messages.request_invalid'],
    ['GET', `/channels/${ids.general}/messages?before=unknown`, undefined, 404, 'messages.message_not_found'],
    ['GET', `/channels/${ids.general}/messages/search?q=a`, undefined, 400, 'messages.search_query_too_short'],
    ['PUT', `/channels/${ids.general}/read-state`, {}, 400, 'messages.read_state_update_failed'],
    ['POST', '/notifications/read', { channelId: ids.general, markAll: true }, 400, 'messages.request_invalid'],
    ['POST', '/friends/requests', { targetUserId: 'ghost' }, 404, 'invites.target_user_not_found'],
    ['GET', '/forums/nothing', undefined, 404, 'devservice.not_implemented'],
    ['GET', `/servers/${ids.lounge}/webhooks`, undefined, 404, 'devservice.not_implemented'],
  ];
  for (const [method, path, body, status, code] of cases) {
    const r = await api(method, path, body);
    assert.equal(r.status, status, `${method} ${path}: ${JSON.stringify(r.body)}`);
    assert.equal(r.body.code, code, `${method} ${path}`);
    assert.equal(typeof r.body.message, 'string');
  }
  const noToken = await call(svc.url, 'GET', '/api/servers');
  assert.equal(noToken.status, 401);
  assert.equal(noToken.body.code, 'auth.authentication_required');
});

test('permissions computed from roles and overrides refuse what the lists forbid', async () => {
  const asMember = client(svc, member);
  const asMod = client(svc, mod);
  const asOwner = client(svc, owner);
  const list = (await asMember('GET', `/channels/${ids.general}/messages?limit=5`)).body.messages;
  const target = list[list.length - 1];
  const cases: [string, ReturnType<typeof client>, string, string, unknown, number][] = [
    [
      'member writes in announcements',
      asMember,
      'POST',
      `/channels/${ids.announcements}/messages`,
      { content: 'hi' },
      403,
    ],
    [
      'moderator writes in announcements (role override allows)',
      asMod,
      'POST',
      `/channels/${ids.announcements}/messages`,
      { content: 'news' },
      201,
    ],
    ['member pins', asMember, 'PUT', `/channels/${ids.general}/messages/${target.id}/pin`, undefined, 403],
    ['moderator pins', asMod, 'PUT', `/channels/${ids.general}/messages/${target.id}/pin`, undefined, 200],
    ['member creates a channel', asMember, 'POST', `/servers/${ids.lounge}/channels`, { name: 'x', type: 'text' }, 403],
    ['member renames the server', asMember, 'PATCH', `/servers/${ids.lounge}`, { name: 'Mine' }, 403],
    ['member lists invites', asMember, 'GET', `/servers/${ids.lounge}/invites`, undefined, 403],
    ['member creates an invite (everyone may)', asMember, 'POST', `/servers/${ids.lounge}/invites`, {}, 201],
    [
      'member creates a permanent invite',
      asMember,
      'POST',
      `/servers/${ids.lounge}/invites`,
      { isUnlimited: true },
      403,
    ],
    ['moderator kicks the owner', asMod, 'DELETE', `/servers/${ids.lounge}/members/${owner.user.id}`, undefined, 403],
    [
      'member kicks a member',
      asMember,
      'DELETE',
      `/servers/${ids.lounge}/members/${ids.user('oliver')}`,
      undefined,
      403,
    ],
    [
      'moderator edits a role at their rank',
      asMod,
      'PATCH',
      `/servers/${ids.lounge}/roles/${ids.roles.Moderator}`,
      { name: 'Boss' },
      403,
    ],
    [
      'moderator grants Administrator',
      asMod,
      'PATCH',
      `/servers/${ids.lounge}/roles/${ids.roles.Member}`,
      { permissions: ['Administrator'] },
      403,
    ],
    [
      'member deletes a foreign message',
      asMember,
      'DELETE',
      `/channels/${ids.general}/messages/${target.id}`,
      undefined,
      target.authorId === member.user.id ? 204 : 403,
    ],
    ['owner deletes the server? only by its owner', asMod, 'DELETE', `/servers/${ids.lounge}`, undefined, 403],
    [
      'moderator kicks a member',
      asMod,
      'DELETE',
      `/servers/${ids.lounge}/members/${ids.user('oliver')}`,
      undefined,
      204,
    ],
    [
      'owner times out the moderator',
      asOwner,
      'PUT',
      `/servers/${ids.lounge}/members/${mod.user.id}/timeout`,
      { durationMinutes: 10 },
      204,
    ],
    ['timed-out moderator cannot send', asMod, 'POST', `/channels/${ids.general}/messages`, { content: 'hey' }, 403],
  ];
  for (const [name, api, method, path, body, status] of cases) {
    const r = await api(method, path, body);
    assert.equal(r.status, status, `${name}: ${JSON.stringify(r.body)}`);
    if (status === 403) assert.match(r.body.code, /operation_forbidden|send_blocked/, name);
  }
  assert.equal(svc.context.world.member(ids.lounge, ids.user('oliver')), undefined);

  // Denying ViewChannel to a member through an override hides the channel and its history.
  const put = await asOwner('PUT', `/servers/${ids.lounge}/channels/${ids.random}/permissions`, {
    overrides: [
      {
        targetType: 'Member',
        targetRoleId: null,
        targetUserId: member.user.id,
        allowPermissions: [],
        denyPermissions: ['ViewChannel'],
      },
    ],
  });
  assert.equal(put.status, 204);
  assert.equal((await asMember('GET', `/channels/${ids.random}/messages`)).status, 404);
  assert.equal(
    (await asMember('GET', `/servers/${ids.lounge}/channels`)).body.some((c: { id: string }) => c.id === ids.random),
    false,
  );
  const bad = await asOwner('PUT', `/servers/${ids.lounge}/channels/${ids.random}/permissions`, {
    overrides: [{ targetType: 'Role', targetRoleId: 'nope', allowPermissions: [], denyPermissions: [] }],
  });
  assert.equal(bad.status, 404);
});

test('messages: pages, context, edit, delete, reactions, pins, search and read state', async () => {
  const api = client(svc, member);
  const first = await api('GET', `/channels/${ids.general}/messages?limit=10`);
  assert.equal(first.body.messages.length, 10);
  assert.equal(first.body.hasMore, true);
  assert.equal(first.body.oldestId, first.body.messages[0].id);
  const older = await api('GET', `/channels/${ids.general}/messages?limit=10&before=${first.body.oldestId}`);
  assert.ok(older.body.messages.every((m: { createdAt: string }) => m.createdAt <= first.body.messages[0].createdAt));
  assert.equal(new Set([...older.body.messages, ...first.body.messages].map((m: { id: string }) => m.id)).size, 20);
  const ctxAnswer = await api(
    'GET',
    `/channels/${ids.general}/messages/${first.body.messages[5].id}/context?before=2&after=2`,
  );
  assert.deepEqual(
    ctxAnswer.body.messages.map((m: { id: string }) => m.id),
    first.body.messages.slice(3, 8).map((m: { id: string }) => m.id),
  );
  assert.equal(ctxAnswer.body.messageId, first.body.messages[5].id);

  const sent = await api('POST', `/channels/${ids.general}/messages`, {
    content: 'Kahve molası zamanı',
    replyToMessageId: first.body.messages[9].id,
    attachments: [],
    linkPreview: { url: 'https://example.com/', title: 'Example', description: null, siteName: null, imageUrl: null },
  });
  assert.equal(sent.status, 201);
  assert.equal(sent.body.replyTo.id, first.body.messages[9].id);
  assert.equal(sent.body.linkPreview.title, 'Example');
  const badPreview = await api('POST', `/channels/${ids.general}/messages`, {
    content: 'x',
    linkPreview: { url: 'javascript:alert(1)' },
  });
  assert.equal(badPreview.status, 400);

  const edited = await api('PATCH', `/channels/${ids.general}/messages/${sent.body.id}`, {
    content: 'Kahve molası bitti',
  });
  assert.ok(edited.body.editedAt);
  assert.equal(
    (await api('GET', `/channels/${ids.general}/messages/${sent.body.id}/revisions`)).body[0].content,
    'Kahve molası zamanı',
  );
  assert.equal(
    (await client(svc, mod)('PATCH', `/channels/${ids.general}/messages/${sent.body.id}`, { content: 'not mine' }))
      .status,
    403,
  );

  const add = await api('PUT', `/channels/${ids.general}/messages/${sent.body.id}/reactions/me`, {
    unicodeEmoji: '👍',
  });
  assert.deepEqual(
    add.body.reactions.map((r: { key: string; count: number; reactedByCurrentUser: boolean }) => [
      r.key,
      r.count,
      r.reactedByCurrentUser,
    ]),
    [['👍', 1, true]],
  );
  const twice = await api('PUT', `/channels/${ids.general}/messages/${sent.body.id}/reactions/me`, {
    unicodeEmoji: '👍',
  });
  assert.equal(twice.body.reactions[0].count, 1, 'adding the same reaction twice counts once');
  const viaMod = await client(svc, mod)('PUT', `/channels/${ids.general}/messages/${sent.body.id}/reactions/me`, {
    unicodeEmoji: '👍',
  });
  assert.deepEqual(
    viaMod.body.reactions.map((r: { count: number; reactedByCurrentUser: boolean }) => [
      r.count,
      r.reactedByCurrentUser,
    ]),
    [[2, true]],
  );
  const details = await api(
    'GET',
    `/channels/${ids.general}/messages/${sent.body.id}/reactions/details?unicodeEmoji=${encodeURIComponent('👍')}`,
  );
  assert.equal(details.body.reactions.length, 2);
  const removed = await call(svc.url, 'DELETE', `/api/channels/${ids.general}/messages/${sent.body.id}/reactions/me`, {
    token: member.accessToken,
    body: { unicodeEmoji: '👍' },
  });
  assert.deepEqual(
    removed.body.reactions.map((r: { count: number; reactedByCurrentUser: boolean }) => [
      r.count,
      r.reactedByCurrentUser,
    ]),
    [[1, false]],
  );
  assert.equal(
    (
      await api('PUT', `/channels/${ids.general}/messages/${sent.body.id}/reactions/me`, {
        unicodeEmoji: '👍',
        customEmojiId: 'x',
      })
    ).status,
    400,
  );

  assert.equal((await client(svc, mod)('PUT', `/channels/${ids.general}/messages/${sent.body.id}/pin`)).status, 200);
  const pins = await api('GET', `/channels/${ids.general}/pins`);
  assert.equal(pins.body[0].id, sent.body.id);

  const found = await api('GET', `/channels/${ids.general}/messages/search?q=${encodeURIComponent('MOLASI')}`);
  assert.ok(
    found.body.messages.some((m: { id: string }) => m.id === sent.body.id),
    'search ignores case, Turkish letters included',
  );
  const global = await api('GET', `/search?q=${encodeURIComponent('molası bitti')}&scope=all`);
  assert.equal(global.body.results[0].messageId, sent.body.id);
  for (const typed of ['MOLASİ', 'molasi bitti', 'MOLASI BİTTİ'])
    assert.equal(
      (await api('GET', `/search?q=${encodeURIComponent(typed)}&scope=all`)).body.results[0]?.messageId,
      sent.body.id,
      `"${typed}" finds it: accents and dotted or dotless i aside`,
    );

  // Read state: the sender has read up to their own message; another member has not.
  const before = (await client(svc, outsider)('GET', `/channels/${ids.general}/read-state`)).body;
  assert.ok(before.unreadCount > 0);
  const read = await client(svc, outsider)('PUT', `/channels/${ids.general}/read-state`, {
    lastReadMessageId: sent.body.id,
  });
  assert.equal(read.body.unreadCount, 0);
  assert.equal(read.body.lastReadMessageId, sent.body.id);
  const unread = await client(svc, outsider)('POST', `/channels/${ids.general}/mark-unread`, {
    fromMessageId: sent.body.id,
  });
  assert.equal(unread.body.unreadCount, 1);
  assert.equal(unread.body.firstUnreadMessageId, sent.body.id);

  assert.equal((await api('DELETE', `/channels/${ids.general}/messages/${sent.body.id}`)).status, 204);
  assert.equal((await api('GET', `/channels/${ids.general}/messages/${sent.body.id}/context`)).status, 404);
});

test('attachments go through an upload session and the fake storage, which can refuse per object', async () => {
  const api = client(svc, member);
  const bytes = Buffer.from('%PDF-1.4 tiny');
  const session = await api('POST', `/channels/${ids.general}/messages/attachments/upload-session`, {
    fileName: '../../etc/passwd notes.pdf',
    contentType: 'application/pdf',
    size: bytes.length,
  });
  assert.equal(session.status, 200);
  assert.ok(!session.body.objectKey.includes('..') && session.body.objectKey.endsWith('notes.pdf'));
  const post = (fields: Record<string, string>, file: Buffer, name = 'file') => {
    const form = new FormData();
    for (const [k, v] of Object.entries(fields)) form.append(k, v);
    form.append(name, new Blob([file]), 'notes.pdf');
    return fetch(session.body.uploadUrl, { method: 'POST', body: form });
  };
  assert.equal((await post({ ...session.body.fields, policy: 'forged' }, bytes)).status, 403);
  assert.equal((await post(session.body.fields, Buffer.alloc(bytes.length + 1))).status, 413, 'larger than declared');
  await call(svc.url, 'POST', '/__test/storage/failures', { body: { objectKey: session.body.objectKey, status: 404 } });
  assert.equal((await post(session.body.fields, bytes)).status, 404);
  await call(svc.url, 'POST', '/__test/storage/failures', {
    body: { objectKey: session.body.objectKey, status: null },
  });
  // Sending the message before the bytes arrived is refused.
  assert.equal(
    (
      await api('POST', `/channels/${ids.general}/messages`, {
        content: '',
        attachments: [{ objectKey: session.body.objectKey, fileName: 'notes.pdf' }],
      })
    ).body.code,
    'messages.attachment_upload_invalid',
  );
  assert.equal((await post(session.body.fields, bytes)).status, 204);
  const sent = await api('POST', `/channels/${ids.general}/messages`, {
    content: '',
    attachments: [{ objectKey: session.body.objectKey, fileName: 'notes.pdf' }],
  });
  assert.equal(sent.status, 201);
  const att = sent.body.attachments[0];
  assert.equal(att.isImage, false);
  const served = await fetch(att.url);
  assert.equal(served.status, 200);
  assert.equal(served.headers.get('content-type'), 'application/pdf');
  assert.deepEqual(Buffer.from(await served.arrayBuffer()), bytes);
  const access = await api('GET', `/channels/${ids.general}/messages/${sent.body.id}/attachments/${att.id}/access-url`);
  assert.equal(access.body.url, att.url);
  const reuse = await api('POST', `/channels/${ids.general}/messages`, {
    content: 'again',
    attachments: [{ objectKey: session.body.objectKey, fileName: 'notes.pdf' }],
  });
  assert.equal(reuse.body.code, 'messages.attachment_duplicate');
  // Another user's upload cannot be attached, and the 413 control refuses an upload outright.
  const other = await client(svc, mod)('POST', `/channels/${ids.general}/messages`, {
    content: 'steal',
    attachments: [{ objectKey: session.body.objectKey, fileName: 'x' }],
  });
  assert.equal(other.body.code, 'messages.attachment_upload_invalid');
  const s2 = await api('POST', `/channels/${ids.general}/messages/attachments/upload-session`, {
    fileName: 'a.png',
    contentType: 'image/png',
    size: 3,
  });
  await call(svc.url, 'POST', '/__test/storage/failures', { body: { objectKey: s2.body.objectKey, status: 413 } });
  const form = new FormData();
  for (const [k, v] of Object.entries(s2.body.fields as Record<string, string>)) form.append(k, v);
  form.append('file', new Blob([Buffer.from('abc')]), 'a.png');
  assert.equal((await fetch(s2.body.uploadUrl, { method: 'POST', body: form })).status, 413);
  const tooBig = await api('POST', `/channels/${ids.general}/messages/attachments/upload-session`, {
    fileName: 'huge.bin',
    contentType: 'application/octet-stream',
    size: 10 * 1024 ** 3,
  });
  assert.equal(tooBig.status, 413);
});

test('CORS preflight answers allowed origins only, never with a wildcard', async () => {
  const pre = (origin: string) =>
    fetch(`${svc.url}/api/servers`, {
      method: 'OPTIONS',
      headers: { origin, 'access-control-request-method': 'GET', 'access-control-request-headers': 'authorization' },
    });
  for (const origin of ['app://corvane', 'http://127.0.0.1:4173', 'http://localhost:5173']) {
    const r = await pre(origin);
    assert.equal(r.status, 204, origin);
    assert.equal(r.headers.get('access-control-allow-origin'), origin);
    assert.equal(r.headers.get('access-control-allow-credentials'), 'true');
    assert.match(r.headers.get('access-control-allow-headers') ?? '', /Authorization/);
  }
  for (const origin of ['https://evil.example', 'http://127.0.0.1.evil.example', 'null']) {
    const r = await pre(origin);
    assert.equal(r.status, 403, origin);
    assert.equal(r.headers.get('access-control-allow-origin'), null);
  }
  const neg = await fetch(`${svc.url}/hubs/chat/negotiate?negotiateVersion=1`, {
    method: 'OPTIONS',
    headers: { origin: 'app://corvane', 'access-control-request-method': 'POST' },
  });
  assert.equal(neg.status, 204);
  const store = await fetch(`${svc.url}/storage/upload`, {
    method: 'OPTIONS',
    headers: { origin: 'http://127.0.0.1:4173', 'access-control-request-method': 'POST' },
  });
  assert.equal(store.status, 204);
  const real = await fetch(`${svc.url}/api/legal/catalog`, { headers: { origin: 'https://evil.example' } });
  assert.equal(real.headers.get('access-control-allow-origin'), null);
});

test('conversations, friends, blocks and the notification center', async () => {
  const deniz = client(svc, owner);
  const emma = client(svc, outsider);
  const overview = (await deniz('GET', '/friends')).body;
  assert.deepEqual(overview.friends.map((f: { username: string }) => f.username).sort(), ['ayse', 'mert']);
  assert.equal(overview.incomingRequests[0].user.username, 'john');
  assert.equal(overview.outgoingRequests[0].user.username, 'emma');
  assert.ok(overview.friends.find((f: { username: string }) => f.username === 'mert').directConversationId);

  // Emma accepts Deniz's request; both see each other as friends.
  const incoming = (await emma('GET', '/friends')).body.incomingRequests[0];
  assert.equal((await emma('POST', `/friends/requests/${incoming.friendshipId}/accept`)).status, 204);
  assert.equal(
    (await emma('POST', `/friends/requests/${incoming.friendshipId}/accept`)).status,
    404,
    'accepting twice',
  );
  assert.ok((await deniz('GET', '/friends')).body.friends.some((f: { username: string }) => f.username === 'emma'));
  const denizNotes = (await deniz('GET', '/notifications')).body;
  assert.ok(denizNotes.some((n: { type: string }) => n.type === 'friend_request_accepted'));

  // A group with a new friend, a message and its notification for the others.
  const group = await deniz('POST', '/conversations/group', {
    memberUserIds: [ids.user('emma'), ids.user('mert')],
    name: 'Plan',
  });
  assert.equal(group.status, 201);
  assert.equal(group.body.members.length, 3);
  assert.equal(
    (await deniz('POST', '/conversations/group', { memberUserIds: [ids.user('oliver')] })).status,
    403,
    'only friends join a group',
  );
  const msg = await deniz('POST', `/conversations/${group.body.id}/messages`, { content: 'Cumartesi?' });
  assert.equal(msg.body.conversationId, group.body.id);
  const page = await emma('GET', `/conversations/${group.body.id}/messages`);
  assert.equal(page.body.messages.at(-1).id, msg.body.id);
  const counts = await emma('GET', '/notifications/unread-count');
  assert.ok(counts.body.unreadCount >= 1);
  const read = await emma('POST', '/notifications/read', { conversationId: group.body.id });
  assert.ok(read.body.updated >= 1);
  assert.equal(
    (await emma('GET', '/notifications')).body.filter(
      (n: { conversationId: string; isRead: boolean }) => n.conversationId === group.body.id && !n.isRead,
    ).length,
    0,
  );

  // Blocking ends the friendship and stops direct messages both ways.
  const direct = await emma('POST', `/conversations/direct/${owner.user.id}`);
  assert.equal(direct.status, 200);
  assert.equal((await deniz('POST', '/friends/blocks', { targetUserId: ids.user('emma') })).status, 204);
  assert.equal(
    (await emma('POST', `/conversations/${direct.body.id}/messages`, { content: 'hey' })).body.code,
    'messages.direct_message_blocked',
  );
  assert.equal(
    (await deniz('GET', '/friends')).body.friends.some((f: { username: string }) => f.username === 'emma'),
    false,
  );
  assert.equal((await emma('GET', '/friends')).body.blockedByUsers[0].username, 'deniz');
  assert.equal((await deniz('DELETE', `/friends/blocks/${ids.user('emma')}`)).status, 204);

  // Channel mentions count as channel tags until read.
  await client(svc, member)('POST', `/channels/${ids.general}/messages`, { content: `<@${owner.user.id}> look` });
  const tags = (await deniz('GET', '/notifications/channel-tag-counts')).body;
  assert.ok(tags.find((t: { channelId: string; count: number }) => t.channelId === ids.general).count >= 1);
  await deniz('POST', '/notifications/read', { channelId: ids.general });
  assert.equal(
    (await deniz('GET', '/notifications/channel-tag-counts')).body.some(
      (t: { channelId: string }) => t.channelId === ids.general,
    ),
    false,
  );
  const all = await deniz('POST', '/notifications/read', { markAll: true });
  assert.equal(all.body.unreadCount, 0);
});

test('invites, voice grants, profile and presence', async () => {
  const deniz = client(svc, owner);
  const invite = await deniz('POST', `/servers/${ids.lounge}/invites`, { expiresInHours: 24, isUnlimited: false });
  const stranger = await login(svc, 'ayse');
  const kulup = [...svc.context.world.servers.values()].find((s) => s.name === 'Kod Kulübü')!;
  const kInvite = await client(svc, stranger)('POST', `/servers/${kulup.id}/invites`, {});
  const emma = client(svc, outsider);
  assert.equal((await emma('GET', `/invites/${kInvite.body.code}`)).body.serverId, kulup.id);
  const joined = await emma('POST', `/invites/${kInvite.body.code}/join`);
  assert.equal(joined.body.id, kulup.id);
  assert.equal((await emma('POST', `/invites/${kInvite.body.code}/join`)).body.code, 'invites.already_member');
  assert.equal((await emma('POST', `/invites/${invite.body.code}/join`)).body.code, 'invites.already_member');
  assert.equal((await emma('POST', '/invites/unknown-code/join')).body.code, 'invites.not_found');

  const grant = await client(svc, member)('POST', `/channels/${ids.lobbyVoice}/voice/join`);
  assert.equal(grant.status, 200);
  assert.equal(typeof grant.body.url, 'string');
  assert.equal(typeof grant.body.token, 'string');
  assert.equal(grant.body.canPublishMicrophone, true);
  assert.deepEqual(
    grant.body.participants.map((p: { userId: string }) => p.userId),
    [member.user.id],
  );
  const state = await deniz('GET', `/servers/${ids.lounge}/voice-state`);
  assert.equal(state.body.find((s: { channelId: string }) => s.channelId === ids.lobbyVoice).participants.length, 1);
  assert.equal(
    (await client(svc, member)('POST', `/channels/${ids.general}/voice/join`)).body.code,
    'voice.channel_type_invalid',
  );
  await client(svc, member)('POST', `/channels/${ids.lobbyVoice}/voice/leave`);
  assert.equal(
    (await deniz('GET', `/servers/${ids.lounge}/voice-state`)).body.find(
      (s: { channelId: string }) => s.channelId === ids.lobbyVoice,
    ).participants.length,
    0,
  );

  const me = await deniz('PATCH', '/users/me', { displayName: '  Deniz Y.  ', aboutMe: '', pronouns: 'she/her' });
  assert.equal(me.body.displayName, 'Deniz Y.');
  assert.equal(me.body.aboutMe, null);
  assert.equal((await deniz('PATCH', '/users/me', { displayName: '' })).status, 400);
  const profile = await client(svc, member)('GET', `/users/${owner.user.id}/profile`);
  assert.equal(profile.body.displayName, 'Deniz Y.');
  assert.ok(profile.body.mutualServers.length >= 1);
  await client(svc, member)('PUT', `/users/${owner.user.id}/note`, { content: ' boss ' });
  assert.deepEqual((await client(svc, member)('GET', `/users/${owner.user.id}/note`)).body, { content: 'boss' });
  assert.deepEqual((await deniz('GET', `/users/${owner.user.id}/note`)).body, {}, 'notes are private to their writer');

  const presence = await deniz('PUT', '/presence/me/status', { manualStatus: 'dnd' });
  assert.equal(presence.body.manualStatus, 'dnd');
  assert.equal((await deniz('PUT', '/presence/me/status', { manualStatus: 'sleeping' })).status, 400);
  const custom = await deniz('PUT', '/presence/me/custom-status', { text: 'Kodluyorum', emoji: '💻', expiresAt: null });
  assert.equal(custom.body.customStatusText, 'Kodluyorum');
  assert.equal(
    (
      await call(svc.url, 'POST', '/api/link-previews/resolve', {
        token: owner.accessToken,
        body: { url: 'https://example.com/' },
      })
    ).body.title,
    'Example Domain',
  );
  assert.equal(
    (
      await call(svc.url, 'POST', '/api/link-previews/resolve', {
        token: owner.accessToken,
        body: { url: 'https://unknown.example/' },
      })
    ).status,
    404,
  );
  const gifConfig = (await call(svc.url, 'GET', '/api/gifs/config', { token: owner.accessToken })).body;
  assert.equal(gifConfig.baseUrl, `${svc.url}/gif-provider/`);
  const gifSearch = await fetch(
    `${gifConfig.baseUrl}${gifConfig.apiKey}/gifs/search?q=cat&customer_id=${gifConfig.customerId}&page=1&per_page=4`,
  );
  const gifPage = (await gifSearch.json()) as {
    data: { data: Array<{ title: string; file: { md: { gif: { url: string } } } }>; has_next: boolean };
  };
  assert.equal(gifPage.data.data.length, 4);
  assert.equal(gifPage.data.has_next, true);
  assert.match(gifPage.data.data[0].title, /^cat /);
  const media = await fetch(gifPage.data.data[0].file.md.gif.url);
  assert.equal(media.headers.get('content-type'), 'image/gif');
  assert.equal(
    (await fetch(`${gifConfig.baseUrl}wrong-key/gifs/search?q=cat&customer_id=${gifConfig.customerId}`)).status,
    404,
  );
  assert.equal((await fetch(`${svc.url}/gif-provider/media/..%2Fsecret.gif`)).status, 404);
});

test('injected failures by method and path: status, count, delay and dropped connections', async () => {
  await call(svc.url, 'POST', '/__test/failures', {
    body: { method: 'GET', path: '/api/servers', status: 503, code: 'common.unavailable', count: 1 },
  });
  const failed = await call(svc.url, 'GET', '/api/servers', { token: owner.accessToken });
  assert.equal(failed.status, 503);
  assert.equal(failed.body.code, 'common.unavailable');
  assert.equal(
    (await call(svc.url, 'GET', '/api/servers', { token: owner.accessToken })).status,
    200,
    'count 1 fails once',
  );
  await call(svc.url, 'POST', '/__test/failures', { body: { path: '/api/friends*', drop: true } });
  await assert.rejects(fetch(`${svc.url}/api/friends`, { headers: { authorization: `Bearer ${owner.accessToken}` } }));
  await call(svc.url, 'DELETE', '/__test/failures');
  await call(svc.url, 'POST', '/__test/failures', { body: { path: '/api/users/me', delayMs: 300, count: 1 } });
  const t0 = Date.now();
  const slow = await call(svc.url, 'GET', '/api/users/me', { token: owner.accessToken });
  assert.equal(slow.status, 200);
  assert.ok(Date.now() - t0 >= 290);
});
