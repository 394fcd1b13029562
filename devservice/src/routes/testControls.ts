// Test controls (only with the test flag, only from loopback): request log, injected failures,
// token revocation and lifetime, hub events, a silent hub, storage failures, reset, counters, and
// bulk messages for the timeline figures (a long history, a flood of live messages).
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';
import { ApiError, badRequest, notFound } from '../errors.js';
import { obj, str, bool, int, nullableInt, id, enumOf, params } from '../schema.js';
import { isLoopback } from '../app.js';
import { DEMO_USERS } from '../seed.js';
import { isTextLike, type Message } from '../model.js';

export function registerTestControls(app: FastifyInstance, ctx: Context, reset: () => void) {
  const w = ctx.world;
  const cfg = { config: { public: true } };

  app.addHook('onRequest', async (req) => {
    if (req.url.startsWith('/__test/') && !isLoopback(req.ip))
      throw new ApiError(403, 'devservice.test_controls_forbidden', 'Test controls answer loopback only.');
  });

  app.get('/__test/requests', cfg, async () => ctx.requestLog);
  app.delete('/__test/requests', cfg, async (_req, reply) => {
    ctx.requestLog = [];
    return reply.code(204).send();
  });

  app.post(
    '/__test/failures',
    {
      ...cfg,
      schema: {
        body: obj(
          {
            method: str(1, 10),
            path: str(1, 500),
            status: nullableInt(100, 599),
            code: str(1, 100),
            message: str(0, 500),
            delayMs: int(0, 120_000),
            drop: bool,
            count: nullableInt(1, 10_000),
          },
          ['path'],
        ),
      },
    },
    async (req, reply) => {
      const b = req.body as {
        method?: string;
        path: string;
        status?: number | null;
        code?: string;
        message?: string;
        delayMs?: number;
        drop?: boolean;
        count?: number | null;
      };
      if ((b.status ?? null) === null && !b.drop && !b.delayMs)
        throw badRequest('common.request_invalid', 'A failure needs a status, a delay or drop.');
      const f = {
        id: w.newId(),
        method: (b.method ?? '*').toUpperCase(),
        path: b.path,
        status: b.status ?? null,
        code: b.code ?? null,
        message: b.message ?? null,
        delayMs: b.delayMs ?? 0,
        drop: b.drop ?? false,
        remaining: b.count ?? null,
      };
      ctx.failures.push(f);
      return reply.code(201).send(f);
    },
  );
  app.delete('/__test/failures', cfg, async (_req, reply) => {
    ctx.failures = [];
    return reply.code(204).send();
  });

  app.get('/__test/users', cfg, async () =>
    [...w.users.values()].map((u) => ({ id: u.id, username: u.username, displayName: u.displayName, email: u.email })),
  );
  app.get('/__test/servers', cfg, async () =>
    [...w.servers.values()].map((s) => ({
      id: s.id,
      name: s.name,
      ownerId: s.ownerId,
      channels: w.serverChannels(s.id).map((c) => ({ id: c.id, name: c.name, type: c.type })),
      roles: w.serverRoles(s.id).map((r) => ({ id: r.id, name: r.name })),
      memberIds: [...(w.members.get(s.id)?.keys() ?? [])],
    })),
  );
  app.get('/__test/conversations', cfg, async () =>
    [...w.conversations.values()].map((c) => ({ id: c.id, type: c.type, name: c.name, memberIds: [...c.memberIds] })),
  );
  app.get('/__test/demo', cfg, async () => ({
    usernames: DEMO_USERS.map((u) => u.username),
    password: ctx.opts.demoPassword,
  }));

  const userByParam = (userId: string) => {
    const u = w.users.get(userId) ?? w.findUserByIdentifier(userId);
    if (!u) throw notFound('devservice.user_not_found', 'No such user.');
    return u;
  };

  app.post(
    '/__test/users/:userId/revoke',
    { ...cfg, schema: { body: obj({ access: bool, refresh: bool, platform: bool }) } },
    async (req, reply) => {
      const u = userByParam((req.params as { userId: string }).userId);
      const b = req.body as { access?: boolean; refresh?: boolean; platform?: boolean };
      if (b.access ?? true) u.accessGeneration++;
      if (b.refresh) for (const s of w.sessions.values()) if (s.userId === u.id) s.revoked = true;
      if (b.platform !== undefined) u.platformBanned = b.platform;
      if (b.platform) {
        ctx.toUser(u.id, 'PlatformAccessRevoked', {});
        ctx.hub.closeConnections((c) => c.userId === u.id, 'Platform access revoked.', false);
      }
      return reply.code(204).send();
    },
  );

  app.post(
    '/__test/token-lifetime',
    { ...cfg, schema: { body: obj({ seconds: nullableInt(1, 86_400) }, ['seconds']) } },
    async (req, reply) => {
      ctx.nextTokenLifetime = (req.body as { seconds: number | null }).seconds;
      return reply.code(204).send();
    },
  );

  app.post(
    '/__test/hub/emit',
    {
      ...cfg,
      schema: { body: obj({ userId: id, group: str(1, 200), method: str(1, 100), payload: {} }, ['method']) },
    },
    async (req) => {
      const b = req.body as { userId?: string; group?: string; method: string; payload?: unknown };
      if (!b.userId === !b.group) throw badRequest('common.request_invalid', 'Give either userId or group.');
      const conns = b.userId ? ctx.hub.userConnections(userByParam(b.userId).id) : ctx.hub.groupMembers(b.group!);
      ctx.hub.deliver(conns, b.method, b.payload ?? {});
      return { delivered: new Set(conns.map((c) => c.id)).size };
    },
  );

  const textChannel = (channelId: string) => {
    const c = w.channels.get(channelId);
    if (!c || !isTextLike(c.type)) throw notFound('devservice.channel_not_found', 'No such text channel.');
    return c;
  };
  const bulkMessage = (roomId: string, authorId: string, content: string, createdAt: string): Message => ({
    id: w.newId(),
    roomId,
    authorId,
    content,
    createdAt,
    editedAt: null,
    replyToId: null,
    reactions: [],
    attachments: [],
    linkPreview: null,
    pinnedAt: null,
    revisions: [],
  });

  // `count` older messages in front of a channel's history, one a minute, by its members in turn.
  app.post(
    '/__test/channels/:channelId/history',
    { ...cfg, schema: { params: params('channelId'), body: obj({ count: int(1, 20_000) }, ['count']) } },
    async (req) => {
      const c = textChannel((req.params as { channelId: string }).channelId);
      const { count } = req.body as { count: number };
      const authors = [...(w.members.get(c.serverId)?.keys() ?? [])];
      if (authors.length === 0)
        throw badRequest('common.request_invalid', 'The channel has no members to write its history.');
      const list = w.roomMessages(c.id);
      const first = list.length > 0 ? Date.parse(list[0].createdAt) : Date.now();
      const added: Message[] = [];
      for (let i = 0; i < count; i++) {
        added.push(
          bulkMessage(
            c.id,
            authors[i % authors.length],
            `History ${i + 1} of ${count}`,
            new Date(first - (count - i) * 60_000).toISOString(),
          ),
        );
      }
      list.unshift(...added);
      for (const m of added) w.messageIndex.set(m.id, m);
      return { added: count, oldestId: added[0].id, newestId: added[added.length - 1].id };
    },
  );

  // `count` new messages by one member, stored and pushed to the channel's listeners as a post would be.
  app.post(
    '/__test/channels/:channelId/messages',
    {
      ...cfg,
      schema: {
        params: params('channelId'),
        body: obj({ authorId: id, count: int(1, 1000), content: str(1, 200) }, ['authorId', 'count', 'content']),
      },
    },
    async (req) => {
      const c = textChannel((req.params as { channelId: string }).channelId);
      const b = req.body as { authorId: string; count: number; content: string };
      const author = userByParam(b.authorId);
      const ids: string[] = [];
      for (let i = 0; i < b.count; i++) {
        const m = bulkMessage(
          c.id,
          author.id,
          b.count === 1 ? b.content : `${b.content} ${i + 1}`,
          new Date().toISOString(),
        );
        w.addMessage(m);
        ctx.emitChannelMessage('NewMessage', m);
        ids.push(m.id);
      }
      return { ids };
    },
  );

  app.post(
    '/__test/hub/silence',
    { ...cfg, schema: { body: obj({ silent: bool, userId: id }, ['silent']) } },
    async (req) => {
      const b = req.body as { silent: boolean; userId?: string };
      let n = 0;
      for (const c of ctx.hub.connections.values()) {
        if (b.userId && c.userId !== userByParam(b.userId).id) continue;
        c.silent = b.silent;
        n++;
      }
      return { connections: n };
    },
  );

  app.post(
    '/__test/hub/drop',
    { ...cfg, schema: { body: obj({ userId: id, mode: enumOf(['terminate', 'close', 'close-no-reconnect']) }) } },
    async (req) => {
      const b = req.body as { userId?: string; mode?: string };
      const uid = b.userId ? userByParam(b.userId).id : null;
      const filter = (c: { userId: string }) => !uid || c.userId === uid;
      const before = ctx.hub.connections.size;
      // The game hub's connections go the same way.
      for (const hub of [ctx.hub, ctx.game?.hub]) {
        if (!hub) continue;
        if (!b.mode || b.mode === 'terminate') hub.dropConnections(filter);
        else hub.closeConnections(filter, 'Closed by a test control.', b.mode === 'close');
      }
      return { connections: before };
    },
  );

  // ---- the game: the tick, a room's phase, events, food and bots, failing joins, the room and its input log
  const game = () => {
    if (!ctx.game) throw notFound('devservice.game_missing', 'The game is not running.');
    return ctx.game.controls;
  };
  const inRoom = <T>(run: () => T): T => {
    try {
      return run();
    } catch (e) {
      throw notFound('devservice.game_room_not_found', (e as Error).message);
    }
  };
  app.post(
    '/__test/game/tick',
    { ...cfg, schema: { body: obj({ paused: bool, step: int(1, 10_000) }) } },
    async (req, reply) => {
      const b = req.body as { paused?: boolean; step?: number };
      if (b.paused !== undefined) game().pause(b.paused);
      if (b.step) game().step(b.step);
      return reply.code(204).send();
    },
  );
  app.get('/__test/game/rooms/:channelId', { ...cfg, schema: { params: params('channelId') } }, async (req) =>
    inRoom(() => game().room((req.params as { channelId: string }).channelId)),
  );
  app.post(
    '/__test/game/rooms/:channelId',
    {
      ...cfg,
      schema: {
        params: params('channelId'),
        body: obj({
          phase: enumOf(['playing', 'intermission']),
          event: obj({ method: str(1, 100), payload: {} }, ['method']),
          food: {
            type: 'array',
            maxItems: 100,
            items: obj({ x: { type: 'number' }, y: { type: 'number' }, value: int(1, 100) }, ['x', 'y', 'value']),
          },
          bots: int(0, 5),
        }),
      },
    },
    async (req) => {
      const channelId = (req.params as { channelId: string }).channelId;
      const b = req.body as {
        phase?: 'playing' | 'intermission';
        event?: { method: string; payload?: unknown };
        food?: { x: number; y: number; value: number }[];
        bots?: number;
      };
      return inRoom(() => {
        if (b.bots !== undefined) game().setBots(channelId, b.bots);
        if (b.food) game().placeFood(channelId, b.food);
        if (b.phase) game().forcePhase(channelId, b.phase);
        if (b.event) game().emit(channelId, b.event.method, b.event.payload ?? {});
        return game().room(channelId);
      });
    },
  );
  app.post(
    '/__test/game/users/:userId/fail-joins',
    { ...cfg, schema: { body: obj({ count: int(0, 100) }, ['count']) } },
    async (req, reply) => {
      game().failJoins(
        userByParam((req.params as { userId: string }).userId).id,
        (req.body as { count: number }).count,
      );
      return reply.code(204).send();
    },
  );

  app.get('/__test/hub/connections', cfg, async () =>
    [...ctx.hub.connections.values()].map((c) => ({
      id: c.id,
      userId: c.userId,
      groups: [...c.groups],
      silent: c.silent,
    })),
  );

  app.post(
    '/__test/storage/failures',
    {
      ...cfg,
      schema: {
        body: obj({ objectKey: str(1, 500), status: { type: ['integer', 'null'], enum: [404, 413, null] } }, [
          'objectKey',
          'status',
        ]),
      },
    },
    async (req, reply) => {
      const b = req.body as { objectKey: string; status: 404 | 413 | null };
      const u = w.uploads.get(b.objectKey);
      if (!u) throw notFound('storage.not_found', 'No such object.');
      u.forcedStatus = b.status;
      return reply.code(204).send();
    },
  );

  app.post('/__test/reset', cfg, async (_req, reply) => {
    reset();
    return reply.code(204).send();
  });

  app.get('/__test/counters', cfg, async () => ({ ...ctx.counters, hubConnections: ctx.hub.connections.size }));
}
