// The SignalR JSON hub protocol over WebSockets: negotiate, handshake, invocations, completions,
// server-to-client invocations, keep-alive pings and close messages.
import { randomBytes } from 'node:crypto';
import type { IncomingMessage } from 'node:http';
import type { Duplex } from 'node:stream';
import { WebSocketServer, WebSocket } from 'ws';

const RS = '\u001e';
const MAX_RECORD_CHARS = 64 * 1024;

export class HubError extends Error {}

export interface HubConnection {
  id: string;
  userId: string;
  socket: WebSocket;
  groups: Set<string>;
  handshakeDone: boolean;
  /** Test control: a silent connection gets no pings, answers or events. */
  silent: boolean;
  lastHeard: number;
  buffer: string;
}

export interface HubOptions {
  path: string;
  pingIntervalMs: number;
  clientTimeoutMs: number;
  /** Bytes a connection may have waiting to be sent; a reader that falls further behind is dropped. */
  maxSendBacklogBytes: number;
  quiet?: boolean;
  authenticate(token: string | null): string | null;
  originAllowed(origin: string | undefined): boolean;
  invoke(conn: HubConnection, target: string, args: unknown[]): Promise<unknown> | unknown;
  onConnected?(conn: HubConnection): void;
  onDisconnected?(conn: HubConnection): void;
}

interface PendingToken {
  userId: string;
  connectionId: string;
  expiresAt: number;
}

export class Hub {
  readonly connections = new Map<string, HubConnection>();
  private readonly pending = new Map<string, PendingToken>();
  private readonly groups = new Map<string, Set<HubConnection>>();
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: 1024 * 1024 });
  private readonly timer: NodeJS.Timeout;
  negotiateCount = 0;

  constructor(private readonly opts: HubOptions) {
    this.timer = setInterval(() => this.tick(), Math.max(50, Math.min(opts.pingIntervalMs, 1000)));
    this.timer.unref();
  }

  private lastPing = Date.now();

  private tick() {
    const now = Date.now();
    const sendPings = now - this.lastPing >= this.opts.pingIntervalMs;
    if (sendPings) this.lastPing = now;
    for (const conn of this.connections.values()) {
      if (now - conn.lastHeard > this.opts.clientTimeoutMs) {
        this.close(conn, 'Server timeout elapsed without receiving a message from the client.', false);
        continue;
      }
      if (sendPings && conn.handshakeDone) this.send(conn, { type: 6 });
    }
    for (const [token, p] of this.pending) if (p.expiresAt < now) this.pending.delete(token);
  }

  /** Answer of POST {path}/negotiate for an authenticated user. */
  negotiate(userId: string) {
    this.negotiateCount++;
    const connectionId = randomBytes(16).toString('base64url');
    const connectionToken = randomBytes(24).toString('base64url');
    this.pending.set(connectionToken, { userId, connectionId, expiresAt: Date.now() + 30_000 });
    return {
      negotiateVersion: 1,
      connectionId,
      connectionToken,
      availableTransports: [{ transport: 'WebSockets', transferFormats: ['Text'] }],
    };
  }

  /** Handles an HTTP upgrade; returns false when the address is not this hub's. */
  handleUpgrade(req: IncomingMessage, socket: Duplex, head: Buffer): boolean {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (url.pathname !== this.opts.path) return false;
    const refuse = (status: number, text: string) => {
      socket.write(`HTTP/1.1 ${status} ${text}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      socket.destroy();
    };
    if (!this.opts.originAllowed(req.headers.origin)) return (refuse(403, 'Forbidden'), true);
    const header = req.headers.authorization;
    const token = url.searchParams.get('access_token') ?? (header?.startsWith('Bearer ') ? header.slice(7) : null);
    const userId = this.opts.authenticate(token);
    if (!userId) return (refuse(401, 'Unauthorized'), true);
    const connectionToken = url.searchParams.get('id');
    const pending = connectionToken ? this.pending.get(connectionToken) : undefined;
    if (!pending || pending.userId !== userId || pending.expiresAt < Date.now())
      return (refuse(404, 'Not Found'), true);
    this.pending.delete(connectionToken!);
    this.wss.handleUpgrade(req, socket, head, (ws) => this.accept(ws, pending.connectionId, userId));
    return true;
  }

  private accept(socket: WebSocket, id: string, userId: string) {
    const conn: HubConnection = {
      id,
      userId,
      socket,
      groups: new Set(),
      handshakeDone: false,
      silent: false,
      lastHeard: Date.now(),
      buffer: '',
    };
    this.connections.set(id, conn);
    const handshakeTimer = setTimeout(() => {
      if (!conn.handshakeDone) socket.terminate();
    }, 15_000);
    socket.on('message', (data) => {
      conn.lastHeard = Date.now();
      this.receive(conn, Array.isArray(data) ? Buffer.concat(data).toString('utf8') : data.toString());
    });
    socket.on('close', () => {
      clearTimeout(handshakeTimer);
      this.forget(conn);
    });
    socket.on('error', () => socket.terminate());
  }

  private forget(conn: HubConnection) {
    if (!this.connections.delete(conn.id)) return;
    for (const g of conn.groups) this.groups.get(g)?.delete(conn);
    conn.groups.clear();
    if (conn.handshakeDone) this.guard(() => this.opts.onDisconnected?.(conn));
  }

  private receive(conn: HubConnection, text: string) {
    conn.buffer += text;
    if (conn.buffer.length > MAX_RECORD_CHARS && !conn.buffer.includes(RS)) {
      this.close(conn, 'Message too large.', false);
      return;
    }
    let at: number;
    while ((at = conn.buffer.indexOf(RS)) >= 0) {
      const record = conn.buffer.slice(0, at);
      conn.buffer = conn.buffer.slice(at + 1);
      if (!conn.handshakeDone) {
        this.handshake(conn, record);
        if (!conn.handshakeDone) return;
        continue;
      }
      let msg: unknown;
      try {
        msg = JSON.parse(record);
      } catch {
        this.close(conn, 'Invalid JSON in a hub message.', false);
        return;
      }
      void this.dispatch(conn, msg);
    }
  }

  private handshake(conn: HubConnection, record: string) {
    let req: { protocol?: unknown; version?: unknown } | null;
    try {
      req = JSON.parse(record);
    } catch {
      req = null;
    }
    if (!req || req.protocol !== 'json' || req.version !== 1) {
      this.raw(conn, JSON.stringify({ error: 'Only the json protocol, version 1, is supported.' }) + RS);
      conn.socket.close(1000);
      return;
    }
    conn.handshakeDone = true;
    this.raw(conn, '{}' + RS);
    this.guard(() => this.opts.onConnected?.(conn));
  }

  private async dispatch(conn: HubConnection, msg: unknown) {
    if (!msg || typeof msg !== 'object') return this.close(conn, 'A hub message must be an object.', false);
    const m = msg as { type?: unknown; invocationId?: unknown; target?: unknown; arguments?: unknown };
    switch (m.type) {
      case 6: // ping
        return;
      case 7: // close from the client
        conn.socket.close(1000);
        return;
      case 5: // cancel invocation: nothing streams here
        return;
      case 1:
      case 4: {
        const invocationId = typeof m.invocationId === 'string' ? m.invocationId : null;
        const complete = (body: { result?: unknown; error?: string }) => {
          if (invocationId !== null) this.send(conn, { type: 3, invocationId, ...body });
        };
        if (m.type === 4) return complete({ error: 'Streaming methods are not supported by this hub.' });
        if (typeof m.target !== 'string' || !Array.isArray(m.arguments)) {
          return complete({ error: 'An invocation needs a target and an arguments list.' });
        }
        try {
          const result = await this.opts.invoke(conn, m.target, m.arguments);
          complete(result === undefined ? {} : { result });
        } catch (e) {
          complete({ error: e instanceof HubError ? e.message : 'An unexpected error occurred invoking the method.' });
        }
        return;
      }
      default:
        return this.close(conn, 'Unknown hub message type.', false);
    }
  }

  /** Runs a connection callback; its failure is logged and never reaches the socket's event loop. */
  private guard(fn: () => void) {
    try {
      fn();
    } catch (e) {
      console.error('[devservice] hub callback failed:', e);
    }
  }

  private raw(conn: HubConnection, text: string) {
    if (conn.socket.readyState !== WebSocket.OPEN) return;
    if (conn.socket.bufferedAmount > this.opts.maxSendBacklogBytes) {
      // The client stopped reading: drop it rather than hold an ever-growing queue for it.
      if (!this.opts.quiet)
        console.error(
          `[devservice] hub connection ${conn.id} fell ${conn.socket.bufferedAmount} bytes behind; dropping it`,
        );
      conn.socket.terminate();
      return;
    }
    conn.socket.send(text);
  }

  private send(conn: HubConnection, msg: object) {
    if (conn.silent) return;
    this.raw(conn, JSON.stringify(msg) + RS);
  }

  close(conn: HubConnection, error?: string, allowReconnect?: boolean) {
    const msg: Record<string, unknown> = { type: 7 };
    if (error) msg.error = error;
    if (allowReconnect !== undefined) msg.allowReconnect = allowReconnect;
    this.raw(conn, JSON.stringify(msg) + RS);
    conn.socket.close(1000);
    this.forget(conn);
  }

  // ---- groups and delivery
  addToGroup(conn: HubConnection, group: string) {
    let set = this.groups.get(group);
    if (!set) this.groups.set(group, (set = new Set()));
    set.add(conn);
    conn.groups.add(group);
  }

  removeFromGroup(conn: HubConnection, group: string) {
    this.groups.get(group)?.delete(conn);
    conn.groups.delete(group);
  }

  groupMembers(group: string): HubConnection[] {
    return [...(this.groups.get(group) ?? [])];
  }

  userConnections(userId: string): HubConnection[] {
    return [...this.connections.values()].filter((c) => c.userId === userId && c.handshakeDone);
  }

  /** Sends one invocation to each listed connection once, however many groups brought it here. */
  deliver(conns: Iterable<HubConnection>, target: string, payload: unknown) {
    const seen = new Set<string>();
    for (const c of conns) {
      if (seen.has(c.id) || !c.handshakeDone) continue;
      seen.add(c.id);
      this.send(c, { type: 1, target, arguments: [payload] });
    }
  }

  isOnline(userId: string): boolean {
    return this.userConnections(userId).length > 0;
  }

  dropConnections(filter: (c: HubConnection) => boolean) {
    for (const c of [...this.connections.values()]) if (filter(c)) c.socket.terminate();
  }

  closeConnections(filter: (c: HubConnection) => boolean, error: string, allowReconnect: boolean) {
    for (const c of [...this.connections.values()]) if (filter(c)) this.close(c, error, allowReconnect);
  }

  shutdown() {
    clearInterval(this.timer);
    for (const c of [...this.connections.values()]) c.socket.terminate();
    this.wss.close();
  }
}
