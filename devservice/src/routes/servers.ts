// Servers, categories, channels, members, roles, permission overrides, moderation, invites, voice state.
import type { FastifyInstance, FastifyRequest } from 'fastify';
import { randomBytes } from 'node:crypto';
import type { Context } from '../context.js';
import { badRequest, conflict, forbidden, notFound } from '../errors.js';
import {
  obj,
  str,
  nullableStr,
  bool,
  int,
  nullableInt,
  id,
  ids,
  enumOf,
  list,
  params,
  qInt,
  uploadBody,
} from '../schema.js';
import { serverRecord, categoryRecord, channelRecord, roleRecord, memberRecord } from '../views.js';
import { createUploadSession, finishedUpload, publicUrl } from '../storage.js';
import {
  PERMISSIONS,
  CHANNEL_TYPES,
  isTextLike,
  type Permission,
  type Override,
  type Channel,
  type Role,
  type Member,
  type Server,
  type ChannelType,
} from '../model.js';

const permissionList = { type: 'array', items: enumOf(PERMISSIONS), maxItems: PERMISSIONS.length };
const overrideBody = obj(
  {
    targetType: enumOf(['Everyone', 'Role', 'Member']),
    targetRoleId: { type: ['string', 'null'], maxLength: 100 },
    targetUserId: { type: ['string', 'null'], maxLength: 100 },
    allowPermissions: permissionList,
    denyPermissions: permissionList,
  },
  ['targetType'],
);

type P<T extends string> = { [K in T]: string };

export function registerServers(app: FastifyInstance, ctx: Context) {
  const w = ctx.world;
  const modLog: {
    serverId: string;
    id: string;
    action: string;
    actorId: string;
    targetUserId: string | null;
    reason: string | null;
    createdAt: string;
  }[] = [];

  const ctxServer = (req: FastifyRequest) =>
    w.serverForMember((req.params as { serverId: string }).serverId, req.userId);
  const log = (
    serverId: string,
    actorId: string,
    action: string,
    targetUserId: string | null,
    reason: string | null = null,
  ) =>
    modLog.push({
      serverId,
      id: w.newId(),
      action,
      actorId,
      targetUserId,
      reason,
      createdAt: new Date().toISOString(),
    });
  const serverChanged = (serverId: string) => ctx.toServerMembers(serverId, 'ServerUpdated', { serverId });
  const layoutChanged = (serverId: string) => ctx.toServerMembers(serverId, 'ChannelLayoutChanged', { serverId });
  const rolesChanged = (serverId: string) => ctx.toServerMembers(serverId, 'ServerRolesChanged', { serverId });
  const membersChanged = (serverId: string, extra: string[] = []) =>
    ctx.toServerMembers(serverId, 'ServerMembersChanged', { serverId }, extra);

  const nameOf = (raw: string, code: string, max = 100) => {
    const name = raw.trim();
    if (!name || name.length > max) throw badRequest(code, `The name must have 1 to ${max} characters.`);
    return name;
  };

  /** The target member, when the actor may act on it with the given permission under the role hierarchy. */
  const actOn = (server: Server, actorId: string, targetId: string, permission: Permission): Member => {
    const target = w.member(server.id, targetId);
    if (!target) throw notFound('moderation.member_not_found', 'This member does not exist.');
    if (targetId === actorId) throw forbidden('messages.operation_forbidden', 'You cannot do this to yourself.');
    if (server.ownerId === actorId) return target;
    w.requireServerPermission(server.id, actorId, permission);
    if (targetId === server.ownerId || w.rank(server.id, targetId) >= w.rank(server.id, actorId)) {
      throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
    }
    return target;
  };

  const removeMember = (server: Server, userId: string) => {
    w.members.get(server.id)?.delete(userId);
    for (const conn of ctx.hub.userConnections(userId)) {
      for (const g of [...conn.groups]) {
        if (
          g === `server:${server.id}` ||
          [...w.channels.values()].some((c) => c.serverId === server.id && g === `channel:${c.id}`)
        )
          ctx.hub.removeFromGroup(conn, g);
      }
    }
    for (const [key, set] of w.voice) {
      if (set.delete(userId) && key.startsWith('channel:')) {
        const channelId = key.slice(8);
        if (w.channels.get(channelId)?.serverId === server.id)
          ctx.toServer(server.id, 'VoiceStateChanged', { action: 'left', channelId, serverId: server.id, userId });
      }
    }
  };

  // ---- servers
  app.get('/api/servers', async (req) => w.serversOf(req.userId).map((s) => serverRecord(w, s, req.userId)));

  app.get('/api/servers/:serverId', { schema: { params: params('serverId') } }, async (req) =>
    serverRecord(w, ctxServer(req).server, req.userId),
  );

  app.post(
    '/api/servers',
    {
      config: { invalidCode: 'moderation.server_name_required' },
      schema: { body: obj({ name: str(0, 200) }, ['name']) },
    },
    async (req, reply) => {
      const name = nameOf((req.body as { name: string }).name, 'moderation.server_name_required');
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
      w.servers.set(serverId, {
        id: serverId,
        name,
        iconUrl: null,
        backgroundUrl: null,
        ownerId: req.userId,
        vanityCode: null,
        defaultRoleId: everyone.id,
        createdAt: now,
      });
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
      const textCat = { id: w.newId(), serverId, name: 'Text Channels', position: 0, overrides: [] };
      const voiceCat = { id: w.newId(), serverId, name: 'Voice Channels', position: 1, overrides: [] };
      w.categories.set(textCat.id, textCat);
      w.categories.set(voiceCat.id, voiceCat);
      const ch = (name: string, type: ChannelType, categoryId: string, position: number): Channel => ({
        id: w.newId(),
        serverId,
        name,
        type,
        topic: null,
        categoryId,
        position,
        slowmodeSeconds: 0,
        overrides: [],
        createdAt: now,
      });
      for (const c of [ch('general', 'text', textCat.id, 0), ch('General', 'voice', voiceCat.id, 1)])
        w.channels.set(c.id, c);
      return reply.code(201).send(serverRecord(w, w.server(serverId), req.userId));
    },
  );

  app.patch(
    '/api/servers/:serverId',
    {
      config: { invalidCode: 'moderation.server_name_required' },
      schema: { params: params('serverId'), body: obj({ name: str(0, 200) }, ['name']) },
    },
    async (req) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
      server.name = nameOf((req.body as { name: string }).name, 'moderation.server_name_required');
      serverChanged(server.id);
      return serverRecord(w, server, req.userId);
    },
  );

  app.put(
    '/api/servers/:serverId/vanity',
    {
      schema: {
        params: params('serverId'),
        body: obj({ code: { type: ['string', 'null'], maxLength: 200 } }, ['code']),
      },
    },
    async (req) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
      const code = (req.body as { code: string | null }).code?.trim().toLowerCase() ?? null;
      if (code !== null) {
        if (code.length < 3 || code.length > 32)
          throw badRequest('server.vanity_invalid_length', 'Vanity code must be 3-32 characters.');
        if (!/^[a-z0-9-]+$/.test(code))
          throw badRequest('server.vanity_invalid_format', 'Vanity code may use letters, digits and dashes.');
        if (['admin', 'api', 'corvane', 'invite', 'support'].includes(code))
          throw badRequest('server.vanity_reserved', 'This vanity code is reserved.');
        if ([...w.servers.values()].some((s) => s.id !== server.id && s.vanityCode === code))
          throw conflict('server.vanity_taken', 'This vanity code is taken.');
      }
      server.vanityCode = code;
      serverChanged(server.id);
      return serverRecord(w, server, req.userId);
    },
  );

  for (const kind of ['icon', 'background'] as const) {
    app.post(
      `/api/servers/:serverId/${kind}/upload-session`,
      { schema: { params: params('serverId'), body: uploadBody } },
      async (req) => {
        const { server } = ctxServer(req);
        w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
        return createUploadSession(ctx, req.userId, req.body as never, {
          purpose: `server-${kind}s`,
          scopeId: server.id,
          maxSize: 10 * 1024 * 1024,
          types: ['image/'],
          invalidCode: 'moderation.server_media_invalid',
        });
      },
    );
    app.post(
      `/api/servers/:serverId/${kind}/complete`,
      { schema: { params: params('serverId'), body: obj({ objectKey: str(1, 500) }, ['objectKey']) } },
      async (req) => {
        const { server } = ctxServer(req);
        w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
        const upload = finishedUpload(
          ctx,
          req.userId,
          (req.body as { objectKey: string }).objectKey,
          `server-${kind}s`,
          server.id,
          'moderation.server_media_invalid',
        );
        if (kind === 'icon') server.iconUrl = publicUrl(ctx, upload.objectKey);
        else server.backgroundUrl = publicUrl(ctx, upload.objectKey);
        serverChanged(server.id);
        return serverRecord(w, server, req.userId);
      },
    );
    app.delete(`/api/servers/:serverId/${kind}`, { schema: { params: params('serverId') } }, async (req) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'ManageServerSettings');
      if (kind === 'icon') server.iconUrl = null;
      else server.backgroundUrl = null;
      serverChanged(server.id);
      return serverRecord(w, server, req.userId);
    });
  }

  app.delete('/api/servers/:serverId', { schema: { params: params('serverId') } }, async (req, reply) => {
    const { server } = ctxServer(req);
    if (server.ownerId !== req.userId)
      throw forbidden('messages.operation_forbidden', 'Only the owner can delete the server.');
    const memberIds = [...w.members.get(server.id)!.keys()];
    for (const c of [...w.channels.values()].filter((x) => x.serverId === server.id)) {
      for (const m of w.messages.get(c.id) ?? []) w.messageIndex.delete(m.id);
      w.messages.delete(c.id);
      w.channels.delete(c.id);
    }
    for (const c of w.serverCategories(server.id)) w.categories.delete(c.id);
    for (const r of w.serverRoles(server.id)) w.roles.delete(r.id);
    for (const i of [...w.invites.values()]) if (i.serverId === server.id) w.invites.delete(i.id);
    w.members.delete(server.id);
    w.servers.delete(server.id);
    ctx.toUsers(memberIds, 'ServerRemoved', { serverId: server.id });
    return reply.code(204).send();
  });

  app.delete('/api/servers/:serverId/membership', { schema: { params: params('serverId') } }, async (req, reply) => {
    const { server } = ctxServer(req);
    if (server.ownerId === req.userId)
      throw badRequest('moderation.owner_cannot_leave', 'The owner cannot leave the server.');
    removeMember(server, req.userId);
    membersChanged(server.id);
    ctx.toUser(req.userId, 'ServerRemoved', { serverId: server.id });
    return reply.code(204).send();
  });

  app.put(
    '/api/servers/:serverId/membership/mentions',
    { schema: { params: params('serverId'), body: obj({ mentionsEnabled: bool }, ['mentionsEnabled']) } },
    async (req) => {
      const { member } = ctxServer(req);
      member.mentionsEnabled = (req.body as { mentionsEnabled: boolean }).mentionsEnabled;
      return memberRecord(w, member, ctx);
    },
  );

  // ---- nicknames
  app.put(
    '/api/servers/:serverId/members/me/nickname',
    {
      schema: {
        params: params('serverId'),
        body: obj({ nickname: { type: ['string', 'null'], maxLength: 200 } }, ['nickname']),
      },
    },
    async (req) => {
      const { server, member } = ctxServer(req);
      const nick = (req.body as { nickname: string | null }).nickname?.trim() || null;
      if (nick && nick.length > 32) throw badRequest('common.request_invalid', 'A nickname has at most 32 characters.');
      member.nickname = nick;
      membersChanged(server.id);
      return memberRecord(w, member, ctx);
    },
  );

  app.put(
    '/api/servers/:serverId/members/:userId/nickname',
    {
      schema: {
        params: params('serverId', 'userId'),
        body: obj({ nickname: { type: ['string', 'null'], maxLength: 200 } }, ['nickname']),
      },
    },
    async (req) => {
      const { server } = ctxServer(req);
      const { userId } = req.params as P<'userId'>;
      const target =
        userId === req.userId ? w.member(server.id, userId)! : actOn(server, req.userId, userId, 'ManageNicknames');
      const nick = (req.body as { nickname: string | null }).nickname?.trim() || null;
      if (nick && nick.length > 32) throw badRequest('common.request_invalid', 'A nickname has at most 32 characters.');
      target.nickname = nick;
      membersChanged(server.id);
      return memberRecord(w, target, ctx);
    },
  );

  // ---- the nine requests that load a server
  app.get('/api/servers/:serverId/channels', { schema: { params: params('serverId') } }, async (req) => {
    const { server } = ctxServer(req);
    return w
      .serverChannels(server.id)
      .filter((c) => w.canView(c, req.userId))
      .map((c) => channelRecord(w, c, req.userId));
  });
  app.get('/api/servers/:serverId/channels/categories', { schema: { params: params('serverId') } }, async (req) =>
    w.serverCategories(ctxServer(req).server.id).map(categoryRecord),
  );
  app.get('/api/servers/:serverId/members', { schema: { params: params('serverId') } }, async (req) =>
    [...w.members.get(ctxServer(req).server.id)!.values()].map((m) => memberRecord(w, m, ctx)),
  );
  app.get(
    '/api/servers/:serverId/members/directory',
    {
      config: { invalidCode: 'moderation.member_list_cursor_invalid' },
      schema: { params: params('serverId'), querystring: obj({ limit: qInt, cursor: str(1, 200) }) },
    },
    async (req) => {
      const { server } = ctxServer(req);
      const q = req.query as { limit?: string; cursor?: string };
      const limit = Math.min(Math.max(Number(q.limit ?? 120), 1), 200);
      const all = [...w.members.get(server.id)!.values()].sort(
        (a, b) => a.joinedAt.localeCompare(b.joinedAt) || a.userId.localeCompare(b.userId),
      );
      let start = 0;
      if (q.cursor) {
        const n = Number(Buffer.from(q.cursor, 'base64url').toString('utf8'));
        if (!Number.isInteger(n) || n < 0 || n > all.length)
          throw badRequest('moderation.member_list_cursor_invalid', 'The cursor is not valid.');
        start = n;
      }
      const page = all.slice(start, start + limit);
      const next = start + limit < all.length ? Buffer.from(String(start + limit)).toString('base64url') : null;
      return { members: page.map((m) => memberRecord(w, m, ctx)), nextCursor: next };
    },
  );
  app.get('/api/servers/:serverId/read-states', { schema: { params: params('serverId') } }, async (req) => {
    const { server } = ctxServer(req);
    return w
      .serverChannels(server.id)
      .filter((c) => isTextLike(c.type) && w.canView(c, req.userId))
      .map((c) => readSnapshot(ctx, req.userId, c.id));
  });
  app.get('/api/servers/:serverId/roles', { schema: { params: params('serverId') } }, async (req) =>
    w.serverRoles(ctxServer(req).server.id).map(roleRecord),
  );
  app.get(
    '/api/servers/:serverId/commands',
    { schema: { params: params('serverId') } },
    async (req) => (ctxServer(req), []),
  );
  app.get('/api/servers/:serverId/voice-state', { schema: { params: params('serverId') } }, async (req) => {
    const { server } = ctxServer(req);
    return w
      .serverChannels(server.id)
      .filter((c) => (c.type === 'voice' || c.type === 'stage') && w.canView(c, req.userId))
      .map((c) => ({
        channelId: c.id,
        participants: [...(w.voice.get(`channel:${c.id}`) ?? [])]
          .map((uid) => w.users.get(uid))
          .filter(Boolean)
          .map((u) => ({ userId: u!.id, displayName: u!.displayName, avatarUrl: u!.avatarUrl })),
      }));
  });

  // ---- channels and categories
  const channelBody = {
    name: str(0, 200),
    topic: nullableStr(1024),
    type: enumOf(CHANNEL_TYPES),
    categoryId: { type: ['string', 'null'], maxLength: 100 },
    slowmodeSeconds: int(0, 21600),
  };
  const channelName = (raw: string, type: ChannelType) => {
    const name = nameOf(raw, 'common.request_invalid');
    return isTextLike(type) || type === 'forum' ? name.toLowerCase().replace(/\s+/g, '-') : name;
  };
  const serverChannel = (serverId: string, channelId: string, userId: string) => {
    const c = w.channels.get(channelId);
    if (!c || c.serverId !== serverId || c.parentChannelId || !w.canView(c, userId))
      throw notFound('voice.channel_not_found', 'This channel does not exist.');
    return c;
  };
  const serverCategory = (serverId: string, categoryId: string) => {
    const c = w.categories.get(categoryId);
    if (!c || c.serverId !== serverId) throw notFound('common.not_found', 'This category does not exist.');
    return c;
  };

  app.post(
    '/api/servers/:serverId/channels',
    { schema: { params: params('serverId'), body: obj(channelBody, ['name', 'type']) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'CreateChannels');
      const b = req.body as { name: string; topic?: string | null; type: ChannelType; categoryId?: string | null };
      const categoryId = b.categoryId ? serverCategory(server.id, b.categoryId).id : null;
      const position = Math.max(-1, ...w.serverChannels(server.id).map((c) => c.position)) + 1;
      const c: Channel = {
        id: w.newId(),
        serverId: server.id,
        name: channelName(b.name, b.type),
        type: b.type,
        topic: b.topic?.trim() || null,
        categoryId,
        position,
        slowmodeSeconds: 0,
        overrides: [],
        createdAt: new Date().toISOString(),
      };
      w.channels.set(c.id, c);
      layoutChanged(server.id);
      return reply.code(201).send(channelRecord(w, c, req.userId));
    },
  );

  app.patch(
    '/api/servers/:serverId/channels/:channelId',
    {
      config: { invalidCode: 'messages.slowmode_invalid' },
      schema: { params: params('serverId', 'channelId'), body: obj(channelBody) },
    },
    async (req) => {
      const { server } = ctxServer(req);
      const c = serverChannel(server.id, (req.params as P<'channelId'>).channelId, req.userId);
      w.requireChannelPermission(c, req.userId, 'EditChannels');
      const b = req.body as {
        name?: string;
        topic?: string | null;
        slowmodeSeconds?: number;
        categoryId?: string | null;
      };
      if (b.name !== undefined) c.name = channelName(b.name, c.type);
      if (b.topic !== undefined) c.topic = b.topic?.trim() || null;
      if (b.slowmodeSeconds !== undefined) {
        if (!isTextLike(c.type))
          throw badRequest('messages.slowmode_invalid', 'Slowmode applies to text channels only.');
        c.slowmodeSeconds = b.slowmodeSeconds;
      }
      if (b.categoryId !== undefined) c.categoryId = b.categoryId ? serverCategory(server.id, b.categoryId).id : null;
      layoutChanged(server.id);
      return channelRecord(w, c, req.userId);
    },
  );

  app.delete(
    '/api/servers/:serverId/channels/:channelId',
    { schema: { params: params('serverId', 'channelId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const c = serverChannel(server.id, (req.params as P<'channelId'>).channelId, req.userId);
      w.requireChannelPermission(c, req.userId, 'DeleteChannels');
      for (const x of [c, ...w.threadsOf(c.id)]) {
        for (const m of w.messages.get(x.id) ?? []) w.messageIndex.delete(m.id);
        w.messages.delete(x.id);
        w.channels.delete(x.id);
      }
      w.voice.delete(`channel:${c.id}`);
      layoutChanged(server.id);
      return reply.code(204).send();
    },
  );

  app.post(
    '/api/servers/:serverId/channels/categories',
    { schema: { params: params('serverId'), body: obj({ name: str(0, 200) }, ['name']) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'CreateChannels');
      const position = Math.max(-1, ...w.serverCategories(server.id).map((c) => c.position)) + 1;
      const c = {
        id: w.newId(),
        serverId: server.id,
        name: nameOf((req.body as { name: string }).name, 'common.request_invalid'),
        position,
        overrides: [],
      };
      w.categories.set(c.id, c);
      layoutChanged(server.id);
      return reply.code(201).send(categoryRecord(c));
    },
  );

  app.patch(
    '/api/servers/:serverId/channels/categories/:categoryId',
    { schema: { params: params('serverId', 'categoryId'), body: obj({ name: str(0, 200) }, ['name']) } },
    async (req) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'EditChannels');
      const c = serverCategory(server.id, (req.params as P<'categoryId'>).categoryId);
      c.name = nameOf((req.body as { name: string }).name, 'common.request_invalid');
      layoutChanged(server.id);
      return categoryRecord(c);
    },
  );

  app.delete(
    '/api/servers/:serverId/channels/categories/:categoryId',
    { schema: { params: params('serverId', 'categoryId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'DeleteChannels');
      const c = serverCategory(server.id, (req.params as P<'categoryId'>).categoryId);
      // The category's channels stay, outside any category.
      for (const ch of w.serverChannels(server.id)) if (ch.categoryId === c.id) ch.categoryId = null;
      w.categories.delete(c.id);
      layoutChanged(server.id);
      return reply.code(204).send();
    },
  );

  app.put(
    '/api/servers/:serverId/channels/layout',
    {
      schema: {
        params: params('serverId'),
        body: obj(
          {
            categories: list(obj({ id, position: int(0, 10000) }, ['id', 'position']), 500),
            channels: list(
              obj({ id, categoryId: { type: ['string', 'null'], maxLength: 100 }, position: int(0, 10000) }, [
                'id',
                'position',
              ]),
              1000,
            ),
          },
          ['categories', 'channels'],
        ),
      },
    },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'ManageChannelOrder');
      const b = req.body as {
        categories: { id: string; position: number }[];
        channels: { id: string; categoryId?: string | null; position: number }[];
      };
      // Everything is checked before anything changes, so a bad entry leaves the layout as it was.
      const cats = b.categories.map((e) => ({ cat: serverCategory(server.id, e.id), position: e.position }));
      const chans = b.channels.map((e) => ({
        ch: serverChannel(server.id, e.id, req.userId),
        categoryId: e.categoryId ? serverCategory(server.id, e.categoryId).id : null,
        position: e.position,
      }));
      cats.forEach((e) => (e.cat.position = e.position));
      chans.forEach((e) => {
        e.ch.position = e.position;
        e.ch.categoryId = e.categoryId;
      });
      layoutChanged(server.id);
      return reply.code(204).send();
    },
  );

  // ---- roles
  const roleBody = {
    name: str(0, 200),
    colorHex: { type: ['string', 'null'], pattern: '^#[0-9A-Fa-f]{6}$' },
    permissions: permissionList,
    displaySeparately: bool,
    mentionable: bool,
  };
  const serverRole = (serverId: string, roleId: string) => {
    const r = w.roles.get(roleId);
    if (!r || r.serverId !== serverId) throw notFound('reaction_roles.role_invalid', 'This role does not exist.');
    return r;
  };
  const mayEditRole = (server: Server, userId: string, role: Role) => {
    if (server.ownerId === userId) return;
    w.requireServerPermission(server.id, userId, 'ManageRoles');
    const myRank = w.rank(server.id, userId);
    if (role.isSystemDefault ? myRank <= 0 : role.position >= myRank)
      throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
  };
  /** Nobody grants a permission they do not hold themselves. */
  const mayGrant = (server: Server, userId: string, perms: Permission[]) => {
    const mine = w.serverPermissions(server.id, userId);
    const missing = perms.filter((p) => !mine.has(p));
    if (missing.length)
      throw forbidden('messages.operation_forbidden', 'You cannot grant permissions you do not hold.', {
        permissions: missing,
      });
  };

  app.post(
    '/api/servers/:serverId/roles',
    { schema: { params: params('serverId'), body: obj(roleBody) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const myRank = w.rank(server.id, req.userId);
      if (server.ownerId !== req.userId) {
        w.requireServerPermission(server.id, req.userId, 'ManageRoles');
        if (myRank <= 0) throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
      }
      const b = req.body as {
        name?: string;
        colorHex?: string | null;
        permissions?: Permission[];
        displaySeparately?: boolean;
        mentionable?: boolean;
      };
      if (b.permissions) mayGrant(server, req.userId, b.permissions);
      const roles = w.serverRoles(server.id);
      // A new role goes directly above the default role; the others move up by one.
      for (const r of roles) if (!r.isSystemDefault) r.position++;
      const role: Role = {
        id: w.newId(),
        serverId: server.id,
        name: b.name?.trim() || 'new role',
        colorHex: b.colorHex?.toUpperCase() ?? null,
        permissions: [...new Set(b.permissions ?? [])],
        position: 1,
        displaySeparately: b.displaySeparately ?? false,
        mentionable: b.mentionable ?? false,
        isSystemDefault: false,
      };
      w.roles.set(role.id, role);
      rolesChanged(server.id);
      return reply.code(201).send(roleRecord(role));
    },
  );

  app.patch(
    '/api/servers/:serverId/roles/:roleId',
    { schema: { params: params('serverId', 'roleId'), body: obj(roleBody) } },
    async (req) => {
      const { server } = ctxServer(req);
      const role = serverRole(server.id, (req.params as P<'roleId'>).roleId);
      mayEditRole(server, req.userId, role);
      const b = req.body as {
        name?: string;
        colorHex?: string | null;
        permissions?: Permission[];
        displaySeparately?: boolean;
        mentionable?: boolean;
      };
      if (b.permissions)
        mayGrant(
          server,
          req.userId,
          b.permissions.filter((p) => !role.permissions.includes(p)),
        );
      if (b.name !== undefined && !role.isSystemDefault) role.name = nameOf(b.name, 'common.request_invalid');
      if (b.colorHex !== undefined) role.colorHex = b.colorHex?.toUpperCase() ?? null;
      if (b.permissions) role.permissions = [...new Set(b.permissions)];
      if (b.displaySeparately !== undefined) role.displaySeparately = b.displaySeparately;
      if (b.mentionable !== undefined) role.mentionable = b.mentionable;
      rolesChanged(server.id);
      return roleRecord(role);
    },
  );

  app.delete(
    '/api/servers/:serverId/roles/:roleId',
    { schema: { params: params('serverId', 'roleId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const role = serverRole(server.id, (req.params as P<'roleId'>).roleId);
      if (role.isSystemDefault) throw badRequest('reaction_roles.role_invalid', 'The default role cannot be deleted.');
      mayEditRole(server, req.userId, role);
      w.roles.delete(role.id);
      for (const m of w.members.get(server.id)!.values()) m.roleIds = m.roleIds.filter((r) => r !== role.id);
      for (const c of [...w.serverChannels(server.id), ...w.serverCategories(server.id)])
        c.overrides = c.overrides.filter((o) => o.targetRoleId !== role.id);
      rolesChanged(server.id);
      return reply.code(204).send();
    },
  );

  app.put(
    '/api/servers/:serverId/roles/order',
    { schema: { params: params('serverId'), body: obj({ roleIds: ids(250) }, ['roleIds']) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'ManageRoles');
      const roleIds = (req.body as { roleIds: string[] }).roleIds;
      const roles = w.serverRoles(server.id).filter((r) => !r.isSystemDefault);
      const given = roleIds.filter((rid) => rid !== server.defaultRoleId);
      if (
        new Set(given).size !== given.length ||
        given.length !== roles.length ||
        !given.every((rid) => roles.some((r) => r.id === rid))
      ) {
        throw badRequest('common.request_invalid', 'roleIds must list every role of the server once.');
      }
      // The list runs from the highest role to the lowest. Roles at or above the actor's rank must keep their place.
      const next = new Map(given.map((rid, i) => [rid, given.length - i]));
      if (server.ownerId !== req.userId) {
        const myRank = w.rank(server.id, req.userId);
        for (const r of roles)
          if (r.position >= myRank && next.get(r.id) !== r.position)
            throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
      }
      for (const r of roles) r.position = next.get(r.id)!;
      rolesChanged(server.id);
      return reply.code(204).send();
    },
  );

  app.put(
    '/api/servers/:serverId/members/:userId/roles',
    { schema: { params: params('serverId', 'userId'), body: obj({ roleIds: ids(250) }, ['roleIds']) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const { userId } = req.params as P<'userId'>;
      const target = w.member(server.id, userId);
      if (!target) throw notFound('moderation.member_not_found', 'This member does not exist.');
      const isOwner = server.ownerId === req.userId;
      if (!isOwner) {
        w.requireServerPermission(server.id, req.userId, 'ManageRoles');
        if (
          userId === server.ownerId ||
          (userId !== req.userId && w.rank(server.id, userId) >= w.rank(server.id, req.userId))
        ) {
          throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
        }
      }
      const wanted = [
        ...new Set((req.body as { roleIds: string[] }).roleIds.filter((r) => r !== server.defaultRoleId)),
      ];
      wanted.forEach((r) => serverRole(server.id, r));
      if (!isOwner) {
        // Only roles below the actor's own rank may be added or removed.
        const myRank = w.rank(server.id, req.userId);
        const changed = [
          ...wanted.filter((r) => !target.roleIds.includes(r)),
          ...target.roleIds.filter((r) => !wanted.includes(r)),
        ];
        if (changed.some((r) => (w.roles.get(r)?.position ?? 0) >= myRank))
          throw forbidden('messages.operation_forbidden', 'The role hierarchy does not allow this.');
      }
      target.roleIds = wanted;
      membersChanged(server.id);
      log(server.id, req.userId, 'member_roles_updated', userId);
      return reply.code(204).send();
    },
  );

  // ---- moderation
  app.put(
    '/api/servers/:serverId/members/:userId/mute',
    { schema: { params: params('serverId', 'userId'), body: obj({ isMuted: bool }, ['isMuted']) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const target = actOn(server, req.userId, (req.params as P<'userId'>).userId, 'MuteMembers');
      target.isMuted = (req.body as { isMuted: boolean }).isMuted;
      // The media server learns first, so a lifted mute lets the microphone in when the client reopens it.
      for (const c of w.serverChannels(server.id)) {
        if (w.voice.get(`channel:${c.id}`)?.has(target.userId))
          await ctx.applyServerMute(`channel:${c.id}`, target.userId, target.isMuted);
      }
      ctx.toUser(target.userId, 'ServerMuteStateChanged', { serverId: server.id, isMuted: target.isMuted });
      membersChanged(server.id);
      log(server.id, req.userId, target.isMuted ? 'member_muted' : 'member_unmuted', target.userId);
      return reply.code(204).send();
    },
  );

  app.put(
    '/api/servers/:serverId/members/:userId/timeout',
    {
      config: { invalidCode: 'moderation.timeout_duration_invalid' },
      schema: {
        params: params('serverId', 'userId'),
        body: obj({ durationMinutes: nullableInt(1, 40320), untilUtc: nullableStr(40), reason: nullableStr(500) }),
      },
    },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const target = actOn(server, req.userId, (req.params as P<'userId'>).userId, 'TimeoutMembers');
      const b = req.body as { durationMinutes?: number | null; untilUtc?: string | null; reason?: string | null };
      let until: number;
      if (b.untilUtc) until = Date.parse(b.untilUtc);
      else if (b.durationMinutes) until = Date.now() + b.durationMinutes * 60_000;
      else throw badRequest('moderation.timeout_duration_invalid', 'Give a duration or an end time.');
      if (Number.isNaN(until) || until <= Date.now() || until > Date.now() + 28 * 24 * 3_600_000)
        throw badRequest('moderation.timeout_duration_invalid', 'A timeout lasts at most 28 days.');
      target.timedOutUntil = new Date(until).toISOString();
      ctx.toServerMembers(server.id, 'ServerTimeoutStateChanged', {
        serverId: server.id,
        userId: target.userId,
        timedOutUntil: target.timedOutUntil,
      });
      log(server.id, req.userId, 'member_timed_out', target.userId, b.reason?.trim() || null);
      return reply.code(204).send();
    },
  );

  app.delete(
    '/api/servers/:serverId/members/:userId/timeout',
    { schema: { params: params('serverId', 'userId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const target = actOn(server, req.userId, (req.params as P<'userId'>).userId, 'TimeoutMembers');
      target.timedOutUntil = null;
      ctx.toServerMembers(server.id, 'ServerTimeoutStateChanged', {
        serverId: server.id,
        userId: target.userId,
        timedOutUntil: null,
      });
      log(server.id, req.userId, 'member_timeout_cleared', target.userId);
      return reply.code(204).send();
    },
  );

  app.put(
    '/api/servers/:serverId/members/:userId/ban',
    { schema: { params: params('serverId', 'userId'), body: obj({ reason: nullableStr(500), isActive: bool }) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const { userId } = req.params as P<'userId'>;
      if (w.member(server.id, userId)) actOn(server, req.userId, userId, 'BanMembers');
      else {
        w.requireServerPermission(server.id, req.userId, 'BanMembers');
        if (!w.users.has(userId)) throw notFound('moderation.member_not_found', 'This user does not exist.');
      }
      const reason = (req.body as { reason?: string | null }).reason?.trim() || null;
      const existing = [...w.bans.values()].find((b) => b.serverId === server.id && b.userId === userId && b.isActive);
      const banId = w.newId();
      if (!existing)
        w.bans.set(banId, {
          id: banId,
          serverId: server.id,
          userId,
          reason,
          isActive: true,
          createdAt: new Date().toISOString(),
          liftedAt: null,
        });
      const wasMember = !!w.member(server.id, userId);
      removeMember(server, userId);
      ctx.toServerMembers(server.id, 'ServerBanStateChanged', { serverId: server.id, userId, isActive: true }, [
        userId,
      ]);
      if (wasMember) membersChanged(server.id);
      log(server.id, req.userId, 'member_banned', userId, reason);
      return reply.code(204).send();
    },
  );

  app.delete(
    '/api/servers/:serverId/members/:userId/ban',
    { schema: { params: params('serverId', 'userId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'BanMembers');
      const { userId } = req.params as P<'userId'>;
      const ban = [...w.bans.values()].find((b) => b.serverId === server.id && b.userId === userId && b.isActive);
      if (!ban) throw notFound('moderation.member_not_found', 'This user is not banned.');
      ban.isActive = false;
      ban.liftedAt = new Date().toISOString();
      ctx.toServerMembers(server.id, 'ServerBanStateChanged', { serverId: server.id, userId, isActive: false }, [
        userId,
      ]);
      log(server.id, req.userId, 'member_unbanned', userId);
      return reply.code(204).send();
    },
  );

  app.get('/api/servers/:serverId/bans', { schema: { params: params('serverId') } }, async (req) => {
    const { server } = ctxServer(req);
    w.requireServerPermission(server.id, req.userId, 'BanMembers');
    return [...w.bans.values()]
      .filter((b) => b.serverId === server.id)
      .map((b) => {
        const u = w.users.get(b.userId);
        return {
          id: b.id,
          userId: b.userId,
          username: u?.username ?? '',
          displayName: u?.displayName ?? '',
          avatarUrl: u?.avatarUrl ?? null,
          reason: b.reason,
          isActive: b.isActive,
          createdAt: b.createdAt,
          liftedAt: b.liftedAt,
        };
      });
  });

  app.get('/api/servers/:serverId/moderation/logs', { schema: { params: params('serverId') } }, async (req) => {
    const { server } = ctxServer(req);
    const perms = w.serverPermissions(server.id, req.userId);
    if (
      !['ManageRoles', 'KickMembers', 'MuteMembers', 'BanMembers', 'TimeoutMembers'].some((p) =>
        perms.has(p as Permission),
      )
    ) {
      throw forbidden('messages.operation_forbidden', 'This action needs a moderation permission.');
    }
    return modLog
      .filter((e) => e.serverId === server.id)
      .slice(-200)
      .reverse();
  });

  app.delete(
    '/api/servers/:serverId/members/:userId',
    { schema: { params: params('serverId', 'userId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const target = actOn(server, req.userId, (req.params as P<'userId'>).userId, 'KickMembers');
      removeMember(server, target.userId);
      ctx.toUser(target.userId, 'ServerRemoved', { serverId: server.id });
      membersChanged(server.id);
      log(server.id, req.userId, 'member_kicked', target.userId);
      return reply.code(204).send();
    },
  );

  app.put(
    '/api/servers/:serverId/members/:userId/voice-channel',
    { schema: { params: params('serverId', 'userId'), body: obj({ channelId: id }, ['channelId']) } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const { userId } = req.params as P<'userId'>;
      if (userId === req.userId) w.requireServerPermission(server.id, req.userId, 'MoveMembers');
      else actOn(server, req.userId, userId, 'MoveMembers');
      const to = w.channels.get((req.body as { channelId: string }).channelId);
      if (!to || to.serverId !== server.id)
        throw notFound('moderation.move_target_channel_not_found', 'The destination channel does not exist.');
      if (to.type !== 'voice' && to.type !== 'stage')
        throw badRequest('moderation.move_target_channel_invalid', 'The destination is not a voice channel.');
      const from = w.serverChannels(server.id).find((c) => w.voice.get(`channel:${c.id}`)?.has(userId));
      if (!from)
        throw badRequest('moderation.move_target_member_not_in_voice', 'The member is not in a voice channel.');
      ctx.toUser(userId, 'VoiceChannelMoveRequested', {
        serverId: server.id,
        fromChannelId: from.id,
        toChannelId: to.id,
      });
      return reply.code(204).send();
    },
  );

  // ---- permission overrides
  const normaliseOverrides = (server: Server, list: Omit<Override, 'id'>[]): Override[] => {
    const seen = new Set<string>();
    return list.map((o) => {
      const allow = [...new Set(o.allowPermissions ?? [])];
      const deny = [...new Set(o.denyPermissions ?? [])].filter((p) => !allow.includes(p));
      let key: string;
      if (o.targetType === 'Everyone') key = 'everyone';
      else if (o.targetType === 'Role') {
        if (!o.targetRoleId) throw badRequest('common.request_invalid', 'A role rule needs targetRoleId.');
        serverRole(server.id, o.targetRoleId);
        key = `role:${o.targetRoleId}`;
      } else {
        if (!o.targetUserId || !w.member(server.id, o.targetUserId))
          throw badRequest('common.request_invalid', 'A member rule needs the id of a member.');
        key = `member:${o.targetUserId}`;
      }
      if (seen.has(key)) throw badRequest('common.request_invalid', 'Each target may have one rule.');
      seen.add(key);
      return {
        id: w.newId(),
        targetType: o.targetType,
        targetRoleId: o.targetType === 'Role' ? o.targetRoleId : null,
        targetUserId: o.targetType === 'Member' ? o.targetUserId : null,
        allowPermissions: allow,
        denyPermissions: deny,
      };
    });
  };
  const overrideRecords = (list: Override[]) =>
    list.map((o) => ({ ...o, allowPermissions: [...o.allowPermissions], denyPermissions: [...o.denyPermissions] }));

  for (const kind of ['channels', 'categories'] as const) {
    const target = (serverId: string, idv: string, userId: string) =>
      kind === 'channels' ? serverChannel(serverId, idv, userId) : serverCategory(serverId, idv);
    app.get(
      `/api/servers/:serverId/${kind}/:targetId/permissions`,
      { schema: { params: params('serverId', 'targetId') } },
      async (req) => {
        const { server } = ctxServer(req);
        const t = target(server.id, (req.params as P<'targetId'>).targetId, req.userId);
        return overrideRecords(t.overrides);
      },
    );
    app.put(
      `/api/servers/:serverId/${kind}/:targetId/permissions`,
      {
        schema: {
          params: params('serverId', 'targetId'),
          body: obj({ overrides: list(overrideBody, 300) }, ['overrides']),
        },
      },
      async (req, reply) => {
        const { server } = ctxServer(req);
        const t = target(server.id, (req.params as P<'targetId'>).targetId, req.userId);
        const perms = w.serverPermissions(server.id, req.userId);
        if (!perms.has('EditChannels') && !perms.has('ManageRoles'))
          throw forbidden('messages.operation_forbidden', 'This action needs the EditChannels permission.');
        const next = normaliseOverrides(server, (req.body as { overrides: Omit<Override, 'id'>[] }).overrides);
        const before = new Set(t.overrides.flatMap((o) => [...o.allowPermissions, ...o.denyPermissions]));
        mayGrant(
          server,
          req.userId,
          [...new Set(next.flatMap((o) => [...o.allowPermissions, ...o.denyPermissions]))].filter(
            (p) => !before.has(p),
          ),
        );
        t.overrides = next;
        layoutChanged(server.id);
        return reply.code(204).send();
      },
    );
  }

  // ---- invites
  const inviteRecord = (i: typeof w.invites extends Map<string, infer V> ? V : never) => {
    const server = w.servers.get(i.serverId);
    const creator = w.users.get(i.creatorId);
    return {
      id: i.id,
      code: i.code,
      serverId: i.serverId,
      serverName: server?.name ?? null,
      serverIconUrl: server?.iconUrl ?? null,
      memberCount: w.members.get(i.serverId)?.size ?? 0,
      createdAt: i.createdAt,
      expiresAt: i.expiresAt,
      maxUses: i.maxUses,
      uses: i.uses,
      isUnlimited: i.expiresAt === null,
      creator: creator ? { userId: creator.id, displayName: creator.displayName, avatarUrl: creator.avatarUrl } : null,
      url: `${ctx.baseUrl}/en/invite/${i.code}`,
    };
  };

  const createInvite = (
    server: Server,
    userId: string,
    expiresInHours: number | null,
    isUnlimited: boolean,
    maxUses: number | null,
  ) => {
    w.requireServerPermission(server.id, userId, 'CreateInvites');
    if (isUnlimited && !w.serverPermissions(server.id, userId).has('ManageInvites'))
      throw forbidden('messages.operation_forbidden', 'Permanent invites need the ManageInvites permission.');
    const hours = isUnlimited ? null : (expiresInHours ?? 24);
    const i = {
      id: w.newId(),
      code: randomBytes(6).toString('base64url').replace(/[-_]/g, 'x'),
      serverId: server.id,
      creatorId: userId,
      createdAt: new Date().toISOString(),
      expiresAt: hours === null ? null : new Date(Date.now() + hours * 3_600_000).toISOString(),
      maxUses,
      uses: 0,
    };
    w.invites.set(i.id, i);
    return i;
  };

  app.post(
    '/api/servers/:serverId/invites',
    {
      config: { invalidCode: 'invites.expiry_invalid' },
      schema: {
        params: params('serverId'),
        body: obj({ expiresInHours: nullableInt(1, 24 * 30), isUnlimited: bool, maxUses: nullableInt(1, 1000) }),
      },
    },
    async (req, reply) => {
      const { server } = ctxServer(req);
      const b = req.body as { expiresInHours?: number | null; isUnlimited?: boolean; maxUses?: number | null };
      return reply
        .code(201)
        .send(
          inviteRecord(
            createInvite(server, req.userId, b.expiresInHours ?? null, b.isUnlimited ?? false, b.maxUses ?? null),
          ),
        );
    },
  );

  app.get('/api/servers/:serverId/invites', { schema: { params: params('serverId') } }, async (req) => {
    const { server } = ctxServer(req);
    w.requireServerPermission(server.id, req.userId, 'ManageInvites');
    return [...w.invites.values()].filter((i) => i.serverId === server.id).map(inviteRecord);
  });

  app.delete(
    '/api/servers/:serverId/invites/:inviteId',
    { schema: { params: params('serverId', 'inviteId') } },
    async (req, reply) => {
      const { server } = ctxServer(req);
      w.requireServerPermission(server.id, req.userId, 'ManageInvites');
      const i = w.invites.get((req.params as P<'inviteId'>).inviteId);
      if (!i || i.serverId !== server.id) throw notFound('invites.not_found', 'This invite does not exist.');
      w.invites.delete(i.id);
      return reply.code(204).send();
    },
  );

  app.post(
    '/api/servers/:serverId/invites/direct-messages',
    { schema: { params: params('serverId'), body: obj({ targetUserId: id }, ['targetUserId']) } },
    async (req) => {
      const { server } = ctxServer(req);
      const targetId = (req.body as { targetUserId: string }).targetUserId;
      const target = w.users.get(targetId);
      if (!target) throw notFound('invites.target_user_not_found', 'This user does not exist.');
      if (targetId === req.userId) throw badRequest('invites.target_user_invalid', 'You cannot invite yourself.');
      if (w.member(server.id, targetId))
        throw conflict('invites.target_already_member', 'This user is already a member.');
      if (w.eitherBlocked(req.userId, targetId))
        throw forbidden('invites.direct_message_blocked', 'You cannot message this user.');
      if (!target.allowDirectMessagesFromNonFriends && !w.areFriends(req.userId, targetId))
        throw forbidden('invites.direct_message_disabled', 'This user accepts direct messages from friends only.');
      const invite = createInvite(server, req.userId, 24, false, null);
      let conv = w.directConversation(req.userId, targetId);
      const now = new Date().toISOString();
      if (!conv) {
        conv = {
          id: w.newId(),
          type: 'direct',
          name: '',
          memberIds: [req.userId, targetId],
          ownerId: req.userId,
          createdAt: now,
          updatedAt: now,
        };
        w.conversations.set(conv.id, conv);
      }
      const m = {
        id: w.newId(),
        roomId: conv.id,
        authorId: req.userId,
        content: `corvane-invite:${invite.code}`,
        createdAt: now,
        editedAt: null,
        replyToId: null,
        reactions: [],
        attachments: [],
        linkPreview: null,
        pinnedAt: null,
        revisions: [],
      };
      w.addMessage(m);
      conv.updatedAt = now;
      ctx.emitConversationMessage(conv, m);
      return { invite: inviteRecord(invite), conversationId: conv.id };
    },
  );

  const inviteByCode = (code: string) => {
    const i = [...w.invites.values()].find((x) => x.code === code);
    if (i) return { invite: i, server: w.servers.get(i.serverId)! };
    const server = [...w.servers.values()].find((s) => s.vanityCode === code.toLowerCase());
    if (server) return { invite: null, server };
    throw notFound('invites.not_found', 'This invite does not exist.');
  };

  app.get('/api/invites/:code', { schema: { params: params('code') } }, async (req) => {
    const { invite, server } = inviteByCode((req.params as P<'code'>).code);
    if (invite?.expiresAt && Date.parse(invite.expiresAt) < Date.now())
      throw notFound('invites.expired', 'This invite has expired.');
    return invite
      ? { ...inviteRecord(invite), isMember: !!w.member(server.id, req.userId) }
      : {
          code: server.vanityCode,
          serverId: server.id,
          serverName: server.name,
          serverIconUrl: server.iconUrl,
          memberCount: w.members.get(server.id)!.size,
          isMember: !!w.member(server.id, req.userId),
        };
  });

  app.post('/api/invites/:code/join', { schema: { params: params('code') } }, async (req) => {
    const { invite, server } = inviteByCode((req.params as P<'code'>).code);
    if (invite?.expiresAt && Date.parse(invite.expiresAt) < Date.now())
      throw badRequest('invites.expired', 'This invite has expired.');
    if (invite?.maxUses && invite.uses >= invite.maxUses)
      throw badRequest('invites.max_uses_exceeded', 'This invite has been used up.');
    if (w.member(server.id, req.userId))
      throw conflict('invites.already_member', 'You are already a member of this server.');
    if ([...w.bans.values()].some((b) => b.serverId === server.id && b.userId === req.userId && b.isActive))
      throw forbidden('invites.server_banned', 'You are banned from this server.');
    w.members.get(server.id)!.set(req.userId, {
      serverId: server.id,
      userId: req.userId,
      nickname: null,
      roleIds: [],
      isMuted: false,
      isTextMuted: false,
      timedOutUntil: null,
      mentionsEnabled: true,
      joinedAt: new Date().toISOString(),
    });
    if (invite) invite.uses++;
    membersChanged(server.id);
    return serverRecord(w, server, req.userId);
  });
}

/** Read-state snapshot of one channel for one user. */
export function readSnapshot(ctx: Context, userId: string, channelId: string) {
  const w = ctx.world;
  const marker = w.readMarker(userId, channelId);
  const list = w.messages.get(channelId) ?? [];
  const idx = marker.lastReadMessageId ? list.findIndex((m) => m.id === marker.lastReadMessageId) : -1;
  const after = list.slice(idx + 1).filter((m) => m.authorId !== userId);
  const member = (() => {
    const c = w.channels.get(channelId);
    return c ? w.member(c.serverId, userId) : undefined;
  })();
  // Messages from before the user joined never count as unread.
  const unread = member && !marker.lastReadMessageId ? after.filter((m) => m.createdAt > member.joinedAt) : after;
  return {
    channelId,
    unreadCount: unread.length,
    firstUnreadAt: unread[0]?.createdAt ?? null,
    firstUnreadMessageId: unread[0]?.id ?? null,
    lastReadAt: marker.lastReadAt,
    lastReadMessageId: marker.lastReadMessageId,
  };
}
