import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { HubConnectionBuilder, LogLevel, type HubConnection } from '@microsoft/signalr';
import { start, login, client, demo, waitFor, call, sleep } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
before(
  async () => (svc = await start({ gameTickMs: 50, gameRoundSeconds: 1, gameIntermissionSeconds: 1, gameBots: 0 })),
);
after(async () => svc.close());

const connections: HubConnection[] = [];
after(async () => Promise.all(connections.map((c) => c.stop().catch(() => undefined))));

async function gameConnection(token: string, service = svc) {
  const c = new HubConnectionBuilder()
    .withUrl(`${service.url}/hubs/game`, { accessTokenFactory: () => token })
    .configureLogging(LogLevel.None)
    .build();
  connections.push(c);
  const got: { method: string; payload: any }[] = [];
  for (const m of ['FullState', 'GameSnapshot', 'GameEvent', 'RoomStateChanged'])
    c.on(m, (payload) => got.push({ method: m, payload }));
  await c.start();
  return { c, got };
}

test('the game hub runs a room per voice channel: join, steer, rounds, spectators, leaving with voice', async () => {
  const a = await login(svc, 'deniz');
  const b = await login(svc, 'mert');
  const ids = await demo(svc, a);
  const voice = ids.lobbyVoice;
  const ga = await gameConnection(a.accessToken);
  await assert.rejects(ga.c.invoke('JoinGameRoom', voice, false), /Join the voice channel first/);
  await assert.rejects(ga.c.invoke('JoinGameRoom', ids.general, false), /Voice channel not found/);
  await assert.rejects(ga.c.invoke('JoinGameRoom', voice), /channel id and a spectator flag/);

  await client(svc, a)('POST', `/channels/${voice}/voice/join`);
  await client(svc, b)('POST', `/channels/${voice}/voice/join`);
  await ga.c.invoke('JoinGameRoom', voice, false);
  const full = await waitFor(() => ga.got.find((e) => e.method === 'FullState'), 2000, 'full state');
  assert.equal(full.payload.mapSize, 4000);
  assert.ok(full.payload.food.length > 0);
  assert.deepEqual(
    full.payload.snakes.map((s: { id: string }) => s.id),
    [a.user.id],
  );

  const gb = await gameConnection(b.accessToken);
  await gb.c.invoke('JoinGameRoom', voice, true);
  const room = await waitFor(
    () =>
      ga.got.filter((e) => e.method === 'RoomStateChanged').at(-1)?.payload.members.length === 2 &&
      ga.got.filter((e) => e.method === 'RoomStateChanged').at(-1),
    2000,
    'room state',
  );
  assert.deepEqual(room.payload.members.map((m: { isSpectator: boolean }) => m.isSpectator).sort(), [false, true]);

  // Steering changes where the head goes.
  await ga.c.send('SendInput', 1, Math.PI / 2, false);
  await assert.rejects(ga.c.invoke('SendInput', 'x', 0, false), /sequence number/);
  const snaps = () =>
    gb.got.filter((e) => e.method === 'GameSnapshot' && e.payload.snakes.length === 1 && e.payload.snakes[0].alive);
  await waitFor(() => snaps().length >= 6, 3000, 'snapshots');
  const heads = snaps()
    .slice(-2)
    .map((e) => e.payload.snakes[0].points[0] as [number, number]);
  assert.notDeepEqual(heads[0], heads[1], 'the snake moves');
  assert.equal(snaps().at(-1)!.payload.snakes.length, 1, 'a spectator has no snake');

  // One-second rounds: a round ends with its winner, and the next one starts.
  await waitFor(
    () => ga.got.find((e) => e.method === 'GameEvent' && e.payload.type === 'roundEnded'),
    3000,
    'round end',
  );
  const ended = ga.got.find((e) => e.method === 'GameEvent' && e.payload.type === 'roundEnded')!.payload;
  assert.equal(ended.winnerName, 'Deniz Yılmaz');
  await waitFor(
    () => ga.got.some((e) => e.method === 'GameSnapshot' && e.payload.phase === 'intermission'),
    3000,
    'intermission',
  );

  // Leaving the voice room leaves the game.
  await client(svc, a)('POST', `/channels/${voice}/voice/leave`);
  await waitFor(
    () => gb.got.filter((e) => e.method === 'RoomStateChanged').at(-1)?.payload.members.length === 1,
    2000,
    'left the game',
  );
  await ga.c.stop();
  await gb.c.stop();
});

test('the test controls: a seeded room with a bot that plays, a paused and stepped tick, a forced round end with the real winner, failing joins, the input log per connection, and a hub drop', async () => {
  const paused = await start({ gameTickMs: 50, gameRoundSeconds: 600, gameIntermissionSeconds: 600 });
  try {
    const a = await login(paused, 'deniz');
    const ids = await demo(paused, a);
    const voice = ids.lobbyVoice;
    const control = (method: string, path: string, body?: unknown) => call(paused.url, method, path, { body });
    await client(paused, a)('POST', `/channels/${voice}/voice/join`);
    await control('POST', '/__test/game/tick', { paused: true });

    // A join the control fails, then one that works: the room has the user and the bot.
    await control('POST', `/__test/game/users/${a.user.id}/fail-joins`, { count: 1 });
    const ga = await gameConnection(a.accessToken, paused);
    await assert.rejects(ga.c.invoke('JoinGameRoom', voice, false), /could not be joined/);
    await ga.c.invoke('JoinGameRoom', voice, false);
    const room = async () => (await control('GET', `/__test/game/rooms/${voice}`)).body;
    assert.deepEqual(
      (await room()).players.map((p: { userId: string; isBot: boolean }) => [p.userId, p.isBot]),
      [
        ['bot-1', true],
        [a.user.id, false],
      ],
    );

    // Paused, nothing moves; a step runs ticks: the round starts and the bot heads somewhere.
    const start0 = await room();
    await sleep(200);
    assert.deepEqual((await room()).players, start0.players);
    await control('POST', '/__test/game/tick', { step: 10 });
    const stepped = await room();
    assert.equal(stepped.phase, 'playing');
    const bot = (r: typeof stepped) => r.players.find((p: { isBot: boolean }) => p.isBot);
    assert.notDeepEqual(bot(stepped).head, bot(start0).head, 'the bot moves');

    // Food put in front of the user's head is eaten; ending the round names the user the winner.
    const me = stepped.players.find((p: { userId: string }) => p.userId === a.user.id);
    const [x, y] = me.head;
    await ga.c.invoke('SendInput', 1, 0, false);
    await control('POST', `/__test/game/rooms/${voice}`, {
      bots: 0,
      food: [
        { x: x + 20, y, value: 50 },
        { x: x + 40, y, value: 50 },
      ],
    });
    await control('POST', '/__test/game/tick', { step: 30 });
    assert.equal((await room()).players[0].score, 100);
    await control('POST', `/__test/game/rooms/${voice}`, { phase: 'intermission' });
    const ended = await waitFor(
      () => ga.got.find((e) => e.method === 'GameEvent' && e.payload.type === 'roundEnded'),
      2000,
      'round end',
    );
    assert.deepEqual(
      [ended.payload.winnerId, ended.payload.winnerName, ended.payload.winnerScore],
      [a.user.id, 'Deniz Yılmaz', 100],
    );

    // Sequence numbers count per connection: a new connection starts again at 1 and is heard.
    await ga.c.invoke('SendInput', 1, 1, false);
    const gb = await gameConnection(a.accessToken, paused);
    await gb.c.invoke('JoinGameRoom', voice, false);
    await gb.c.invoke('SendInput', 1, 2, true);
    const inputs = (await room()).inputs.map(
      (i: { seq: number; angle: number; accepted: boolean; connectionId: string }) => [i.seq, i.angle, i.accepted],
    );
    assert.deepEqual(inputs, [
      [1, 0, true],
      [1, 1, false],
      [1, 2, true],
    ]);
    assert.equal((await room()).players.length, 1, 'two connections of one user are one player');

    // A hub drop reaches the game hub.
    await control('POST', '/__test/hub/drop', { userId: a.user.id });
    await waitFor(() => ga.c.state !== 'Connected' && gb.c.state !== 'Connected', 3000, 'dropped game connections');
    await ga.c.stop();
    await gb.c.stop();
  } finally {
    await paused.close();
  }
});
