import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { start, call, login, client, demo, type Session } from './helpers.js';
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

const channel = (name: string) => ids.channels.find((c) => c.name === name)!.id;

test('stage: hands, speakers and topic, with moderation refused to plain members', async () => {
  const stage = channel('Town Hall');
  const asMember = client(svc, member);
  const initial = await asMember('GET', `/channels/${stage}/stage`);
  assert.deepEqual(
    initial.body.speakers.map((s: { userId: string }) => s.userId),
    [owner.user.id],
  );
  assert.equal(initial.body.canModerate, false);
  const raised = await asMember('POST', `/channels/${stage}/stage/raise-hand`);
  assert.equal(raised.body.hasRaisedHand, true);
  assert.equal((await asMember('POST', `/channels/${stage}/stage/speakers/${member.user.id}`)).status, 403);
  const promoted = await client(svc, mod)('POST', `/channels/${stage}/stage/speakers/${member.user.id}`);
  assert.equal(promoted.body.canModerate, true);
  assert.deepEqual(promoted.body.raisedHands, []);
  const grant = await asMember('POST', `/channels/${stage}/voice/join`);
  assert.equal(grant.body.canPublishMicrophone, true, 'a speaker may publish');
  await asMember('DELETE', `/channels/${stage}/stage/speakers/${member.user.id}`);
  const audience = (await asMember('POST', `/channels/${stage}/voice/join`)).body;
  assert.deepEqual(
    [audience.canPublishMicrophone, audience.canShareScreen],
    [false, false],
    'an audience member may publish nothing',
  );
  assert.equal((await client(svc, mod)('PATCH', `/channels/${stage}/stage`, { topic: '  Q&A  ' })).body.topic, 'Q&A');
  assert.equal(
    (await client(svc, mod)('PATCH', `/channels/${stage}/stage`, { topic: 'x'.repeat(200) })).body.topic.length,
    200,
    'a topic as long as the editor allows',
  );
  assert.equal((await asMember('GET', `/channels/${ids.general}/stage`)).body.code, 'voice.channel_type_invalid');
});

test('threads behave as channels of their parent; archived and locked threads refuse messages', async () => {
  const asMember = client(svc, member);
  const root = (await asMember('GET', `/channels/${ids.general}/messages?limit=1`)).body.messages[0];
  const thread = await asMember('POST', `/channels/${ids.general}/threads`, {
    name: ' Slides ',
    rootMessageId: root.id,
    autoArchiveMinutes: 1440,
  });
  assert.equal(thread.status, 201);
  assert.equal(thread.body.name, 'Slides');
  assert.ok(thread.body.effectivePermissions.includes('SendMessages'));
  const t = thread.body.id;
  assert.equal((await asMember('POST', `/channels/${t}/messages`, { content: 'in the thread' })).status, 201);
  assert.equal((await asMember('GET', `/channels/${ids.general}/threads`)).body.threads[0].messageCount, 1);
  assert.equal(
    (await asMember('GET', `/servers/${ids.lounge}/channels`)).body.some((c: { id: string }) => c.id === t),
    false,
    'threads are not channels of the list',
  );

  assert.equal((await asMember('PATCH', `/threads/${t}`, { isLocked: true })).status, 403);
  assert.equal((await client(svc, mod)('PATCH', `/threads/${t}`, { isLocked: true })).body.isLocked, true);
  assert.equal((await asMember('POST', `/channels/${t}/messages`, { content: 'locked?' })).status, 403);
  assert.equal(
    (await client(svc, mod)('POST', `/channels/${t}/messages`, { content: 'moderators still can' })).status,
    201,
  );
  await client(svc, mod)('PATCH', `/threads/${t}`, { isLocked: false });
  assert.equal((await asMember('POST', `/threads/${t}/archive`)).body.isArchived, true, 'the owner may archive');
  assert.equal(
    (await client(svc, mod)('POST', `/channels/${t}/messages`, { content: 'archived' })).status,
    403,
    'an archived thread takes no messages at all',
  );
  assert.equal((await asMember('GET', `/channels/${ids.general}/threads?archived=true`)).body.threads.length, 1);
  assert.equal((await asMember('DELETE', `/threads/${t}`)).status, 403);
  // A quiet thread archives itself after its auto-archive time; unarchiving opens it again.
  await asMember('POST', `/threads/${t}/unarchive`);
  svc.context.world.channels.get(t)!.thread!.lastActivityAt = new Date(Date.now() - 25 * 3_600_000).toISOString();
  assert.equal((await asMember('GET', `/threads/${t}`)).body.isArchived, true);
  assert.equal((await asMember('POST', `/channels/${t}/messages`, { content: 'too late' })).status, 403);
  assert.equal((await client(svc, mod)('DELETE', `/threads/${t}`)).status, 204);
  assert.equal((await asMember('GET', `/threads/${t}`)).status, 404);
});

test('forum posts, tags and settings', async () => {
  const forum = channel('ideas');
  const asOwner = client(svc, owner);
  const tag = await asOwner('POST', `/channels/${forum}/forum/tags`, { name: 'feature', emoji: '✨' });
  assert.equal(tag.status, 201);
  assert.equal((await client(svc, member)('POST', `/channels/${forum}/forum/tags`, { name: 'mine' })).status, 403);
  await asOwner('PATCH', `/channels/${forum}/forum/settings`, { requireTagOnPost: true, guidelines: 'Be specific.' });
  const untagged = await client(svc, member)('POST', `/channels/${forum}/forum/posts`, {
    name: 'Dark mode',
    content: 'Please',
    tagIds: [],
  });
  assert.equal(untagged.status, 400);
  const post = await client(svc, member)('POST', `/channels/${forum}/forum/posts`, {
    name: 'Dark mode',
    content: 'Please',
    tagIds: [tag.body.id],
  });
  assert.equal(post.status, 201);
  assert.equal(post.body.thread.parentChannelId, forum);
  const list = await client(svc, member)(
    'GET',
    `/channels/${forum}/forum/posts?archived=false&limit=25&tagId=${tag.body.id}`,
  );
  assert.equal(list.body.posts[0].content, 'Please');
  assert.equal(list.body.posts[0].excerpt, 'Please');
  assert.equal(list.body.posts[0].authorDisplayName, member.user.displayName);
  const long = await client(svc, member)('POST', `/channels/${forum}/forum/posts`, {
    name: 'Long',
    content: `${'word '.repeat(60)}\n\nend`,
    tagIds: [tag.body.id],
  });
  assert.equal(long.body.excerpt.length, 180);
  assert.ok(long.body.excerpt.endsWith('...') && !long.body.excerpt.includes('\n'));
  assert.equal(list.body.guidelines, 'Be specific.');
  assert.equal(list.body.requireTagOnPost, true);
  assert.equal(
    (await client(svc, member)('GET', `/channels/${ids.general}/forum/posts`)).body.code,
    'voice.channel_type_invalid',
  );
});

test('stickers and sounds go through uploads; the soundboard plays only for someone in the room', async () => {
  const asOwner = client(svc, owner);
  const upload = async (kind: string, fileName: string, contentType: string) => {
    const s = await asOwner('POST', `/servers/${ids.lounge}/${kind}/upload-session`, {
      fileName,
      contentType,
      size: 4,
    });
    const form = new FormData();
    for (const [k, v] of Object.entries(s.body.fields as Record<string, string>)) form.append(k, v);
    form.append('file', new Blob([Buffer.from('abcd')]), fileName);
    assert.equal((await fetch(s.body.uploadUrl, { method: 'POST', body: form })).status, 204);
    return s.body.objectKey as string;
  };
  assert.equal(
    (
      await asOwner('POST', `/servers/${ids.lounge}/stickers/upload-session`, {
        fileName: 'x.mp3',
        contentType: 'audio/mpeg',
        size: 4,
      })
    ).status,
    400,
    'stickers are images',
  );
  assert.equal(
    (
      await client(svc, member)('POST', `/servers/${ids.lounge}/sounds/upload-session`, {
        fileName: 'x.mp3',
        contentType: 'audio/mpeg',
        size: 4,
      })
    ).status,
    403,
  );
  const sticker = await asOwner('POST', `/servers/${ids.lounge}/stickers`, {
    objectKey: await upload('stickers', 'wave.png', 'image/png'),
    name: 'wave',
  });
  assert.equal(sticker.status, 201);
  const sound = await asOwner('POST', `/servers/${ids.lounge}/sounds`, {
    objectKey: await upload('sounds', 'horn.mp3', 'audio/mpeg'),
    name: 'horn',
    durationMs: 1200,
  });
  assert.equal(sound.body.durationMs, 1200);
  // A clip whose length the client could not read is stored without one.
  const unmeasured = await asOwner('POST', `/servers/${ids.lounge}/sounds`, {
    objectKey: await upload('sounds', 'odd.ogg', 'audio/ogg'),
    name: 'odd',
    durationMs: null,
  });
  assert.equal(unmeasured.status, 201);
  assert.equal(unmeasured.body.durationMs, null);
  await asOwner('DELETE', `/servers/${ids.lounge}/sounds/${unmeasured.body.id}`);
  const listed = (await client(svc, member)('GET', `/servers/${ids.lounge}/sounds`)).body as {
    name: string;
    url: string;
    durationMs: number | null;
  }[];
  assert.deepEqual(
    listed.map((s) => s.name),
    ['Chime', 'Fanfare', 'Boop', 'horn'],
  );
  // The seeded clips are WAV files the service serves, as long as they say.
  const chime = listed[0];
  const file = await fetch(chime.url);
  assert.equal(file.headers.get('content-type'), 'audio/wav');
  const bytes = Buffer.from(await file.arrayBuffer());
  assert.equal(bytes.subarray(0, 4).toString('ascii'), 'RIFF');
  assert.equal(Math.round(((bytes.length - 44) / 2 / 48000) * 1000), chime.durationMs);
  const voice = ids.lobbyVoice;
  assert.equal(
    (await client(svc, member)('POST', `/channels/${voice}/soundboard/play`, { soundId: sound.body.id })).status,
    400,
  );
  await client(svc, member)('POST', `/channels/${voice}/voice/join`);
  assert.equal(
    (await client(svc, member)('POST', `/channels/${voice}/soundboard/play`, { soundId: sound.body.id })).status,
    204,
  );
  assert.equal(
    (await asOwner('PATCH', `/servers/${ids.lounge}/stickers/${sticker.body.id}`, { name: 'hello' })).body.name,
    'hello',
  );
  assert.equal((await asOwner('DELETE', `/servers/${ids.lounge}/stickers/${sticker.body.id}`)).status, 204);
});

test('scheduled events and notification preferences', async () => {
  const asOwner = client(svc, owner);
  const asMember = client(svc, member);
  const startsAt = new Date(Date.now() + 86_400_000).toISOString();
  assert.equal(
    (
      await asMember('POST', `/servers/${ids.lounge}/events`, {
        name: 'Mine',
        startsAt,
        location: 'VoiceChannel',
        channelId: ids.lobbyVoice,
      })
    ).status,
    403,
  );
  const ev = await asOwner('POST', `/servers/${ids.lounge}/events`, {
    name: ' Film gecesi ',
    startsAt,
    location: 'VoiceChannel',
    channelId: ids.lobbyVoice,
  });
  assert.equal(ev.body.name, 'Film gecesi');
  assert.equal(
    (await asOwner('POST', `/servers/${ids.lounge}/events`, { name: 'x', startsAt: 'tomorrow' })).status,
    400,
  );
  await asMember('POST', `/servers/${ids.lounge}/events/${ev.body.id}/interest`);
  const listed = (await asMember('GET', `/servers/${ids.lounge}/events`)).body[0];
  assert.deepEqual([listed.isCurrentUserInterested, listed.interestedCount], [true, 1]);
  await asMember('DELETE', `/servers/${ids.lounge}/events/${ev.body.id}/interest`);
  assert.equal((await asMember('GET', `/servers/${ids.lounge}/events`)).body[0].interestedCount, 0);

  const prefs = await asMember('GET', `/servers/${ids.lounge}/notification-preferences`);
  assert.equal(prefs.body.server.level, 'Default');
  assert.equal(prefs.body.categories.length, 3);
  const put = await asMember('PUT', `/servers/${ids.lounge}/notification-preferences`, {
    level: 'MentionsOnly',
    suppressEveryone: true,
    suppressRoleMentions: false,
    mutedUntil: null,
  });
  assert.equal(put.body.level, 'MentionsOnly');
  assert.equal(
    (await asMember('PUT', `/servers/${ids.lounge}/notification-preferences`, { level: 'Loud' })).status,
    400,
  );
  const cat = prefs.body.categories[0].categoryId;
  assert.equal(
    (
      await asMember('PUT', `/servers/${ids.lounge}/categories/${cat}/notification-preferences`, {
        level: 'Nothing',
        mutedUntil: null,
      })
    ).body.level,
    'Nothing',
  );
  assert.equal(
    (await asOwner('GET', `/servers/${ids.lounge}/notification-preferences`)).body.server.level,
    'Default',
    'preferences are per user',
  );
});
