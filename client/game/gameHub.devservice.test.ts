// @vitest-environment node
// The game hub connection with the real SignalR client against the real local service: queued
// joins and leaves, spectators without input, a refused join, and the hub closing under the user.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installMemoryStorage, until } from '../test/devservice';
import { useTestService } from '../test/serviceSession';
import { useToastStore } from '../stores/toastStore';
import { useGameStore } from './gameStore';
import { currentGameWorld, joinGame, leaveGame, sendGameInput, setGameHubUrl } from './gameHub';

installMemoryStorage();
const svc = useTestService();

let voice: string;
let me: string;
const room = () => svc.call('GET', `/__test/game/rooms/${voice}`);
const toasts = () => useToastStore.getState().toasts.map((toast) => toast.message);

beforeEach(async () => {
  const token = await svc.signIn('deniz');
  const lounge = await svc.serverNamed(token, 'Corvane Lounge');
  const channels = await svc.control<{ id: string; name: string }[]>(
    'GET',
    `/api/servers/${lounge.id}/channels`,
    undefined,
    token,
  );
  voice = channels.find((c) => c.name === 'Lounge')!.id;
  me = (await svc.control<{ id: string }>('GET', '/api/users/me', undefined, token)).id;
  await svc.control('POST', `/api/channels/${voice}/voice/join`, undefined, token);
  setGameHubUrl(`${svc.service.url}/hubs/game`);
  useToastStore.setState({ toasts: [] });
  useGameStore.getState().reset();
});

afterEach(async () => {
  await leaveGame();
});

describe('the game hub connection', () => {
  it('runs a leave asked during a join after it, leaving no connection behind', async () => {
    const joined = joinGame(voice, false);
    const left = leaveGame();
    await Promise.all([joined, left]);
    expect(useGameStore.getState().activeChannelId).toBeNull();
    expect(currentGameWorld()).toBeNull();
    await until(async () => (await room()).status === 404, 'the room to empty');
  });

  it('sends no input for a spectator; a player input starts at 1 and reaches the service', async () => {
    await joinGame(voice, true);
    expect(useGameStore.getState()).toMatchObject({ activeChannelId: voice, isSpectator: true });
    sendGameInput(1, false);
    await joinGame(voice, false);
    expect(useGameStore.getState().isSpectator).toBe(false);
    sendGameInput(0.5, true);
    const inputs = await until(async () => {
      const list = ((await room()).data as { inputs: { userId: string; seq: number; angle: number; boost: boolean }[] })
        .inputs;
      return list.length > 0 ? list : null;
    }, 'an input');
    expect(inputs.map((i) => [i.userId, i.seq, i.angle, i.boost])).toEqual([[me, 1, 0.5, true]]);
    await until(() => (currentGameWorld()?.frames.length ?? 0) > 0, 'a frame');
  });

  it('reports a refused join and an unexpected close with their toasts and leaves the store reset', async () => {
    await svc.control('POST', `/__test/game/users/${me}/fail-joins`, { count: 1 });
    await expect(joinGame(voice, false)).rejects.toThrow();
    expect(toasts()).toEqual(['Could not connect to the game']);
    expect([useGameStore.getState().activeChannelId, currentGameWorld()]).toEqual([null, null]);

    await joinGame(voice, false);
    await svc.control('POST', '/__test/hub/drop', { userId: me, mode: 'close-no-reconnect' });
    await until(() => useGameStore.getState().activeChannelId === null, 'the game to end');
    expect(toasts()).toEqual(['Could not connect to the game', 'The game has ended']);
  });
});
