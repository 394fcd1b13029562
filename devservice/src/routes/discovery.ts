// Server onboarding, templates, the discovery directory, reaction roles and bot commands.
import type { FastifyInstance, FastifyRequest } from 'fastify';
import { randomBytes } from 'node:crypto';
import type { Context } from '../context.js';
import { badRequest, conflict, forbidden, notFound } from '../errors.js';
import { obj, str, nullableStr, bool, id, ids, list, params, enumOf } from '../schema.js';
import { serverRecord } from '../views.js';
import type { Channel, ChannelType, Role, Server } from '../model.js';

type P<T extends string> = { [K in T]: string };

export const DIRECTORY_CATEGORIES = ['oyun', 'yazilim', 'sanat', 'egitim', 'muzik', 'topluluk', 'diger'] as const;

interface OnboardingQuestion {
  id: string;
  prompt: string;
  isMultiSelect: boolean;
  options: { id: string; label: string; emoji: string | null; description: string | null; roleIds: string[] }[];
}
interface Onboarding {
  isEnabled: boolean;
  welcomeMessage: string | null;
  requireRulesAcceptance: boolean;
  questions: OnboardingQuestion[];
  completedBy: Map<string, { acceptedRules: boolean; optionIds: string[] }>;
}
interface Template {
  code: string;
  name: string;
  description: string;
  categories: { name: string; channels: [string, ChannelType][] }[];
  builtIn: boolean;
}

const BUILT_IN: Template[] = [
  {
    code: 'gaming',
    name: 'Gaming',
    description: 'Text and voice rooms for a gaming group.',
    builtIn: true,
    categories: [
      {
        name: 'Text',
        channels: [
          ['general', 'text'],
          ['clips', 'text'],
          ['lfg', 'text'],
        ],
      },
      {
        name: 'Voice',
        channels: [
          ['Lobby', 'voice'],
          ['Squad', 'voice'],
        ],
      },
    ],
  },
  {
    code: 'study',
    name: 'Çalışma grubu',
    description: 'Ders notları, sorular ve sessiz çalışma odası.',
    builtIn: true,
    categories: [
      {
        name: 'Genel',
        channels: [
          ['duyurular', 'announcement'],
          ['sohbet', 'text'],
          ['sorular', 'forum'],
        ],
      },
      { name: 'Ses', channels: [['Çalışma', 'voice']] },
    ],
  },
  {
    code: 'friends',
    name: 'Friends',
    description: 'A small place for friends.',
    builtIn: true,
    categories: [
      {
        name: 'Hangout',
        channels: [
          ['chat', 'text'],
          ['memes', 'text'],
          ['Couch', 'voice'],
        ],
      },
    ],
  },
];

export function registerDiscovery(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;
  const extra = () => {
    const x = w as unknown as { discovery?: { onboarding: Map<string, Onboarding>; templates: Map<string, Template> } };
    x.discovery ??= { onboarding: new Map(), templates: new Map() };
    return x.discovery;
  };
  const serverOf = (req: FastifyRequest) =>
    w.serverForMember((req.params as P<'serverId'>).serverId, req.userId).server;

  // ---- onboarding
  const onboardingOf = (serverId: string) => {
    let o = extra().onboarding.get(serverId);
    if (!o)
      extra().onboarding.set(
        serverId,
        (o = {
          isEnabled: false,
          welcomeMessage: null,
          requireRulesAcceptance: false,
          questions: [],
          completedBy: new Map(),
        }),
      );
    return o;
  };
  const onboardingRecord = (serverId: string, userId: string) => {
    const o = onboardingOf(serverId);
    const done = o.completedBy.get(userId);
    return {
      serverId,
      isEnabled: o.isEnabled,
      welcomeMessage: o.welcomeMessage,
      requireRulesAcceptance: o.requireRulesAcceptance,
      hasCompleted: !!done,
      hasAcceptedRules: done?.acceptedRules ?? false,
      selectedOptionIds: done?.optionIds ?? [],
      questions: o.questions,
    };
  };
  const questionSchema = obj(
    {
      id: id,
      prompt: str(1, 200),
      isMultiSelect: bool,
      options: list(
        obj({ id, label: str(1, 80), emoji: nullableStr(64), description: nullableStr(200), roleIds: ids(10) }, [
          'label',
        ]),
        20,
      ),
    },
    ['prompt', 'options'],
  );

  app.get('/api/servers/:serverId/onboarding', { schema: { params: params('serverId') } }, async (req) =>
    onboardingRecord(serverOf(req).id, req.userId),
  );

  app.put(
    '/api/servers/:serverId/onboarding',
    {
      schema: {
        params: params('serverId'),
        body: obj({
          isEnabled: bool,
          welcomeMessage: nullableStr(2000),
          requireRulesAcceptance: bool,
          questions: list(questionSchema, 10),
        }),
      },
    },
    async (req) => {
      const server = serverOf(req);
      w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
      const o = onboardingOf(server.id);
      const b = req.body as {
        isEnabled?: boolean;
        welcomeMessage?: string | null;
        requireRulesAcceptance?: boolean;
        questions?: {
          id?: string;
          prompt: string;
          isMultiSelect?: boolean;
          options: {
            id?: string;
            label: string;
            emoji?: string | null;
            description?: string | null;
            roleIds?: string[];
          }[];
        }[];
      };
      if (b.questions) {
        const mine = w.rank(server.id, req.userId);
        o.questions = b.questions.map((q) => ({
          id: q.id ?? w.newId(),
          prompt: q.prompt.trim(),
          isMultiSelect: q.isMultiSelect ?? false,
          options: q.options.map((op) => {
            const roleIds = [...new Set(op.roleIds ?? [])];
            for (const r of roleIds) {
              const role = w.roles.get(r);
              if (!role || role.serverId !== server.id || role.isSystemDefault)
                throw badRequest('reaction_roles.role_invalid', 'An onboarding option names an unknown role.');
              // Onboarding grants roles to whoever picks the option, so only roles below the editor's rank may be offered.
              if (server.ownerId !== req.userId && role.position >= mine)
                throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
            }
            return {
              id: op.id ?? w.newId(),
              label: op.label.trim(),
              emoji: op.emoji ?? null,
              description: op.description?.trim() || null,
              roleIds,
            };
          }),
        }));
      }
      if (b.isEnabled !== undefined) o.isEnabled = b.isEnabled;
      if (b.welcomeMessage !== undefined) o.welcomeMessage = b.welcomeMessage?.trim() || null;
      if (b.requireRulesAcceptance !== undefined) o.requireRulesAcceptance = b.requireRulesAcceptance;
      return onboardingRecord(server.id, req.userId);
    },
  );

  app.post(
    '/api/servers/:serverId/onboarding/complete',
    { schema: { params: params('serverId'), body: obj({ acceptRules: bool, selectedOptionIds: ids(100) }) } },
    async (req, reply) => {
      const server = serverOf(req);
      const o = onboardingOf(server.id);
      const b = req.body as { acceptRules?: boolean; selectedOptionIds?: string[] };
      if (o.requireRulesAcceptance && !b.acceptRules)
        throw badRequest('common.request_invalid', 'The server rules must be accepted.');
      const chosen = new Set(b.selectedOptionIds ?? []);
      const known = new Map(o.questions.flatMap((q) => q.options.map((op) => [op.id, { q, op }] as const)));
      for (const optionId of chosen)
        if (!known.has(optionId)) throw badRequest('common.request_invalid', 'Unknown onboarding option.');
      for (const q of o.questions)
        if (!q.isMultiSelect && q.options.filter((op) => chosen.has(op.id)).length > 1)
          throw badRequest('common.request_invalid', 'A single-choice question takes one option.');
      const member = w.member(server.id, req.userId)!;
      const grant = [...chosen].flatMap((optionId) => known.get(optionId)!.op.roleIds).filter((r) => w.roles.has(r));
      const before = member.roleIds.length;
      member.roleIds = [...new Set([...member.roleIds, ...grant])];
      o.completedBy.set(req.userId, { acceptedRules: !!b.acceptRules, optionIds: [...chosen] });
      if (member.roleIds.length !== before)
        ctx.toServerMembers(server.id, 'ServerMembersChanged', { serverId: server.id });
      return reply.code(204).send();
    },
  );

  // ---- templates
  const templateRecord = (t: Template) => ({
    code: t.code,
    name: t.name,
    description: t.description,
    isBuiltIn: t.builtIn,
    categories: t.categories.map((c) => ({
      name: c.name,
      channels: c.channels.map(([name, type]) => ({ name, type })),
    })),
  });
  const templateOf = (code: string) => {
    const t = BUILT_IN.find((x) => x.code === code) ?? extra().templates.get(code);
    if (!t) throw notFound('common.not_found', 'This template does not exist.');
    return t;
  };
  app.get('/api/templates', async () => BUILT_IN.map(templateRecord));
  app.get('/api/templates/:code', { schema: { params: params('code') } }, async (req) =>
    templateRecord(templateOf((req.params as P<'code'>).code)),
  );
  app.post(
    '/api/servers/:serverId/template',
    { schema: { params: params('serverId'), body: obj({ name: str(0, 100), description: nullableStr(300) }) } },
    async (req, reply) => {
      const server = serverOf(req);
      w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
      const b = req.body as { name?: string; description?: string | null };
      const cats = w.serverCategories(server.id).map((c) => ({
        name: c.name,
        channels: w
          .serverChannels(server.id)
          .filter((ch) => ch.categoryId === c.id)
          .map((ch) => [ch.name, ch.type] as [string, ChannelType]),
      }));
      const loose = w
        .serverChannels(server.id)
        .filter((ch) => !ch.categoryId)
        .map((ch) => [ch.name, ch.type] as [string, ChannelType]);
      if (loose.length) cats.unshift({ name: 'Channels', channels: loose });
      const t: Template = {
        code: randomBytes(6).toString('hex'),
        name: b.name?.trim() || server.name,
        description: b.description?.trim() || '',
        categories: cats,
        builtIn: false,
      };
      extra().templates.set(t.code, t);
      return reply.code(201).send(templateRecord(t));
    },
  );
  app.post(
    '/api/templates/:code/apply',
    {
      config: { invalidCode: 'moderation.server_name_required' },
      schema: { params: params('code'), body: obj({ serverName: str(0, 200) }, ['serverName']) },
    },
    async (req, reply) => {
      const t = templateOf((req.params as P<'code'>).code);
      const name = (req.body as { serverName: string }).serverName.trim();
      if (!name || name.length > 100)
        throw badRequest('moderation.server_name_required', 'The server needs a name of at most 100 characters.');
      const now = new Date().toISOString();
      const serverId = w.newId();
      const everyone: Role = {
        id: w.newId(),
        serverId,
        name: '@everyone',
        colorHex: null,
        permissions: [
          'ViewChannel',
          'SendMessages',
          'ReadMessageHistory',
          'AddReactions',
          'Connect',
          'Speak',
          'Stream',
          'CreateInvites',
        ],
        position: 0,
        displaySeparately: false,
        mentionable: false,
        isSystemDefault: true,
      };
      w.roles.set(everyone.id, everyone);
      const server: Server = {
        id: serverId,
        name,
        iconUrl: null,
        backgroundUrl: null,
        ownerId: req.userId,
        vanityCode: null,
        defaultRoleId: everyone.id,
        createdAt: now,
      };
      w.servers.set(serverId, server);
      w.members.set(
        serverId,
        new Map([
          [
            req.userId,
            {
              serverId,
              userId: req.userId,
              nickname: null,
              roleIds: [],
              isMuted: false,
              isTextMuted: false,
              timedOutUntil: null,
              mentionsEnabled: true,
              joinedAt: now,
            },
          ],
        ]),
      );
      let position = 0;
      t.categories.forEach((c, ci) => {
        const cat = { id: w.newId(), serverId, name: c.name, position: ci, overrides: [] };
        w.categories.set(cat.id, cat);
        for (const [chName, type] of c.channels) {
          const ch: Channel = {
            id: w.newId(),
            serverId,
            name: chName,
            type,
            topic: null,
            categoryId: cat.id,
            position: position++,
            slowmodeSeconds: 0,
            overrides: [],
            createdAt: now,
          };
          w.channels.set(ch.id, ch);
        }
      });
      return reply.code(201).send(serverRecord(w, server, req.userId));
    },
  );

  // ---- discovery directory
  const listingRecord = (l: NonNullable<ReturnType<typeof w.directory.get>>) => ({
    serverId: l.serverId,
    category: l.category,
    description: l.description,
    tags: [...l.tags],
    status: l.status,
    reviewNote: l.reviewNote,
    canResubmitAt: l.canResubmitAt,
    submittedAt: l.submittedAt,
  });

  app.get('/api/directory', { schema: { querystring: obj({ category: str(1, 40), q: str(0, 100) }) } }, async (req) => {
    const q = req.query as { category?: string; q?: string };
    const needle = q.q?.trim().toLocaleLowerCase('tr') ?? '';
    const entries = [...w.directory.values()]
      .filter((l) => l.status === 'Approved' && w.servers.has(l.serverId))
      .filter((l) => !q.category || l.category === q.category)
      .filter((l) => {
        const s = w.servers.get(l.serverId)!;
        return (
          !needle ||
          s.name.toLocaleLowerCase('tr').includes(needle) ||
          l.description.toLocaleLowerCase('tr').includes(needle) ||
          l.tags.some((t) => t.includes(needle))
        );
      })
      .map((l) => {
        const s = w.servers.get(l.serverId)!;
        return {
          serverId: s.id,
          name: s.name,
          iconUrl: s.iconUrl,
          description: l.description,
          category: l.category,
          tags: [...l.tags],
          memberCount: w.members.get(s.id)?.size ?? 0,
          isMember: !!w.member(s.id, req.userId),
          joinInviteCode: l.inviteCode,
        };
      });
    return { entries, categories: [...DIRECTORY_CATEGORIES] };
  });

  app.get('/api/servers/:serverId/directory', { schema: { params: params('serverId') } }, async (req) => {
    const server = serverOf(req);
    const l = w.directory.get(server.id);
    if (!l) throw notFound('common.not_found', 'This server is not listed.');
    return listingRecord(l);
  });

  app.post(
    '/api/servers/:serverId/directory',
    {
      schema: {
        params: params('serverId'),
        body: obj({ category: enumOf(DIRECTORY_CATEGORIES), description: str(0, 1000), tags: list(str(0, 40), 20) }, [
          'category',
          'description',
        ]),
      },
    },
    async (req) => {
      const server = serverOf(req);
      w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
      const b = req.body as { category: string; description: string; tags?: string[] };
      const description = b.description.trim();
      if (!description || description.length > 300)
        throw badRequest('common.request_invalid', 'The description has 1 to 300 characters.');
      const tags = [...new Set((b.tags ?? []).map((t) => t.trim().toLocaleLowerCase('tr')).filter(Boolean))];
      if (tags.length > 5) throw badRequest('common.request_invalid', 'A listing has at most 5 tags.');
      const existing = w.directory.get(server.id);
      if (existing?.canResubmitAt && Date.parse(existing.canResubmitAt) > Date.now())
        throw conflict('common.request_invalid', 'This server cannot apply again yet.');
      // The listing's join code is a permanent invite of the server; local listings are approved at once.
      let inviteCode = existing?.inviteCode;
      if (!inviteCode || ![...w.invites.values()].some((i) => i.code === inviteCode)) {
        inviteCode = randomBytes(6).toString('hex');
        const inv = {
          id: w.newId(),
          code: inviteCode,
          serverId: server.id,
          creatorId: server.ownerId,
          createdAt: new Date().toISOString(),
          expiresAt: null,
          maxUses: null,
          uses: 0,
        };
        w.invites.set(inv.id, inv);
      }
      const l = {
        serverId: server.id,
        category: b.category,
        description,
        tags,
        status: 'Approved' as const,
        reviewNote: null,
        canResubmitAt: null,
        submittedAt: new Date().toISOString(),
        inviteCode,
      };
      w.directory.set(server.id, l);
      return listingRecord(l);
    },
  );

  app.delete('/api/servers/:serverId/directory', { schema: { params: params('serverId') } }, async (req, reply) => {
    const server = serverOf(req);
    w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
    if (!w.directory.delete(server.id)) throw notFound('common.not_found', 'This server is not listed.');
    return reply.code(204).send();
  });

  // ---- reaction roles
  const bindingRecord = (b: NonNullable<ReturnType<typeof w.reactionRoles.get>>) => ({ ...b });
  app.get('/api/servers/:serverId/reaction-roles', { schema: { params: params('serverId') } }, async (req) => {
    const server = serverOf(req);
    w.requireServerPermission(server.id, req.userId, 'ManageRoles');
    return [...w.reactionRoles.values()].filter((b) => b.serverId === server.id).map(bindingRecord);
  });
  app.post(
    '/api/servers/:serverId/reaction-roles',
    {
      config: { invalidCode: 'reaction_roles.emoji_key_invalid' },
      schema: {
        params: params('serverId'),
        body: obj({ channelId: id, messageId: str(0, 100), emojiKey: str(1, 100), roleId: id }, [
          'channelId',
          'messageId',
          'emojiKey',
          'roleId',
        ]),
      },
    },
    async (req, reply) => {
      const server = serverOf(req);
      w.requireServerPermission(server.id, req.userId, 'ManageRoles');
      const b = req.body as { channelId: string; messageId: string; emojiKey: string; roleId: string };
      const channel = w.channels.get(b.channelId);
      if (!channel || channel.serverId !== server.id)
        throw badRequest('reaction_roles.channel_invalid', 'The channel is not in this server.');
      const messageId = b.messageId.trim();
      const message = w.messageIndex.get(messageId);
      if (!message || message.roomId !== channel.id)
        throw badRequest('reaction_roles.message_invalid', 'The message is not in that channel.');
      const emojiKey = b.emojiKey.trim();
      if (!emojiKey || /[\s<>]/.test(emojiKey) || (!w.emojis.has(emojiKey) && [...emojiKey].length > 16))
        throw badRequest('reaction_roles.emoji_key_invalid', 'The emoji is not valid.');
      const role = w.roles.get(b.roleId);
      if (!role || role.serverId !== server.id || role.isSystemDefault)
        throw badRequest('reaction_roles.role_invalid', 'The role is not valid.');
      if (server.ownerId !== req.userId && role.position >= w.rank(server.id, req.userId))
        throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
      if ([...w.reactionRoles.values()].some((x) => x.messageId === messageId && x.emojiKey === emojiKey))
        throw conflict('reaction_roles.binding_exists', 'This emoji already grants a role on that message.');
      const binding = {
        id: w.newId(),
        serverId: server.id,
        channelId: channel.id,
        messageId,
        emojiKey,
        roleId: role.id,
        createdAt: new Date().toISOString(),
      };
      w.reactionRoles.set(binding.id, binding);
      return reply.code(201).send(bindingRecord(binding));
    },
  );
  app.delete(
    '/api/servers/:serverId/reaction-roles/:bindingId',
    { schema: { params: params('serverId', 'bindingId') } },
    async (req, reply) => {
      const server = serverOf(req);
      w.requireServerPermission(server.id, req.userId, 'ManageRoles');
      const b = w.reactionRoles.get((req.params as P<'bindingId'>).bindingId);
      if (!b || b.serverId !== server.id) throw notFound('common.not_found', 'This binding does not exist.');
      w.reactionRoles.delete(b.id);
      return reply.code(204).send();
    },
  );

  // ---- bot commands: no bots run here, so no command exists to run
  app.post(
    '/api/channels/:channelId/interactions/commands',
    { schema: { params: params('channelId'), body: obj({ commandId: id, rawInput: str(0, 4000) }, ['commandId']) } },
    async (req) => {
      w.visibleChannel((req.params as P<'channelId'>).channelId, req.userId);
      throw notFound('messages.command_target_not_found', 'This command does not exist.');
    },
  );
}

/** Grants or takes back the roles bound to a reaction on a message. */
export function applyReactionRoles(
  ctx: Context,
  serverId: string,
  messageId: string,
  emojiKey: string,
  userId: string,
  added: boolean,
) {
  const w = ctx.world;
  const member = w.member(serverId, userId);
  if (!member) return;
  let changed = false;
  for (const b of w.reactionRoles.values()) {
    if (b.messageId !== messageId || b.emojiKey !== emojiKey || !w.roles.has(b.roleId)) continue;
    const has = member.roleIds.includes(b.roleId);
    if (added && !has) member.roleIds = [...member.roleIds, b.roleId];
    else if (!added && has) member.roleIds = member.roleIds.filter((r) => r !== b.roleId);
    else continue;
    changed = true;
  }
  if (changed) ctx.toServerMembers(serverId, 'ServerMembersChanged', { serverId });
}
