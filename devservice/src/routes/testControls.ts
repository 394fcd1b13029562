// Test controls (only with the test flag, only from loopback): request log, injected failures,
// token revocation and lifetime, hub events, a silent hub, storage failures, reset, counters.
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';
import { ApiError, badRequest, notFound } from '../errors.js';
import { obj, str, bool, int, nullableInt, id, enumOf } from '../schema.js';
import { isLoopback } from '../app.js';
import { DEMO_USERS } from '../seed.js';

export function registerTestControls(app: FastifyInstance, ctx: Context, reset: () => void) {
  const w = ctx.world;
  const cfg = { config: { public: true } };

  app.addHook('onRequest', async (req) => {
    if (req.url.startsWith('/__test/') && !isLoopback(req.ip)) throw new ApiError(403, 'devservice.test_controls_forbidden', 'Test controls answer loopback only.');
  });

  app.get('/__test/requests', cfg, async () => ctx.requestLog);
  app.delete('/__test/requests', cfg, async (_req, reply) => {
    ctx.requestLog = [];
    return reply.code(204).send();
  });

  app.post('/__test/failures', {
    ...cfg,
    schema: {
      body: obj({
        method: str(1, 10), path: str(1, 500), status: nullableInt(100, 599), code: str(1, 100), message: str(0, 500),
        delayMs: int(0, 120_000), drop: bool, count: nullableInt(1, 10_000),
      }, ['path']),
    },
  }, async (req, reply) => {
    const b = req.body as { method?: string; path: string; status?: number | null; code?: string; message?: string; delayMs?: number; drop?: boolean; count?: number | null };
    if ((b.status ?? null) === null && !b.drop && !b.delayMs) throw badRequest('common.request_invalid', 'A failure needs a status, a delay or drop.');
    const f = { id: w.newId(), method: (b.method ?? '*').toUpperCase(), path: b.path, status: b.status ?? null, code: b.code ?? null, message: b.message ?? null, delayMs: b.delayMs ?? 0, drop: b.drop ?? false, remaining: b.count ?? null };
    ctx.failures.push(f);
    return reply.code(201).send(f);
  });
  app.delete('/__test/failures', cfg, async (_req, reply) => {
    ctx.failures = [];
    return reply.code(204).send();
  });

  app.get('/__test/users', cfg, async () => [...w.users.values()].map((u) => ({ id: u.id, username: u.username, displayName: u.displayName, email: u.email })));
  app.get('/__test/servers', cfg, async () =>
    [...w.servers.values()].map((s) => ({
      id: s.id,
      name: s.name,
      ownerId: s.ownerId,
      channels: w.serverChannels(s.id).map((c) => ({ id: c.id, name: c.name, type: c.type })),
      roles: w.serverRoles(s.id).map((r) => ({ id: r.id, name: r.name })),
      memberIds: [...(w.members.get(s.id)?.keys() ?? [])],
    })));
  app.get('/__test/conversations', cfg, async () => [...w.conversations.values()].map((c) => ({ id: c.id, type: c.type, name: c.name, memberIds: [...c.memberIds] })));
  app.get('/__test/demo', cfg, async () => ({ usernames: DEMO_USERS.map((u) => u.username), password: ctx.opts.demoPassword }));

  const userByParam = (userId: string) => {
    const u = w.users.get(userId) ?? w.findUserByIdentifier(userId);
    if (!u) throw notFound('devservice.user_not_found', 'No such user.');
    return u;
  };

  app.post('/__test/users/:userId/revoke', { ...cfg, schema: { body: obj({ access: bool, refresh: bool, platform: bool }) } }, async (req, reply) => {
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
  });

  app.post('/__test/token-lifetime', { ...cfg, schema: { body: obj({ seconds: nullableInt(1, 86_400) }, ['seconds']) } }, async (req, reply) => {
    ctx.nextTokenLifetime = (req.body as { seconds: number | null }).seconds;
    return reply.code(204).send();
  });

  app.post('/__test/hub/emit', {
    ...cfg,
    schema: { body: obj({ userId: id, group: str(1, 200), method: str(1, 100), payload: {} }, ['method']) },
  }, async (req) => {
    const b = req.body as { userId?: string; group?: string; method: string; payload?: unknown };
    if (!b.userId === !b.group) throw badRequest('common.request_invalid', 'Give either userId or group.');
    const conns = b.userId ? ctx.hub.userConnections(userByParam(b.userId).id) : ctx.hub.groupMembers(b.group!);
    ctx.hub.deliver(conns, b.method, b.payload ?? {});
    return { delivered: new Set(conns.map((c) => c.id)).size };
  });

  app.post('/__test/hub/silence', { ...cfg, schema: { body: obj({ silent: bool, userId: id }, ['silent']) } }, async (req) => {
    const b = req.body as { silent: boolean; userId?: string };
    let n = 0;
    for (const c of ctx.hub.connections.values()) {
      if (b.userId && c.userId !== userByParam(b.userId).id) continue;
      c.silent = b.silent;
      n++;
    }
    return { connections: n };
  });

  app.post('/__test/hub/drop', { ...cfg, schema: { body: obj({ userId: id, mode: enumOf(['terminate', 'close', 'close-no-reconnect']) }) } }, async (req) => {
    const b = req.body as { userId?: string; mode?: string };
    const uid = b.userId ? userByParam(b.userId).id : null;
    const filter = (c: { userId: string }) => !uid || c.userId === uid;
    const before = ctx.hub.connections.size;
    if (!b.mode || b.mode === 'terminate') ctx.hub.dropConnections(filter);
    else ctx.hub.closeConnections(filter, 'Closed by a test control.', b.mode === 'close');
    return { connections: before };
  });

  app.get('/__test/hub/connections', cfg, async () => [...ctx.hub.connections.values()].map((c) => ({ id: c.id, userId: c.userId, groups: [...c.groups], silent: c.silent })));

  app.post('/__test/storage/failures', { ...cfg, schema: { body: obj({ objectKey: str(1, 500), status: { type: ['integer', 'null'], enum: [404, 413, null] } }, ['objectKey', 'status']) } }, async (req, reply) => {
    const b = req.body as { objectKey: string; status: 404 | 413 | null };
    const u = w.uploads.get(b.objectKey);
    if (!u) throw notFound('storage.not_found', 'No such object.');
    u.forcedStatus = b.status;
    return reply.code(204).send();
  });

  app.post('/__test/reset', cfg, async (_req, reply) => {
    reset();
    return reply.code(204).send();
  });

  app.get('/__test/counters', cfg, async () => ({ ...ctx.counters, hubConnections: ctx.hub.connections.size }));
}
