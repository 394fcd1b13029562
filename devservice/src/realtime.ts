// Chat hub methods: groups for servers, channels and conversations, typing and ping.
import type { Context } from './context.js';
import { Hub, HubError, type HubConnection } from './hub.js';
import { originAllowed } from './app.js';

const ID_MAX = 100;

function oneId(args: unknown[], method: string): string {
  if (args.length !== 1 || typeof args[0] !== 'string' || args[0].length === 0 || args[0].length > ID_MAX) {
    throw new HubError(`${method} takes one id argument.`);
  }
  return args[0];
}

/** Typing calls a connection may make at once, and how often it earns one more. */
export const TYPING_BURST = 5;
export const TYPING_REFILL_MS = 1000;

export function createChatHub(ctx: Context): Hub {
  const w = ctx.world;
  // Per connection token bucket: composers send at most one typing call every 2 s each, so only a
  // misbehaving client reaches the limit; its extra calls fail and reach nobody.
  const typingBuckets = new WeakMap<HubConnection, { tokens: number; at: number }>();
  const takeTypingToken = (conn: HubConnection) => {
    const now = Date.now();
    const b = typingBuckets.get(conn) ?? { tokens: TYPING_BURST, at: now };
    b.tokens = Math.min(TYPING_BURST, b.tokens + (now - b.at) / TYPING_REFILL_MS);
    b.at = now;
    typingBuckets.set(conn, b);
    if (b.tokens < 1) throw new HubError('Typing is sent too often.');
    b.tokens -= 1;
  };
  const methods: Record<string, (conn: HubConnection, args: unknown[]) => unknown> = {
    JoinServer(conn, args) {
      const serverId = oneId(args, 'JoinServer');
      if (!w.servers.has(serverId) || !w.member(serverId, conn.userId)) throw new HubError('Server not found.');
      ctx.hub.addToGroup(conn, `server:${serverId}`);
    },
    LeaveServer(conn, args) {
      ctx.hub.removeFromGroup(conn, `server:${oneId(args, 'LeaveServer')}`);
    },
    JoinChannel(conn, args) {
      const channelId = oneId(args, 'JoinChannel');
      const channel = w.channels.get(channelId);
      if (!channel || !w.member(channel.serverId, conn.userId) || !w.canView(channel, conn.userId))
        throw new HubError('Channel not found.');
      ctx.hub.addToGroup(conn, `channel:${channelId}`);
    },
    LeaveChannel(conn, args) {
      ctx.hub.removeFromGroup(conn, `channel:${oneId(args, 'LeaveChannel')}`);
    },
    JoinConversation(conn, args) {
      const id = oneId(args, 'JoinConversation');
      const c = w.conversations.get(id);
      if (!c || !c.memberIds.includes(conn.userId)) throw new HubError('Conversation not found.');
      ctx.hub.addToGroup(conn, `conversation:${id}`);
    },
    LeaveConversation(conn, args) {
      ctx.hub.removeFromGroup(conn, `conversation:${oneId(args, 'LeaveConversation')}`);
    },
    StartTyping(conn, args) {
      const channelId = oneId(args, 'StartTyping');
      takeTypingToken(conn);
      const channel = w.channels.get(channelId);
      if (
        !channel ||
        !w.member(channel.serverId, conn.userId) ||
        !w.channelPermissions(channel, conn.userId).has('SendMessages')
      ) {
        throw new HubError('Channel not found.');
      }
      const u = w.user(conn.userId);
      const others = ctx.hub
        .groupMembers(`channel:${channelId}`)
        .filter((c) => c.userId !== conn.userId && w.canView(channel, c.userId));
      ctx.hub.deliver(others, 'TypingStarted', {
        channelId,
        userId: u.id,
        username: u.username,
        displayName: u.displayName,
      });
    },
    StartConversationTyping(conn, args) {
      const conversationId = oneId(args, 'StartConversationTyping');
      takeTypingToken(conn);
      const c = w.conversations.get(conversationId);
      if (!c || !c.memberIds.includes(conn.userId)) throw new HubError('Conversation not found.');
      const u = w.user(conn.userId);
      const others = c.memberIds.filter((id) => id !== conn.userId).flatMap((id) => ctx.hub.userConnections(id));
      ctx.hub.deliver(others, 'ConversationTypingStarted', {
        conversationId,
        userId: u.id,
        username: u.username,
        displayName: u.displayName,
      });
    },
    Ping(_conn, args) {
      if (args.length !== 0) throw new HubError('Ping takes no arguments.');
      return { serverTime: new Date().toISOString() };
    },
  };

  return new Hub({
    path: '/hubs/chat',
    pingIntervalMs: ctx.opts.pingIntervalMs,
    clientTimeoutMs: ctx.opts.clientTimeoutMs,
    maxSendBacklogBytes: ctx.opts.hubSendBacklogBytes,
    quiet: ctx.opts.quiet,
    authenticate: (token) => ctx.userFromToken(token),
    originAllowed,
    invoke(conn, target, args) {
      const method = Object.prototype.hasOwnProperty.call(methods, target) ? methods[target] : undefined;
      if (!method) throw new HubError(`Unknown hub method '${target}'.`);
      return method(conn, args);
    },
    onConnected(conn) {
      if (ctx.hub.userConnections(conn.userId).length === 1) ctx.broadcastPresence(conn.userId);
    },
    onDisconnected(conn) {
      if (!ctx.hub.isOnline(conn.userId)) ctx.broadcastPresence(conn.userId);
    },
  });
}
