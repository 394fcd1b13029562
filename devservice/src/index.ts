// devservice: the local stand-in for the service. startDevService() runs it in-process.
import type { AddressInfo } from 'node:net';
import { Context, type DevServiceOptions, type ResolvedOptions } from './context.js';
import { TokenSigner } from './tokens.js';
import { mediaCredentials } from './media.js';
import { World } from './state.js';
import { createApp } from './app.js';
import { createChatHub } from './realtime.js';
import { createGame } from './game.js';
import { seedDemo } from './seed.js';
import { registerStorage } from './storage.js';
import { registerAuth } from './routes/auth.js';
import { registerUsers } from './routes/users.js';
import { registerServers } from './routes/servers.js';
import { registerMessages } from './routes/messages.js';
import { registerSocial } from './routes/social.js';
import { registerMisc } from './routes/misc.js';
import { registerCommunity } from './routes/community.js';
import { registerDiscovery } from './routes/discovery.js';
import { registerInviteLanding } from './routes/inviteLanding.js';
import { registerTestControls } from './routes/testControls.js';
import { DataFolder } from './persist.js';
import { registerDownloads } from './routes/downloads.js';
import path from 'node:path';

export type { DevServiceOptions } from './context.js';

export interface DevService {
  url: string;
  port: number;
  /** Internal state, for in-process tests. */
  context: Context;
  /** Writes pending changes to the data folder now (nothing without one). */
  flush(): void;
  close(): Promise<void>;
}

export const DEFAULT_DEMO_PASSWORD = 'corvane-demo';

export function resolveOptions(o: DevServiceOptions = {}): ResolvedOptions {
  return {
    port: o.port ?? 8787,
    testControls: o.testControls ?? false,
    seed: o.seed === false || o.seed === 'empty' ? 'empty' : 'demo',
    accessTokenSeconds: o.accessTokenSeconds ?? 15 * 60,
    demoPassword: o.demoPassword ?? DEFAULT_DEMO_PASSWORD,
    pingIntervalMs: o.pingIntervalMs ?? 15_000,
    clientTimeoutMs: o.clientTimeoutMs ?? 60_000,
    hubSendBacklogBytes: o.hubSendBacklogBytes ?? 4 * 1024 * 1024,
    mediaUrl: o.mediaUrl ?? 'ws://127.0.0.1:7880',
    bodyLimit: o.bodyLimit ?? 1024 * 1024,
    requestTimeoutMs: o.requestTimeoutMs ?? 10_000,
    maxUploadBytes: o.maxUploadBytes ?? 25 * 1024 * 1024,
    quiet: o.quiet ?? false,
    dataDir: o.dataDir || null,
    saveDelayMs: o.saveDelayMs ?? 300,
    gameTickMs: o.gameTickMs ?? 100,
    gameRoundSeconds: o.gameRoundSeconds ?? 120,
    gameIntermissionSeconds: o.gameIntermissionSeconds ?? 10,
    gameBots: o.gameBots ?? 1,
    downloadsDir: path.resolve(o.downloadsDir ?? 'build/downloads'),
  };
}

export async function startDevService(options: DevServiceOptions = {}): Promise<DevService> {
  const opts = resolveOptions(options);
  const folder = opts.dataDir
    ? new DataFolder(opts.dataDir, { saveDelayMs: opts.saveDelayMs, log: (line) => console.error(line) })
    : null;
  const stored = folder?.open() ?? null;
  // A key from the setting wins; otherwise the data folder's, so tokens stay valid across restarts.
  const keyFromSetting = !!options.tokenKey;
  const signer = new TokenSigner(options.tokenKey || stored?.tokenKey || undefined);
  const ctx = new Context(signer, opts, mediaCredentials(options.mediaKey, options.mediaSecret));
  const app = createApp(ctx);
  if (folder) {
    app.addHook('onResponse', async (req) => {
      if (req.method !== 'GET' && req.method !== 'HEAD' && req.method !== 'OPTIONS') folder.changed();
    });
  }
  ctx.hub = createChatHub(ctx);
  const game = createGame(ctx, {
    tickMs: opts.gameTickMs,
    roundSeconds: opts.gameRoundSeconds,
    intermissionSeconds: opts.gameIntermissionSeconds,
    bots: opts.gameBots,
  });
  ctx.game = game;
  ctx.onVoiceLeft = (roomKey, userId) => {
    if (roomKey.startsWith('channel:')) game.leaveUser(roomKey.slice('channel:'.length), userId);
  };

  for (const [path, hub] of [
    ['/hubs/chat', ctx.hub],
    ['/hubs/game', game.hub],
  ] as const) {
    app.post(`${path}/negotiate`, { config: { public: true } }, async (req, reply) => {
      const q = req.query as Record<string, string>;
      const userId = ctx.userFromToken(ctx.bearer(req) ?? q.access_token ?? null);
      if (!userId) return reply.code(401).send({ code: 'auth.authentication_required', message: 'Unauthorized' });
      if (ctx.world.users.get(userId)?.platformBanned)
        return reply
          .code(403)
          .send({ code: 'auth.platform_banned', message: 'This account is restricted platform-wide.' });
      if (hub === ctx.hub) ctx.counters.negotiates++;
      return hub.negotiate(userId);
    });
  }

  registerStorage(app, ctx);
  registerAuth(app, ctx);
  registerUsers(app, ctx);
  registerServers(app, ctx);
  registerMessages(app, ctx);
  registerSocial(app, ctx);
  registerMisc(app, ctx);
  registerCommunity(app, ctx);
  registerDiscovery(app, ctx);
  registerDownloads(app, ctx, opts.downloadsDir);
  registerInviteLanding(app, ctx);
  if (opts.testControls) registerTestControls(app, ctx, () => reseed());

  app.server.on('upgrade', (req, socket, head) => {
    if (!ctx.hub.handleUpgrade(req, socket, head) && !game.hub.handleUpgrade(req, socket, head)) {
      socket.write('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
      socket.destroy();
    }
  });

  await app.listen({ host: '127.0.0.1', port: opts.port });
  const port = (app.server.address() as AddressInfo).port;
  ctx.baseUrl = `http://127.0.0.1:${port}`;

  const reseed = () => {
    ctx.hub.closeConnections(() => true, 'The service was reset.', true);
    game.hub.closeConnections(() => true, 'The service was reset.', true);
    // Replaced in place: routes and the hub hold this same World object.
    Object.assign(ctx.world, new World());
    ctx.requestLog = [];
    ctx.failures = [];
    ctx.nextTokenLifetime = null;
    ctx.counters = { refreshes: 0, logins: 0, negotiates: 0 };
    if (opts.seed === 'demo') seedDemo(ctx);
  };
  let loaded = false;
  if (stored) {
    try {
      stored.loadInto(ctx.world, ctx.baseUrl);
      loaded = true;
    } catch {
      // Already reported and kept aside by the data folder.
      Object.assign(ctx.world, new World());
    }
  }
  if (!loaded && opts.seed === 'demo') seedDemo(ctx);
  if (folder) {
    folder.attach(() => ({
      world: ctx.world,
      tokenKey: keyFromSetting ? null : signer.keyBytes(),
      baseUrl: ctx.baseUrl,
    }));
    // The first state (and the token key) is on disk from the start.
    if (!loaded) folder.save();
  }

  return {
    url: ctx.baseUrl,
    port,
    context: ctx,
    flush: () => folder?.flush(),
    async close() {
      ctx.hub.shutdown();
      game.shutdown();
      await app.close();
      folder?.close();
    },
  };
}
