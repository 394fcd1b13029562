// Shared context of the routes and the hub: state, tokens, realtime delivery, presence, notifications.
import type { FastifyRequest } from 'fastify';
import { World } from './state.js';
import { TokenSigner, newOpaqueToken, hashToken } from './tokens.js';
import { unauthorized, forbidden } from './errors.js';
import { mediaCredentials, mintMediaToken, updateMediaRights, type MediaCredentials } from './media.js';

export const platformBanned = () => forbidden('auth.platform_banned', 'This account is restricted platform-wide.');
import type { Hub, HubConnection } from './hub.js';
import type { GameControls } from './game.js';
import {
  userRecord,
  notificationRecord,
  channelMessageRecord,
  conversationMessageRecord,
  type Presence,
} from './views.js';
import type { Channel, Conversation, Message, Notification, Session } from './model.js';

export interface DevServiceOptions {
  /** 0 picks a free port. */
  port?: number;
  testControls?: boolean;
  /** 'demo' or true (default) loads the demo workspace; 'empty' or false starts with no data. */
  seed?: 'demo' | 'empty' | boolean;
  tokenKey?: string;
  accessTokenSeconds?: number;
  demoPassword?: string;
  pingIntervalMs?: number;
  clientTimeoutMs?: number;
  /** Bytes a hub connection may have waiting to be sent before it is dropped. */
  hubSendBacklogBytes?: number;
  mediaUrl?: string;
  /** Key and secret of the media server (its configuration holds the same pair). */
  mediaKey?: string;
  mediaSecret?: string;
  /** Largest JSON body accepted, in bytes. */
  bodyLimit?: number;
  /** Time a request has to arrive in full (headers and body) before it is answered 408 and closed. */
  requestTimeoutMs?: number;
  /** Largest upload accepted by the fake storage, in bytes. */
  maxUploadBytes?: number;
  quiet?: boolean;
  /**
   * Folder that keeps the state across restarts (read at start, written after changes and at close).
   * Without it the state lives in memory only and every start begins from the seed.
   */
  dataDir?: string;
  /** Wait after a change before the data folder is written. */
  saveDelayMs?: number;
  /** Game simulation step, round and intermission lengths. */
  gameTickMs?: number;
  gameRoundSeconds?: number;
  gameIntermissionSeconds?: number;
  /** Bots in each game room (1). */
  gameBots?: number;
  /** Folder of the desktop release manifest (latest.json) and archives; default build/downloads. */
  downloadsDir?: string;
}

export interface ResolvedOptions {
  port: number;
  testControls: boolean;
  seed: 'demo' | 'empty';
  accessTokenSeconds: number;
  demoPassword: string;
  pingIntervalMs: number;
  clientTimeoutMs: number;
  hubSendBacklogBytes: number;
  mediaUrl: string;
  bodyLimit: number;
  requestTimeoutMs: number;
  maxUploadBytes: number;
  quiet: boolean;
  dataDir: string | null;
  saveDelayMs: number;
  gameTickMs: number;
  gameRoundSeconds: number;
  gameIntermissionSeconds: number;
  gameBots: number;
  downloadsDir: string;
}

export interface LoggedRequest {
  at: string;
  method: string;
  path: string;
  query: Record<string, string>;
  body: unknown;
  hasBearer: boolean;
  status?: number;
}

export interface InjectedFailure {
  id: string;
  method: string;
  /** Exact path, or a prefix ending in '*'. */
  path: string;
  status: number | null;
  code: string | null;
  message: string | null;
  delayMs: number;
  drop: boolean;
  remaining: number | null;
}

const REDACTED_FIELDS = new Set(['password', 'token', 'refreshToken', 'accessToken', 'access_token', 'code', 'policy']);

/** Levels of a body the log keeps; deeper parts are cut. */
const LOG_DEPTH = 16;

/** A copy of a request body fit for the log: secrets never leave the request. */
export function redact(body: unknown, depth = 0): unknown {
  if (Buffer.isBuffer(body)) return `[${body.length} bytes]`;
  if (typeof body === 'string' && body.length > 2000) return `${body.slice(0, 2000)}… [${body.length} characters]`;
  if (!body || typeof body !== 'object') return body;
  if (depth >= LOG_DEPTH) return '[nested]';
  if (Array.isArray(body)) return body.map((v) => redact(v, depth + 1));
  const out: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(body)) out[k] = REDACTED_FIELDS.has(k) ? '[redacted]' : redact(v, depth + 1);
  return out;
}

export class Context implements Presence {
  world = new World();
  hub!: Hub;
  baseUrl = '';
  nextTokenLifetime: number | null = null;
  counters = { refreshes: 0, logins: 0, negotiates: 0 };
  requestLog: LoggedRequest[] = [];
  failures: InjectedFailure[] = [];
  /** Announces a thread's changed record (its message count, its last activity); set by the thread routes. */
  threadChanged: (thread: Channel) => void = () => undefined;
  /** Every registered route, for the robustness tests. */
  routes: { method: string; url: string }[] = [];
  /** The game hub and its test controls, once made. */
  game: { hub: Hub; controls: GameControls } | null = null;
  /** Called when a user leaves a voice room (the game leaves its room with it). */
  onVoiceLeft: (roomKey: string, userId: string) => void = () => undefined;

  constructor(
    public readonly signer: TokenSigner,
    public readonly opts: ResolvedOptions,
    private readonly media: MediaCredentials = mediaCredentials(undefined, undefined),
  ) {}

  // ---- sessions
  issueSession(userId: string, req: FastifyRequest, existing?: Session) {
    const refreshToken = newOpaqueToken();
    const now = new Date().toISOString();
    let session = existing;
    if (!session) {
      const ua = String(req.headers['user-agent'] ?? '');
      session = {
        id: this.world.newId(),
        userId,
        refreshHash: hashToken(refreshToken),
        rotatedHashes: new Set(),
        deviceLabel: /corvane/i.test(ua) ? 'Corvane desktop' : ua ? 'Browser' : 'Unknown device',
        userAgent: ua.slice(0, 300),
        ipAddress: req.ip,
        createdAt: now,
        lastSeenAt: now,
        revoked: false,
      };
      this.world.sessions.set(session.id, session);
    } else {
      session.rotatedHashes.add(session.refreshHash);
      session.refreshHash = hashToken(refreshToken);
      session.lastSeenAt = now;
    }
    const user = this.world.user(userId);
    const lifetime = this.nextTokenLifetime ?? this.opts.accessTokenSeconds;
    this.nextTokenLifetime = null;
    const accessToken = this.signer.signAccess({ sub: userId, sid: session.id, gen: user.accessGeneration }, lifetime);
    return { accessToken, refreshToken, user: userRecord(user, this) };
  }

  /** The user id an access token stands for, or null when it is invalid, expired or revoked. */
  userFromToken(token: string | null | undefined): string | null {
    if (!token) return null;
    const claims = this.signer.verifyAccess(token);
    if (!claims) return null;
    const user = this.world.users.get(claims.sub);
    const session = this.world.sessions.get(claims.sid);
    if (!user || !session || session.revoked || session.userId !== user.id || claims.gen !== user.accessGeneration)
      return null;
    return user.id;
  }

  bearer(req: FastifyRequest): string | null {
    const h = req.headers.authorization;
    return typeof h === 'string' && h.startsWith('Bearer ') ? h.slice(7).trim() : null;
  }

  requireUser(req: FastifyRequest): string {
    const token = this.bearer(req);
    const userId = this.userFromToken(token);
    if (!userId) throw unauthorized();
    if (this.world.users.get(userId)?.platformBanned) throw platformBanned();
    return userId;
  }

  sessionOf(req: FastifyRequest): string | null {
    const token = this.bearer(req);
    if (!token) return null;
    const claims = this.signer.verifyAccess(token);
    return claims?.sid ?? null;
  }

  // ---- presence
  shownStatus(userId: string): string {
    const u = this.world.users.get(userId);
    if (!u) return 'offline';
    if (!this.hub?.isOnline(userId)) return u.simulatedStatus ?? 'offline';
    if (u.manualStatus === 'invisible') return 'offline';
    if (u.manualStatus) return u.manualStatus;
    return u.isIdle ? 'idle' : 'online';
  }

  /** Tells everyone who can see the user (shared servers, friends, the user's own clients) the new status. */
  broadcastPresence(userId: string) {
    const u = this.world.users.get(userId);
    if (!u) return;
    const status = this.shownStatus(userId);
    const custom =
      status === 'offline'
        ? { customStatusText: null, customStatusEmoji: null }
        : { customStatusText: u.customStatusText, customStatusEmoji: u.customStatusEmoji };
    const serverConns = this.world.serversOf(userId).flatMap((s) => this.hub.groupMembers(`server:${s.id}`));
    this.hub.deliver(serverConns, 'PresenceChanged', { userId, status });
    const friendConns = this.world.friendIds(userId).flatMap((id) => this.hub.userConnections(id));
    this.hub.deliver(friendConns, 'FriendPresenceChanged', { userId, status });
    // Others never learn the custom status of someone who shows as offline; the user's own
    // clients always get it, so an invisible user still sees their own custom status.
    const own = new Set(this.hub.userConnections(userId));
    const others = [...new Set([...serverConns, ...friendConns])].filter((conn) => !own.has(conn));
    this.hub.deliver(others, 'PresenceStateChanged', { userId, status, ...custom });
    this.hub.deliver([...own], 'PresenceStateChanged', {
      userId,
      status,
      customStatusText: u.customStatusText,
      customStatusEmoji: u.customStatusEmoji,
    });
  }

  // ---- delivery
  toUser(userId: string, method: string, payload: unknown) {
    this.hub.deliver(this.hub.userConnections(userId), method, payload);
  }

  toUsers(userIds: Iterable<string>, method: string, payload: unknown) {
    const conns: HubConnection[] = [];
    for (const id of new Set(userIds)) conns.push(...this.hub.userConnections(id));
    this.hub.deliver(conns, method, payload);
  }

  /** Connections in the server's group, plus the channel's group when given, whose user may see the channel. */
  audience(serverId: string, channel?: Channel): HubConnection[] {
    let conns = this.hub.groupMembers(`server:${serverId}`);
    if (channel) {
      conns = [...conns, ...this.hub.groupMembers(`channel:${channel.id}`)].filter((c) =>
        this.world.canView(channel, c.userId),
      );
    } else {
      conns = conns.filter((c) => this.world.member(serverId, c.userId));
    }
    return conns;
  }

  toServer(serverId: string, method: string, payload: unknown, channel?: Channel) {
    this.hub.deliver(this.audience(serverId, channel), method, payload);
  }

  /** Server-level change to every member's clients, joined to the server group or not. */
  toServerMembers(serverId: string, method: string, payload: unknown, extraUserIds: string[] = []) {
    const ids = [...(this.world.members.get(serverId)?.keys() ?? []), ...extraUserIds];
    this.toUsers(ids, method, payload);
  }

  /** A channel message to everyone who may see it, each user's copy with their own reaction and vote flags. */
  emitChannelMessage(method: 'NewMessage' | 'MessageUpdated', m: Message) {
    const channel = this.world.channels.get(m.roomId);
    if (!channel) return;
    const byUser = new Map<string, HubConnection[]>();
    for (const c of this.audience(channel.serverId, channel))
      byUser.set(c.userId, [...(byUser.get(c.userId) ?? []), c]);
    for (const [userId, conns] of byUser) this.hub.deliver(conns, method, channelMessageRecord(this.world, m, userId));
  }

  /** A new conversation message to every member's clients, then the summary change, then notifications. */
  emitConversationMessage(conv: Conversation, m: Message) {
    this.toUsers(conv.memberIds, 'ConversationMessageCreated', conversationMessageRecord(this.world, m, null));
    this.toUsers(conv.memberIds, 'ConversationUpdated', { conversationId: conv.id });
    for (const id of conv.memberIds) {
      if (id === m.authorId) continue;
      this.notify({
        userId: id,
        type: 'conversation_message_received',
        actorId: m.authorId,
        conversationId: conv.id,
        conversationMessageId: m.id,
        body: m.content.slice(0, 200),
      });
    }
  }

  // ---- voice rooms (`channel:<id>` or `conversation:<id>`)
  private emitVoice(roomKey: string, userId: string, action: 'joined' | 'left') {
    const u = this.world.users.get(userId);
    const who = { userId, displayName: u?.displayName ?? userId, avatarUrl: u?.avatarUrl ?? null };
    const [scope, id] = [roomKey.slice(0, roomKey.indexOf(':')), roomKey.slice(roomKey.indexOf(':') + 1)];
    if (scope === 'channel') {
      const channel = this.world.channels.get(id);
      if (channel)
        this.toServer(
          channel.serverId,
          'VoiceStateChanged',
          { action, channelId: id, serverId: channel.serverId, ...who },
          channel,
        );
    } else {
      const conv = this.world.conversations.get(id);
      if (conv) this.toUsers(conv.memberIds, 'ConversationVoiceStateChanged', { action, conversationId: id, ...who });
    }
  }

  voiceParticipants(roomKey: string) {
    return [...(this.world.voice.get(roomKey) ?? [])]
      .map((id) => this.world.users.get(id))
      .filter((u): u is NonNullable<typeof u> => !!u)
      .map((u) => ({ userId: u.id, displayName: u.displayName, avatarUrl: u.avatarUrl }));
  }

  /** What each user in a voice room may publish, by `<room key> <user id>`, for later mute changes. */
  private readonly voiceRights = new Map<string, { canPublishMicrophone: boolean; canShareScreen: boolean }>();

  /**
   * Puts the user in one voice room (leaving any other) and answers the join grant. A server-muted
   * user is told that they may speak (the client keeps the microphone closed while the mute lasts)
   * but the media token allows no microphone until the mute is lifted (`applyServerMute`).
   */
  async joinVoice(
    roomKey: string,
    userId: string,
    caps: { canPublishMicrophone: boolean; canShareScreen?: boolean; serverMuted?: boolean },
  ) {
    for (const [key, set] of this.world.voice) if (key !== roomKey && set.has(userId)) this.leaveVoice(key, userId);
    let set = this.world.voice.get(roomKey);
    if (!set) this.world.voice.set(roomKey, (set = new Set()));
    if (!set.has(userId)) {
      set.add(userId);
      this.emitVoice(roomKey, userId, 'joined');
    }
    const rights = { canPublishMicrophone: caps.canPublishMicrophone, canShareScreen: caps.canShareScreen === true };
    this.voiceRights.set(`${roomKey} ${userId}`, rights);
    const token = await mintMediaToken(this.media, {
      userId,
      displayName: this.world.users.get(userId)?.displayName ?? userId,
      room: roomKey,
      canPublishMicrophone: rights.canPublishMicrophone && caps.serverMuted !== true,
      canShareScreen: rights.canShareScreen,
    });
    const grant = {
      url: this.opts.mediaUrl,
      token,
      participants: this.voiceParticipants(roomKey),
      canPublishMicrophone: caps.canPublishMicrophone,
    };
    return caps.canShareScreen === undefined ? grant : { ...grant, canShareScreen: caps.canShareScreen };
  }

  /** A server mute given or lifted: the user's media rights in their voice room follow it. */
  async applyServerMute(roomKey: string, userId: string, muted: boolean): Promise<void> {
    const rights = this.voiceRights.get(`${roomKey} ${userId}`);
    if (!rights) return;
    await updateMediaRights(this.media, this.opts.mediaUrl, {
      userId,
      room: roomKey,
      canPublishMicrophone: rights.canPublishMicrophone && !muted,
      canShareScreen: rights.canShareScreen,
    });
  }

  leaveVoice(roomKey: string, userId: string) {
    const set = this.world.voice.get(roomKey);
    if (!set?.delete(userId)) return;
    if (set.size === 0) this.world.voice.delete(roomKey);
    this.voiceRights.delete(`${roomKey} ${userId}`);
    this.emitVoice(roomKey, userId, 'left');
    this.onVoiceLeft(roomKey, userId);
  }

  // ---- notifications
  notificationCounts(userId: string) {
    let unreadCount = 0;
    const tags = new Map<string, number>();
    for (const n of this.world.notifications.values()) {
      if (n.userId !== userId || n.isRead) continue;
      unreadCount++;
      if ((n.type === 'user_tagged' || n.type === 'role_tagged') && n.channelId)
        tags.set(n.channelId, (tags.get(n.channelId) ?? 0) + 1);
    }
    return { unreadCount, channelTagCounts: [...tags].map(([channelId, count]) => ({ channelId, count })) };
  }

  pushCounts(userId: string) {
    this.toUser(userId, 'NotificationCountsUpdated', this.notificationCounts(userId));
  }

  notify(fields: Partial<Notification> & { userId: string; type: string }) {
    const n: Notification = {
      id: this.world.newId(),
      actorId: null,
      friendshipId: null,
      serverId: null,
      channelId: null,
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
      title: null,
      body: null,
      isRead: false,
      createdAt: new Date().toISOString(),
      readAt: null,
      ...fields,
    };
    this.world.notifications.set(n.id, n);
    this.toUser(n.userId, 'NotificationCreated', notificationRecord(this.world, n));
    this.pushCounts(n.userId);
    return n;
  }
}
