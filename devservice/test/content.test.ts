import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import { start, call, login, client, demo, waitFor, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
let owner: Session, mod: Session, member: Session;
let ids: Awaited<ReturnType<typeof demo>>;
before(async () => (svc = await start()));
beforeEach(async () => {
  await call(svc.url, 'POST', '/__test/reset');
  [owner, mod, member] = await Promise.all(['deniz', 'mert', 'john'].map((u) => login(svc, u)));
  ids = await demo(svc, owner);
});
after(async () => svc.close());

async function uploadAs(s: Session, path: string, fileName: string, contentType: string) {
  const session = await client(svc, s)('POST', path, { fileName, contentType, size: 4 });
  const form = new FormData();
  for (const [k, v] of Object.entries(session.body.fields as Record<string, string>)) form.append(k, v);
  form.append('file', new Blob([Buffer.from('abcd')]), fileName);
  assert.equal((await fetch(session.body.uploadUrl, { method: 'POST', body: form })).status, 204);
  return session.body.objectKey as string;
}

test('polls: validation, single and multiple choice votes, and per-user vote flags over the hub', async () => {
  const api = client(svc, member);
  const bad: [unknown, string][] = [
    [
      { question: 'Pizza?', options: ['Yes', 'yes'], multipleChoice: false, durationHours: 24 },
      'messages.poll_invalid',
    ],
    [{ question: '  ', options: ['a', 'b'] }, 'messages.poll_invalid'],
    [{ question: 'Q', options: ['only one'] }, 'messages.poll_invalid'],
    [{ question: 'Q', options: ['a', 'b'], durationHours: 5 }, 'messages.poll_invalid'],
  ];
  for (const [poll, code] of bad) {
    const r = await api('POST', `/channels/${ids.general}/messages`, { content: '', attachments: [], poll });
    assert.equal(r.body.code, code, JSON.stringify(poll));
  }
  const sent = await api('POST', `/channels/${ids.general}/messages`, {
    content: '',
    attachments: [],
    poll: { question: ' Pizza? ', options: ['Yes', 'No'], multipleChoice: false, durationHours: 24 },
  });
  assert.equal(sent.status, 201);
  assert.equal(sent.body.poll.question, 'Pizza?');
  assert.equal(sent.body.poll.isClosed, false);
  const [yes, no] = sent.body.poll.options;

  const hub = new HubConnectionBuilder()
    .withUrl(`${svc.url}/hubs/chat`, { accessTokenFactory: () => member.accessToken })
    .configureLogging(LogLevel.None)
    .build();
  const updates: any[] = [];
  hub.on('MessageUpdated', (m) => updates.push(m));
  await hub.start();
  await hub.invoke('JoinServer', ids.lounge);
  const vote = (s: Session, optionId: string) =>
    client(svc, s)('POST', `/channels/${ids.general}/messages/${sent.body.id}/poll/votes`, { optionId });
  assert.equal((await vote(member, yes.id)).status, 204);
  assert.equal((await vote(mod, yes.id)).status, 204);
  assert.equal((await vote(member, no.id)).status, 204, 'a new single choice replaces the old one');
  await waitFor(() => updates.length >= 3, 2000, 'poll updates');
  const last = updates.at(-1).poll;
  assert.deepEqual(
    last.options.map((o: { voteCount: number; votedByCurrentUser: boolean }) => [o.voteCount, o.votedByCurrentUser]),
    [
      [1, false],
      [1, true],
    ],
  );
  assert.equal(last.totalVoters, 2);
  assert.equal((await vote(member, 'nope')).body.code, 'messages.poll_option_invalid');
  assert.equal(
    (
      await client(svc, member)('POST', `/channels/${ids.general}/messages/${ids.general}/poll/votes`, {
        optionId: yes.id,
      })
    ).status,
    404,
  );
  await hub.stop();

  const multi = await api('POST', `/channels/${ids.general}/messages`, {
    content: '',
    poll: { question: 'Days?', options: ['Sat', 'Sun', 'Mon'], multipleChoice: true, durationHours: null },
  });
  for (const o of multi.body.poll.options.slice(0, 2))
    await client(svc, owner)('POST', `/channels/${ids.general}/messages/${multi.body.id}/poll/votes`, {
      optionId: o.id,
    });
  const page = await client(svc, owner)('GET', `/channels/${ids.general}/messages?limit=1`);
  assert.deepEqual(
    page.body.messages[0].poll.options.map((o: { votedByCurrentUser: boolean }) => o.votedByCurrentUser),
    [true, true, false],
  );
  assert.equal(page.body.messages[0].poll.closesAt, null);
  const withFile = await api('POST', `/channels/${ids.general}/messages`, {
    content: '',
    attachments: [{ objectKey: 'x', fileName: 'x' }],
    poll: { question: 'Q', options: ['a', 'b'] },
  });
  assert.equal(withFile.body.code, 'messages.poll_with_attachment_unsupported');
});

test('forwarding copies a message to up to five channels the user may post in', async () => {
  const api = client(svc, member);
  const src = await api('POST', `/channels/${ids.general}/messages`, { content: 'worth sharing' });
  const fwd = (targets: string[]) =>
    api('POST', `/channels/${ids.general}/messages/${src.body.id}/forward`, { targetChannelIds: targets });
  assert.equal((await fwd([])).body.code, 'messages.forward_targets_required');
  assert.equal((await fwd(['a', 'b', 'c', 'd', 'e', 'f'])).body.code, 'messages.forward_target_limit');
  assert.equal((await fwd([ids.announcements])).body.code, 'messages.forward_target_forbidden');
  assert.equal((await fwd([ids.modRoomId])).body.code, 'messages.forward_target_forbidden');
  assert.equal((await fwd([ids.lobbyVoice])).body.code, 'messages.forward_target_type_invalid');
  assert.equal((await fwd([ids.random])).status, 204);
  const copy = (await api('GET', `/channels/${ids.random}/messages?limit=1`)).body.messages[0];
  assert.equal(copy.content, 'worth sharing');
  assert.deepEqual([copy.forwardedFrom.channelName, copy.forwardedFrom.authorDisplayName], ['general', 'John Carter']);
});

test('custom emoji: uploaded by managers, usable in reactions on their server, refused elsewhere', async () => {
  const objectKey = await uploadAs(owner, `/servers/${ids.lounge}/emojis/upload-session`, 'party.gif', 'image/gif');
  assert.equal(
    (await client(svc, member)('POST', `/servers/${ids.lounge}/emojis`, { name: 'party', objectKey })).status,
    403,
  );
  assert.equal(
    (await client(svc, owner)('POST', `/servers/${ids.lounge}/emojis`, { name: 'bad name!', objectKey })).status,
    400,
  );
  const emoji = await client(svc, owner)('POST', `/servers/${ids.lounge}/emojis`, {
    name: 'party',
    objectKey,
    isAnimated: true,
  });
  assert.equal(emoji.status, 201);
  assert.deepEqual(
    (await client(svc, member)('GET', '/users/me/emojis')).body.map((e: { name: string }) => e.name),
    ['party'],
  );
  const msg = (await client(svc, member)('GET', `/channels/${ids.general}/messages?limit=1`)).body.messages[0];
  const reacted = await client(svc, member)('PUT', `/channels/${ids.general}/messages/${msg.id}/reactions/me`, {
    customEmojiId: emoji.body.id,
  });
  const r = reacted.body.reactions.find((x: { kind: string }) => x.kind === 'custom');
  assert.deepEqual([r.key, r.customEmoji.id, r.count, r.reactedByCurrentUser], [emoji.body.id, emoji.body.id, 1, true]);
  // A server the emoji does not belong to refuses it without UseExternalEmoji; john is a member of Kod Kulübü.
  const kulup = [...svc.context.world.servers.values()].find((s) => s.name === 'Kod Kulübü')!;
  const everyone = [...svc.context.world.roles.values()].find((x) => x.serverId === kulup.id && x.isSystemDefault)!;
  everyone.permissions = everyone.permissions.filter((p) => p !== 'UseExternalEmoji');
  const kChannel = [...svc.context.world.channels.values()].find(
    (c) => c.serverId === kulup.id && c.name === 'sohbet',
  )!;
  const kMsg = (await client(svc, member)('GET', `/channels/${kChannel.id}/messages?limit=1`)).body.messages[0];
  assert.equal(
    (
      await client(svc, member)('PUT', `/channels/${kChannel.id}/messages/${kMsg.id}/reactions/me`, {
        customEmojiId: emoji.body.id,
      })
    ).status,
    404,
  );
  assert.equal((await client(svc, owner)('DELETE', `/servers/${ids.lounge}/emojis/${emoji.body.id}`)).status, 204);
});

test('stickers can be sent; slowmode and the send rate answer 429 with retryAfterSeconds', async () => {
  const objectKey = await uploadAs(owner, `/servers/${ids.lounge}/stickers/upload-session`, 'hi.png', 'image/png');
  const sticker = await client(svc, owner)('POST', `/servers/${ids.lounge}/stickers`, { objectKey, name: 'hi' });
  const sent = await client(svc, member)('POST', `/channels/${ids.general}/messages`, {
    content: '',
    attachments: [],
    stickerId: sticker.body.id,
  });
  assert.equal(sent.status, 201);
  assert.equal(sent.body.sticker.name, 'hi');
  assert.equal(
    (await client(svc, member)('POST', `/channels/${ids.general}/messages`, { content: '', stickerId: 'nope' })).status,
    404,
  );

  await client(svc, owner)('PATCH', `/servers/${ids.lounge}/channels/${ids.random}`, { slowmodeSeconds: 30 });
  assert.equal((await client(svc, member)('POST', `/channels/${ids.random}/messages`, { content: 'one' })).status, 201);
  const slow = await client(svc, member)('POST', `/channels/${ids.random}/messages`, { content: 'two' });
  assert.equal(slow.status, 429);
  assert.equal(slow.body.code, 'messages.slowmode_rate_limited');
  assert.ok(slow.body.metadata.retryAfterSeconds > 25 && slow.body.metadata.retryAfterSeconds <= 30);
  assert.equal(
    (await client(svc, mod)('POST', `/channels/${ids.random}/messages`, { content: 'mods skip slowmode' })).status,
    201,
  );
  assert.equal(
    (await client(svc, owner)('PATCH', `/servers/${ids.lounge}/channels/${ids.lobbyVoice}`, { slowmodeSeconds: 5 }))
      .body.code,
    'messages.slowmode_invalid',
  );

  let status = 201;
  for (let i = 0; i < 40 && status === 201; i++)
    status = (await client(svc, owner)('POST', `/channels/${ids.general}/messages`, { content: `burst ${i}` })).status;
  assert.equal(status, 429);
});
