import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { start, call, login, client, demo, type Session } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
let owner: Session, member: Session, outsider: Session;
let ids: Awaited<ReturnType<typeof demo>>;
before(async () => (svc = await start()));
beforeEach(async () => {
  await call(svc.url, 'POST', '/__test/reset');
  [owner, member, outsider] = await Promise.all(['deniz', 'john', 'emma'].map((u) => login(svc, u)));
  ids = await demo(svc, owner);
});
after(async () => svc.close());

test('the directory lists approved servers, filters them, and its join code opens the server', async () => {
  const emma = client(svc, outsider);
  const all = await emma('GET', '/directory');
  assert.ok(all.body.categories.includes('yazilim'));
  const kulup = all.body.entries.find((e: { name: string }) => e.name === 'Kod Kulübü');
  assert.equal(kulup.isMember, false);
  assert.deepEqual(
    (await emma('GET', `/directory?category=oyun`)).body.entries.map((e: { name: string }) => e.name),
    ['Game Night'],
  );
  assert.deepEqual(
    (await emma('GET', `/directory?q=${encodeURIComponent('YARDIM')}`)).body.entries.map(
      (e: { name: string }) => e.name,
    ),
    ['Kod Kulübü'],
  );
  assert.equal((await emma('POST', `/invites/${kulup.joinInviteCode}/join`)).body.id, kulup.serverId);

  // Listing a server needs ManageServerSettings; the listing can be read back and withdrawn.
  assert.equal(
    (
      await client(svc, member)('POST', `/servers/${ids.lounge}/directory`, {
        category: 'topluluk',
        description: 'x',
        tags: [],
      })
    ).status,
    403,
  );
  assert.equal((await client(svc, owner)('GET', `/servers/${ids.lounge}/directory`)).status, 404);
  const listed = await client(svc, owner)('POST', `/servers/${ids.lounge}/directory`, {
    category: 'topluluk',
    description: ' Cozy lounge ',
    tags: [' Chat ', 'chat', 'Sohbet'],
  });
  assert.deepEqual(
    [listed.body.status, listed.body.description, listed.body.tags],
    ['Approved', 'Cozy lounge', ['chat', 'sohbet']],
  );
  assert.equal(
    (await client(svc, owner)('POST', `/servers/${ids.lounge}/directory`, { category: 'nope', description: 'x' }))
      .status,
    400,
  );
  assert.equal((await client(svc, owner)('DELETE', `/servers/${ids.lounge}/directory`)).status, 204);
});

test('onboarding grants the roles of the chosen options; templates create servers', async () => {
  const asOwner = client(svc, owner);
  const put = await asOwner('PUT', `/servers/${ids.lounge}/onboarding`, {
    isEnabled: true,
    welcomeMessage: 'Hoş geldin!',
    requireRulesAcceptance: true,
    questions: [
      {
        prompt: 'What brings you here?',
        isMultiSelect: false,
        options: [
          { label: 'Games', emoji: '🎮', roleIds: [ids.roles.Member] },
          { label: 'Code', roleIds: [] },
        ],
      },
    ],
  });
  assert.equal(put.status, 200);
  const asEmma = client(svc, outsider);
  const before = await asEmma('GET', `/servers/${ids.lounge}/onboarding`);
  assert.deepEqual([before.body.isEnabled, before.body.hasCompleted], [true, false]);
  const [games, code] = before.body.questions[0].options;
  assert.equal(
    (
      await asEmma('POST', `/servers/${ids.lounge}/onboarding/complete`, {
        acceptRules: false,
        selectedOptionIds: [games.id],
      })
    ).status,
    400,
  );
  assert.equal(
    (
      await asEmma('POST', `/servers/${ids.lounge}/onboarding/complete`, {
        acceptRules: true,
        selectedOptionIds: [games.id, code.id],
      })
    ).status,
    400,
    'single choice',
  );
  // Emma holds the Member role already in the seed; take it away first to see the grant.
  svc.context.world.member(ids.lounge, outsider.user.id)!.roleIds = [];
  assert.equal(
    (
      await asEmma('POST', `/servers/${ids.lounge}/onboarding/complete`, {
        acceptRules: true,
        selectedOptionIds: [games.id],
      })
    ).status,
    204,
  );
  assert.deepEqual(svc.context.world.member(ids.lounge, outsider.user.id)!.roleIds, [ids.roles.Member]);
  assert.equal((await asEmma('GET', `/servers/${ids.lounge}/onboarding`)).body.hasCompleted, true);
  assert.equal(
    (await client(svc, member)('PUT', `/servers/${ids.lounge}/onboarding`, { isEnabled: false })).status,
    403,
  );

  const templates = await asEmma('GET', '/templates');
  assert.ok(templates.body.some((t: { code: string }) => t.code === 'study'));
  const made = await asEmma('POST', '/templates/study/apply', { serverName: ' Ders Grubu ' });
  assert.equal(made.status, 201);
  assert.equal(made.body.name, 'Ders Grubu');
  const channels = (await asEmma('GET', `/servers/${made.body.id}/channels`)).body;
  assert.deepEqual(
    channels.map((c: { name: string }) => c.name),
    ['duyurular', 'sohbet', 'sorular', 'Çalışma'],
  );
  assert.equal((await asEmma('POST', '/templates/nope/apply', { serverName: 'x' })).status, 404);
  const own = await asOwner('POST', `/servers/${ids.lounge}/template`, { name: 'Lounge copy' });
  assert.equal((await asEmma('POST', `/templates/${own.body.code}/apply`, { serverName: 'Copy' })).status, 201);
});

test('reaction roles grant and take back a role as the reaction comes and goes', async () => {
  const msg = (await client(svc, owner)('GET', `/channels/${ids.general}/messages?limit=1`)).body.messages[0];
  const role = await client(svc, owner)('POST', `/servers/${ids.lounge}/roles`, { name: 'Gamer' });
  const cases: [unknown, string][] = [
    [
      { channelId: ids.random, messageId: msg.id, emojiKey: '🎮', roleId: role.body.id },
      'reaction_roles.message_invalid',
    ],
    [{ channelId: 'nope', messageId: msg.id, emojiKey: '🎮', roleId: role.body.id }, 'reaction_roles.channel_invalid'],
    [{ channelId: ids.general, messageId: msg.id, emojiKey: '🎮', roleId: 'nope' }, 'reaction_roles.role_invalid'],
    [
      { channelId: ids.general, messageId: msg.id, emojiKey: 'not an emoji at all', roleId: role.body.id },
      'reaction_roles.emoji_key_invalid',
    ],
  ];
  for (const [body, code] of cases)
    assert.equal((await client(svc, owner)('POST', `/servers/${ids.lounge}/reaction-roles`, body)).body.code, code);
  const binding = await client(svc, owner)('POST', `/servers/${ids.lounge}/reaction-roles`, {
    channelId: ids.general,
    messageId: msg.id,
    emojiKey: '🎮',
    roleId: role.body.id,
  });
  assert.equal(binding.status, 201);
  assert.equal(
    (
      await client(svc, owner)('POST', `/servers/${ids.lounge}/reaction-roles`, {
        channelId: ids.general,
        messageId: msg.id,
        emojiKey: '🎮',
        roleId: role.body.id,
      })
    ).body.code,
    'reaction_roles.binding_exists',
  );
  const roles = () => svc.context.world.member(ids.lounge, member.user.id)!.roleIds;
  await client(svc, member)('PUT', `/channels/${ids.general}/messages/${msg.id}/reactions/me`, { unicodeEmoji: '🎮' });
  assert.ok(roles().includes(role.body.id));
  await call(svc.url, 'DELETE', `/api/channels/${ids.general}/messages/${msg.id}/reactions/me`, {
    token: member.accessToken,
    body: { unicodeEmoji: '🎮' },
  });
  assert.ok(!roles().includes(role.body.id));
  assert.equal((await client(svc, member)('GET', `/servers/${ids.lounge}/reaction-roles`)).status, 403);
  assert.equal(
    (
      await client(svc, member)('POST', `/channels/${ids.general}/interactions/commands`, {
        commandId: 'x',
        rawInput: '/x',
      })
    ).body.code,
    'messages.command_target_not_found',
  );
});
