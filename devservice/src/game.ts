// The voice-channel game on its own hub (/hubs/game): rooms per voice channel, a small snake
// simulation with rounds, full states, snapshots, events and room membership. Each room draws from
// its own seeded generator (the same channel plays the same round), has a bot that plays, and
// answers the test controls: pause and step the tick, force a phase or an event, place food, fail
// a user's next join, and read the input log and the room.
import type { Context } from './context.js';
import { prng } from './random.js';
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
  /** Bots per room (1 unless given). */
  bots?: number;
}

const BOT_NAME = 'Corvane Bot';
const INPUT_LOG_SIZE = 500;

export type GameControls = ReturnType<typeof createGame>['controls'];

export interface InputLogEntry {
  userId: string;
  connectionId: string;
  seq: number;
  angle: number;
  boost: boolean;
  accepted: boolean;
}

interface Food {
  id: string;
  x: number;
  y: number;
  value: number;
}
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
interface Player {
  userId: string;
  displayName: string;
  isSpectator: boolean;
  isBot: boolean;
  conns: Set<HubConnection>;
  score: number;
  snake: Snake | null;
}

const seedOf = (text: string) => [...text].reduce((h, c) => (Math.imul(h, 31) + c.charCodeAt(0)) >>> 0, 7);

class Room {
  players = new Map<string, Player>();
  food = new Map<string, Food>();
  spawned: Food[] = [];
  removed: string[] = [];
  phase: 'waiting' | 'playing' | 'intermission' = 'waiting';
  phaseEndsAt = 0;
  random: () => number;
  foodCounter = 0;
  inputs: InputLogEntry[] = [];
  constructor(readonly channelId: string) {
    this.random = prng(seedOf(channelId));
  }
  rnd(min: number, max: number) {
    return min + this.random() * (max - min);
  }
}

export function createGame(ctx: Context, opts: GameOptions) {
  const rooms = new Map<string, Room>();
  const roomOfConn = new Map<string, string>();
  /** The last input sequence number of each connection: a new connection counts from 1 again. */
  const lastSeqOfConn = new Map<string, number>();
  /** Users whose next joins fail (test control), with how many are left. */
  const failingJoins = new Map<string, number>();
  let paused = false;
  const w = ctx.world;

  const now = () => Date.now();
  const secondsLeft = (room: Room) =>
    room.phase === 'waiting' ? 0 : Math.max(0, Math.ceil((room.phaseEndsAt - now()) / 1000));
  const snakeView = (p: Player) => ({
    id: p.userId,
    displayName: p.displayName,
    alive: p.snake!.alive,
    isBot: p.isBot,
    points: p.snake!.points.map(([x, y]) => [Math.round(x), Math.round(y)]),
    radius: 10 + Math.min(20, p.score / 10),
    invulnerableSeconds: Math.max(0, (p.snake!.invulnerableUntil - now()) / 1000),
  });
  const players = (room: Room) => [...room.players.values()].filter((p) => !p.isSpectator && p.snake);
  const leaderboard = (room: Room) =>
    players(room)
      .map((p) => ({ id: p.userId, displayName: p.displayName, score: p.score }))
      .sort((a, b) => b.score - a.score);
  const members = (room: Room) =>
    [...room.players.values()]
      .filter((p) => !p.isBot)
      .map((p) => ({ userId: p.userId, displayName: p.displayName, isSpectator: p.isSpectator }));
  const humans = (room: Room) => [...room.players.values()].filter((p) => !p.isBot);
  const conns = (room: Room) => [...room.players.values()].flatMap((p) => [...p.conns]);

  const addFood = (room: Room, x: number, y: number, value: number) => {
    const f = { id: `f${++room.foodCounter}`, x, y, value };
    room.food.set(f.id, f);
    room.spawned.push(f);
    return f;
  };
  const spawnFood = (room: Room) => {
    while (room.food.size < FOOD_TARGET)
      addFood(room, room.rnd(50, MAP - 50), room.rnd(50, MAP - 50), 1 + Math.floor(room.random() * 3));
  };
  const newSnake = (room: Room): Snake => {
    const x = room.rnd(400, MAP - 400);
    const y = room.rnd(400, MAP - 400);
    const angle = room.rnd(0, Math.PI * 2);
    return {
      points: Array.from(
        { length: 10 },
        (_, i) => [x - Math.cos(angle) * i * SEGMENT, y - Math.sin(angle) * i * SEGMENT] as [number, number],
      ),
      angle,
      targetAngle: angle,
      boost: false,
      alive: true,
      length: 10,
      invulnerableUntil: now() + INVULNERABLE_SECONDS * 1000,
      respawnAt: 0,
    };
  };

  const fullState = (room: Room) => ({
    channelId: room.channelId,
    mapSize: MAP,
    food: [...room.food.values()],
    snakes: players(room).map(snakeView),
    phase: room.phase,
    phaseSecondsLeft: secondsLeft(room),
    leaderboard: leaderboard(room),
  });

  const startRound = (room: Room) => {
    room.phase = 'playing';
    room.phaseEndsAt = now() + opts.roundSeconds * 1000;
    for (const p of players(room)) {
      p.score = 0;
      p.snake = newSnake(room);
    }
    hub.deliver(conns(room), 'GameEvent', { type: 'roundStarted' });
  };
  const endRound = (room: Room) => {
    const top = leaderboard(room)[0];
    room.phase = 'intermission';
    room.phaseEndsAt = now() + opts.intermissionSeconds * 1000;
    hub.deliver(conns(room), 'GameEvent', {
      type: 'roundEnded',
      winnerId: top?.id ?? null,
      winnerName: top?.displayName ?? null,
      winnerScore: top?.score ?? null,
    });
  };
  /** The bot heads for the nearest food and away from the border. */
  const steerBot = (room: Room, p: Player) => {
    const s = p.snake;
    if (!s || !s.alive) return;
    const [x, y] = s.points[0];
    if (x < 300 || y < 300 || x > MAP - 300 || y > MAP - 300) {
      s.targetAngle = Math.atan2(MAP / 2 - y, MAP / 2 - x);
      return;
    }
    let best: Food | null = null;
    let bestDistance = Infinity;
    for (const f of room.food.values()) {
      const d = (f.x - x) ** 2 + (f.y - y) ** 2;
      if (d < bestDistance) {
        best = f;
        bestDistance = d;
      }
    }
    if (best) s.targetAngle = Math.atan2(best.y - y, best.x - x);
  };
  const addBots = (room: Room, count: number) => {
    for (const p of [...room.players.values()]) if (p.isBot) room.players.delete(p.userId);
    for (let i = 1; i <= count; i++) {
      const userId = `bot-${i}`;
      room.players.set(userId, {
        userId,
        displayName: count === 1 ? BOT_NAME : `${BOT_NAME} ${i}`,
        isSpectator: false,
        isBot: true,
        conns: new Set(),
        score: 0,
        snake: newSnake(room),
      });
    }
  };

  const step = (room: Room, dt: number) => {
    const t = now();
    if (room.phase === 'waiting') {
      if (humans(room).some((p) => !p.isSpectator)) startRound(room);
      else return;
    } else if (t >= room.phaseEndsAt) {
      if (room.phase === 'playing') endRound(room);
      else startRound(room);
    }
    if (room.phase === 'playing') {
      for (const p of players(room)) {
        if (p.isBot) steerBot(room, p);
        const s = p.snake!;
        if (!s.alive) {
          if (t >= s.respawnAt) p.snake = newSnake(room);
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
      channelId: room.channelId,
      snakes: players(room).map(snakeView),
      spawnedFood: room.spawned,
      removedFoodIds: room.removed,
      phase: room.phase,
      phaseSecondsLeft: secondsLeft(room),
      leaderboard: leaderboard(room),
    });
    room.spawned = [];
    room.removed = [];
  };

  const stepAll = (dt: number) => {
    for (const room of rooms.values()) {
      try {
        step(room, dt);
      } catch (e) {
        console.error('[devservice] game step failed:', e);
      }
    }
  };
  let last = now();
  const timer = setInterval(() => {
    const t = now();
    const dt = Math.min(0.5, (t - last) / 1000);
    last = t;
    if (!paused) stepAll(dt);
  }, opts.tickMs);
  timer.unref();

  const leaveConn = (conn: HubConnection) => {
    const channelId = roomOfConn.get(conn.id);
    lastSeqOfConn.delete(conn.id);
    if (!channelId) return;
    roomOfConn.delete(conn.id);
    const room = rooms.get(channelId);
    const p = room?.players.get(conn.userId);
    if (!room || !p) return;
    p.conns.delete(conn);
    if (p.conns.size === 0) room.players.delete(conn.userId);
    if (humans(room).length === 0) rooms.delete(channelId);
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
          if (args.length !== 2 || typeof channelId !== 'string' || typeof spectator !== 'boolean')
            throw new HubError('JoinGameRoom takes a channel id and a spectator flag.');
          const channel = w.channels.get(channelId);
          if (
            !channel ||
            channel.type !== 'voice' ||
            !w.member(channel.serverId, conn.userId) ||
            !w.canView(channel, conn.userId)
          )
            throw new HubError('Voice channel not found.');
          if (!w.voice.get(`channel:${channelId}`)?.has(conn.userId))
            throw new HubError('Join the voice channel first.');
          const failing = failingJoins.get(conn.userId) ?? 0;
          if (failing > 0) {
            if (failing === 1) failingJoins.delete(conn.userId);
            else failingJoins.set(conn.userId, failing - 1);
            throw new HubError('The game room could not be joined (test control).');
          }
          leaveConn(conn);
          let room = rooms.get(channelId);
          if (!room) {
            rooms.set(channelId, (room = new Room(channelId)));
            spawnFood(room);
            room.spawned = [];
            addBots(room, opts.bots ?? 1);
          }
          let p = room.players.get(conn.userId);
          if (!p) {
            p = {
              userId: conn.userId,
              displayName: w.users.get(conn.userId)?.displayName ?? conn.userId,
              isSpectator: spectator,
              isBot: false,
              conns: new Set(),
              score: 0,
              snake: null,
            };
            room.players.set(conn.userId, p);
          }
          p.isSpectator = spectator;
          p.snake = spectator ? null : (p.snake ?? newSnake(room));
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
          if (args.length !== 3 || !Number.isFinite(seq) || !Number.isFinite(angle) || typeof boost !== 'boolean')
            throw new HubError('SendInput takes a sequence number, an angle and a boost flag.');
          const room = rooms.get(roomOfConn.get(conn.id) ?? '');
          const p = room?.players.get(conn.userId);
          if (!room || !p) return undefined;
          const accepted = !!p.snake && (seq as number) > (lastSeqOfConn.get(conn.id) ?? 0);
          room.inputs.push({
            userId: conn.userId,
            connectionId: conn.id,
            seq: seq as number,
            angle: angle as number,
            boost,
            accepted,
          });
          if (room.inputs.length > INPUT_LOG_SIZE) room.inputs.splice(0, room.inputs.length - INPUT_LOG_SIZE);
          if (!accepted) return undefined;
          lastSeqOfConn.set(conn.id, seq as number);
          p.snake!.targetAngle = angle as number;
          p.snake!.boost = boost;
          return undefined;
        }
        default:
          throw new HubError(`Unknown hub method '${target}'.`);
      }
    },
    onDisconnected: leaveConn,
  });

  const roomOf = (channelId: string) => {
    const room = rooms.get(channelId);
    if (!room) throw new Error('No game runs in this channel.');
    return room;
  };
  /** The test controls' handle on the game. */
  const controls = {
    pause(value: boolean) {
      paused = value;
    },
    /** Runs `count` ticks of `tickMs` at once (also while paused). */
    step(count: number) {
      for (let i = 0; i < count; i++) stepAll(opts.tickMs / 1000);
    },
    /** Starts a round now, or ends the running one with its real winner. */
    forcePhase(channelId: string, phase: 'playing' | 'intermission') {
      const room = roomOf(channelId);
      if (phase === 'playing') startRound(room);
      else endRound(room);
    },
    /** Sends any game hub event to everyone in the room. */
    emit(channelId: string, method: string, payload: unknown) {
      hub.deliver(conns(roomOf(channelId)), method, payload);
    },
    /** Puts food at given points of the room (each as a spawn of the next snapshot). */
    placeFood(channelId: string, items: { x: number; y: number; value: number }[]) {
      const room = roomOf(channelId);
      return items.map((item) => addFood(room, item.x, item.y, item.value));
    },
    setBots(channelId: string, count: number) {
      addBots(roomOf(channelId), count);
    },
    /** The user's next `count` joins fail. */
    failJoins(userId: string, count: number) {
      if (count > 0) failingJoins.set(userId, count);
      else failingJoins.delete(userId);
    },
    room(channelId: string) {
      const room = roomOf(channelId);
      return {
        channelId,
        phase: room.phase,
        phaseSecondsLeft: secondsLeft(room),
        paused,
        players: [...room.players.values()].map((p) => ({
          userId: p.userId,
          displayName: p.displayName,
          isBot: p.isBot,
          isSpectator: p.isSpectator,
          score: p.score,
          connections: p.conns.size,
          alive: p.snake?.alive ?? false,
          head: p.snake ? p.snake.points[0].map(Math.round) : null,
        })),
        inputs: room.inputs,
      };
    },
  };

  return {
    hub,
    controls,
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
