// The voice-channel game on its own hub (/hubs/game): rooms per voice channel, a small snake
// simulation with rounds, full states, snapshots, events and room membership.
import { randomUUID } from 'node:crypto';
import type { Context } from './context.js';
import { Hub, HubError, type HubConnection } from './hub.js';
import { originAllowed } from './app.js';

const MAP = 4000;
const FOOD_TARGET = 80;
const SPEED = 160;
const BOOST_SPEED = 300;
const TURN_RATE = 5;
const SEGMENT = 12;
const RESPAWN_SECONDS = 3;
const INVULNERABLE_SECONDS = 2;

export interface GameOptions {
  tickMs: number;
  roundSeconds: number;
  intermissionSeconds: number;
}

interface Food { id: string; x: number; y: number; value: number }
interface Snake {
  points: [number, number][];
  angle: number;
  targetAngle: number;
  boost: boolean;
  alive: boolean;
  length: number;
  invulnerableUntil: number;
  respawnAt: number;
}
interface Player { userId: string; displayName: string; isSpectator: boolean; conns: Set<HubConnection>; score: number; lastSeq: number; snake: Snake | null }

class Room {
  players = new Map<string, Player>();
  food = new Map<string, Food>();
  spawned: Food[] = [];
  removed: string[] = [];
  phase: 'waiting' | 'playing' | 'intermission' = 'waiting';
  phaseEndsAt = 0;
  constructor(readonly channelId: string) {}
}

const rnd = (min: number, max: number) => min + Math.random() * (max - min);

export function createGame(ctx: Context, opts: GameOptions) {
  const rooms = new Map<string, Room>();
  const roomOfConn = new Map<string, string>();
  const w = ctx.world;

  const now = () => Date.now();
  const secondsLeft = (room: Room) => (room.phase === 'waiting' ? 0 : Math.max(0, Math.ceil((room.phaseEndsAt - now()) / 1000)));
  const snakeView = (p: Player) => ({
    id: p.userId,
    displayName: p.displayName,
    alive: p.snake!.alive,
    isBot: false,
    points: p.snake!.points.map(([x, y]) => [Math.round(x), Math.round(y)]),
    radius: 10 + Math.min(20, p.score / 10),
    invulnerableSeconds: Math.max(0, (p.snake!.invulnerableUntil - now()) / 1000),
  });
  const players = (room: Room) => [...room.players.values()].filter((p) => !p.isSpectator && p.snake);
  const leaderboard = (room: Room) => players(room).map((p) => ({ id: p.userId, displayName: p.displayName, score: p.score })).sort((a, b) => b.score - a.score);
  const members = (room: Room) => [...room.players.values()].map((p) => ({ userId: p.userId, displayName: p.displayName, isSpectator: p.isSpectator }));
  const conns = (room: Room) => [...room.players.values()].flatMap((p) => [...p.conns]);

  const spawnFood = (room: Room) => {
    while (room.food.size < FOOD_TARGET) {
      const f = { id: randomUUID(), x: rnd(50, MAP - 50), y: rnd(50, MAP - 50), value: 1 + Math.floor(Math.random() * 3) };
      room.food.set(f.id, f);
      room.spawned.push(f);
    }
  };
  const newSnake = (): Snake => {
    const x = rnd(400, MAP - 400);
    const y = rnd(400, MAP - 400);
    const angle = rnd(0, Math.PI * 2);
    return { points: Array.from({ length: 10 }, (_, i) => [x - Math.cos(angle) * i * SEGMENT, y - Math.sin(angle) * i * SEGMENT] as [number, number]), angle, targetAngle: angle, boost: false, alive: true, length: 10, invulnerableUntil: now() + INVULNERABLE_SECONDS * 1000, respawnAt: 0 };
  };

  const fullState = (room: Room) => ({
    channelId: room.channelId, mapSize: MAP, food: [...room.food.values()], snakes: players(room).map(snakeView),
    phase: room.phase, phaseSecondsLeft: secondsLeft(room), leaderboard: leaderboard(room),
  });

  const startRound = (room: Room) => {
    room.phase = 'playing';
    room.phaseEndsAt = now() + opts.roundSeconds * 1000;
    for (const p of players(room)) {
      p.score = 0;
      p.snake = newSnake();
    }
    hub.deliver(conns(room), 'GameEvent', { type: 'roundStarted' });
  };

  const step = (room: Room, dt: number) => {
    const t = now();
    if (room.phase === 'waiting') {
      if (players(room).length > 0) startRound(room);
      else return;
    } else if (t >= room.phaseEndsAt) {
      if (room.phase === 'playing') {
        const top = leaderboard(room)[0];
        room.phase = 'intermission';
        room.phaseEndsAt = t + opts.intermissionSeconds * 1000;
        hub.deliver(conns(room), 'GameEvent', { type: 'roundEnded', winnerName: top?.displayName ?? null, winnerScore: top?.score ?? null });
      } else {
        startRound(room);
      }
    }
    if (room.phase === 'playing') {
      for (const p of players(room)) {
        const s = p.snake!;
        if (!s.alive) {
          if (t >= s.respawnAt) p.snake = newSnake();
          continue;
        }
        let diff = Math.atan2(Math.sin(s.targetAngle - s.angle), Math.cos(s.targetAngle - s.angle));
        diff = Math.max(-TURN_RATE * dt, Math.min(TURN_RATE * dt, diff));
        s.angle += diff;
        const boosting = s.boost && s.length > 12;
        const dist = (boosting ? BOOST_SPEED : SPEED) * dt;
        const [hx, hy] = s.points[0];
        s.points.unshift([hx + Math.cos(s.angle) * dist, hy + Math.sin(s.angle) * dist]);
        if (boosting) s.length -= dt * 2;
        while (s.points.length > Math.max(4, Math.round(s.length))) s.points.pop();
      }
      for (const p of players(room)) {
        const s = p.snake!;
        if (!s.alive) continue;
        const [x, y] = s.points[0];
        const r = 10 + Math.min(20, p.score / 10);
        if (x < 0 || y < 0 || x > MAP || y > MAP) s.alive = false;
        else if (t >= s.invulnerableUntil) {
          for (const o of players(room)) {
            if (o === p || !o.snake!.alive) continue;
            const or = 10 + Math.min(20, o.score / 10);
            if (o.snake!.points.some(([ox, oy]) => (ox - x) ** 2 + (oy - y) ** 2 < (r + or) ** 2)) {
              s.alive = false;
              break;
            }
          }
        }
        if (!s.alive) {
          s.respawnAt = t + RESPAWN_SECONDS * 1000;
          continue;
        }
        for (const f of room.food.values()) {
          if ((f.x - x) ** 2 + (f.y - y) ** 2 < (r + 8) ** 2) {
            room.food.delete(f.id);
            room.removed.push(f.id);
            p.score += f.value;
            s.length += f.value;
          }
        }
      }
      spawnFood(room);
    }
    hub.deliver(conns(room), 'GameSnapshot', {
      channelId: room.channelId, snakes: players(room).map(snakeView), spawnedFood: room.spawned, removedFoodIds: room.removed,
      phase: room.phase, phaseSecondsLeft: secondsLeft(room), leaderboard: leaderboard(room),
    });
    room.spawned = [];
    room.removed = [];
  };

  let last = now();
  const timer = setInterval(() => {
    const t = now();
    const dt = Math.min(0.5, (t - last) / 1000);
    last = t;
    for (const room of rooms.values()) {
      try {
        step(room, dt);
      } catch (e) {
        console.error('[devservice] game step failed:', e);
      }
    }
  }, opts.tickMs);
  timer.unref();

  const leaveConn = (conn: HubConnection) => {
    const channelId = roomOfConn.get(conn.id);
    if (!channelId) return;
    roomOfConn.delete(conn.id);
    const room = rooms.get(channelId);
    const p = room?.players.get(conn.userId);
    if (!room || !p) return;
    p.conns.delete(conn);
    if (p.conns.size === 0) room.players.delete(conn.userId);
    if (room.players.size === 0) rooms.delete(channelId);
    else hub.deliver(conns(room), 'RoomStateChanged', { channelId, members: members(room) });
  };

  const hub = new Hub({
    path: '/hubs/game',
    pingIntervalMs: ctx.opts.pingIntervalMs,
    clientTimeoutMs: ctx.opts.clientTimeoutMs,
    maxSendBacklogBytes: ctx.opts.hubSendBacklogBytes,
    quiet: ctx.opts.quiet,
    authenticate: (token) => ctx.userFromToken(token),
    originAllowed,
    invoke(conn, target, args) {
      switch (target) {
        case 'JoinGameRoom': {
          const [channelId, spectator] = args;
          if (args.length !== 2 || typeof channelId !== 'string' || typeof spectator !== 'boolean') throw new HubError('JoinGameRoom takes a channel id and a spectator flag.');
          const channel = w.channels.get(channelId);
          if (!channel || channel.type !== 'voice' || !w.member(channel.serverId, conn.userId) || !w.canView(channel, conn.userId)) throw new HubError('Voice channel not found.');
          if (!w.voice.get(`channel:${channelId}`)?.has(conn.userId)) throw new HubError('Join the voice channel first.');
          leaveConn(conn);
          let room = rooms.get(channelId);
          if (!room) {
            rooms.set(channelId, (room = new Room(channelId)));
            spawnFood(room);
            room.spawned = [];
          }
          let p = room.players.get(conn.userId);
          if (!p) {
            p = { userId: conn.userId, displayName: w.users.get(conn.userId)?.displayName ?? conn.userId, isSpectator: spectator, conns: new Set(), score: 0, lastSeq: 0, snake: null };
            room.players.set(conn.userId, p);
          }
          p.isSpectator = spectator;
          p.snake = spectator ? null : p.snake ?? newSnake();
          p.conns.add(conn);
          roomOfConn.set(conn.id, channelId);
          hub.deliver([conn], 'FullState', fullState(room));
          hub.deliver(conns(room), 'RoomStateChanged', { channelId, members: members(room) });
          return { channelId, isSpectator: spectator };
        }
        case 'LeaveGameRoom':
          leaveConn(conn);
          return undefined;
        case 'SendInput': {
          const [seq, angle, boost] = args;
          if (args.length !== 3 || !Number.isFinite(seq) || !Number.isFinite(angle) || typeof boost !== 'boolean') throw new HubError('SendInput takes a sequence number, an angle and a boost flag.');
          const room = rooms.get(roomOfConn.get(conn.id) ?? '');
          const p = room?.players.get(conn.userId);
          if (!p || !p.snake || (seq as number) <= p.lastSeq) return undefined;
          p.lastSeq = seq as number;
          p.snake.targetAngle = angle as number;
          p.snake.boost = boost;
          return undefined;
        }
        default:
          throw new HubError(`Unknown hub method '${target}'.`);
      }
    },
    onDisconnected: leaveConn,
  });

  return {
    hub,
    /** Leaving a channel's voice room leaves its game too. */
    leaveUser(channelId: string, userId: string) {
      for (const c of hub.userConnections(userId)) if (roomOfConn.get(c.id) === channelId) leaveConn(c);
    },
    shutdown() {
      clearInterval(timer);
      hub.shutdown();
    },
  };
}
