import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { HubConnectionBuilder, LogLevel, type HubConnection } from '@microsoft/signalr';
import { start, login, client, demo, waitFor } from './helpers.js';
import type { DevService } from '../src/index.js';

let svc: DevService;
before(async () => (svc = await start({ gameTickMs: 50, gameRoundSeconds: 1, gameIntermissionSeconds: 1 })));
after(async () => svc.close());

const connections: HubConnection[] = [];
after(async () => Promise.all(connections.map((c) => c.stop().catch(() => undefined))));

async function gameConnection(token: string) {
  const c = new HubConnectionBuilder().withUrl(`${svc.url}/hubs/game`, { accessTokenFactory: () => token }).configureLogging(LogLevel.None).build();
  connections.push(c);
  const got: { method: string; payload: any }[] = [];
  for (const m of ['FullState', 'GameSnapshot', 'GameEvent', 'RoomStateChanged']) c.on(m, (payload) => got.push({ method: m, payload }));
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
  assert.deepEqual(full.payload.snakes.map((s: { id: string }) => s.id), [a.user.id]);

  const gb = await gameConnection(b.accessToken);
  await gb.c.invoke('JoinGameRoom', voice, true);
  const room = await waitFor(() => ga.got.filter((e) => e.method === 'RoomStateChanged').at(-1)?.payload.members.length === 2 && ga.got.filter((e) => e.method === 'RoomStateChanged').at(-1), 2000, 'room state');
  assert.deepEqual(room.payload.members.map((m: { isSpectator: boolean }) => m.isSpectator).sort(), [false, true]);

  // Steering changes where the head goes.
  await ga.c.send('SendInput', 1, Math.PI / 2, false);
  await assert.rejects(ga.c.invoke('SendInput', 'x', 0, false), /sequence number/);
  const snaps = () => gb.got.filter((e) => e.method === 'GameSnapshot' && e.payload.snakes.length === 1 && e.payload.snakes[0].alive);
  await waitFor(() => snaps().length >= 6, 3000, 'snapshots');
  const heads = snaps().slice(-2).map((e) => e.payload.snakes[0].points[0] as [number, number]);
  assert.notDeepEqual(heads[0], heads[1], 'the snake moves');
  assert.equal(snaps().at(-1)!.payload.snakes.length, 1, 'a spectator has no snake');

  // One-second rounds: a round ends with its winner, and the next one starts.
  await waitFor(() => ga.got.find((e) => e.method === 'GameEvent' && e.payload.type === 'roundEnded'), 3000, 'round end');
  const ended = ga.got.find((e) => e.method === 'GameEvent' && e.payload.type === 'roundEnded')!.payload;
  assert.equal(ended.winnerName, 'Deniz Yılmaz');
  await waitFor(() => ga.got.some((e) => e.method === 'GameSnapshot' && e.payload.phase === 'intermission'), 3000, 'intermission');

  // Leaving the voice room leaves the game.
  await client(svc, a)('POST', `/channels/${voice}/voice/leave`);
  await waitFor(() => gb.got.filter((e) => e.method === 'RoomStateChanged').at(-1)?.payload.members.length === 1, 2000, 'left the game');
  await ga.c.stop();
  await gb.c.stop();
});
