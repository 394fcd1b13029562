// The game hub connection: joins and leaves run one after another; each connection has its own
// world buffer and its own input sequence, and its handlers act only while it is the current one,
// so a late event of a replaced connection never reaches the store or the new world.
import { HubConnectionBuilder, HubConnectionState, LogLevel, type HubConnection } from '@microsoft/signalr';
import { t } from '../i18n';
import { gameHubUrl } from '../session/serviceSettings';
import { getValidAccessToken } from '../session/tokens';
import { registerSignOutReset } from '../stores/authStore';
import { toast } from '../stores/toastStore';
import { useGameStore } from './gameStore';
import { GameWorld } from './world';
import { installVoiceParts } from '../voice/voiceParts';

const RECONNECT_DELAYS_MS = [0, 2000, 10000, 30000];
const TOKEN_MIN_VALIDITY_SECONDS = 60;

type Payload = Record<string, unknown>;

interface Session {
  connection: HubConnection;
  world: GameWorld;
  channelId: string | null;
  spectator: boolean;
  sequence: number;
}

let current: Session | null = null;
let hubUrl = gameHubUrl;
let queue: Promise<unknown> = Promise.resolve();

/** Points the game at another hub address (tests); null restores the service's. */
export function setGameHubUrl(url: string | null): void {
  hubUrl = url ?? gameHubUrl;
}

/** Runs `operation` after every earlier one has finished, whatever their outcome. */
function enqueue<T>(operation: () => Promise<T>): Promise<T> {
  const run = queue.then(operation, operation);
  queue = run.catch(() => undefined);
  return run;
}

const asPayload = (value: unknown): Payload =>
  typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Payload) : {};
const clock = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

function build(session: () => Session | null): HubConnection {
  const connection = new HubConnectionBuilder()
    .withUrl(hubUrl, {
      accessTokenFactory: async () =>
        (await getValidAccessToken({ minValiditySeconds: TOKEN_MIN_VALIDITY_SECONDS })) ?? '',
    })
    .withAutomaticReconnect(RECONNECT_DELAYS_MS)
    .configureLogging(LogLevel.Warning)
    .build();
  /** The session this connection serves, while it is the current one. */
  const mine = () => {
    const s = session();
    return s && current === s && s.connection === connection ? s : null;
  };
  const store = () => useGameStore.getState();

  // Full states and snapshots both go into the world, stamped with their arrival, and carry the meta.
  const worldUpdate = (method: string, apply: (world: GameWorld, payload: Payload, time: number) => void) =>
    connection.on(method, (raw: unknown) => {
      const s = mine();
      if (!s) return;
      const payload = asPayload(raw);
      apply(s.world, payload, clock());
      store().applyMeta(payload);
    });
  worldUpdate('FullState', (world, payload, time) => world.applyFullState(payload, time));
  worldUpdate('GameSnapshot', (world, payload, time) => world.applySnapshot(payload, time));
  connection.on('GameEvent', (raw: unknown) => {
    if (mine()) store().applyGameEvent(asPayload(raw));
  });
  connection.on('RoomStateChanged', (raw: unknown) => {
    if (mine()) store().applyRoomState(asPayload(raw));
  });

  // eslint-disable-next-line @typescript-eslint/no-misused-promises -- every failure is caught inside
  connection.onreconnected(async () => {
    const s = mine();
    if (!s || s.channelId === null) return;
    // A reconnection is a new connection on the service's side: its inputs count from 1 again.
    s.sequence = 0;
    try {
      await connection.invoke('JoinGameRoom', s.channelId, s.spectator);
    } catch (error) {
      if (mine() !== s) return;
      console.warn('[game] rejoining after a reconnection failed', error);
      current = null;
      s.channelId = null;
      store().gameLeft();
      toast.error(t('game.snake.reconnectFailed'));
      await connection.stop().catch(() => undefined);
    }
  });
  connection.onclose(() => {
    const s = mine();
    if (!s) return;
    current = null;
    if (s.channelId === null) return;
    s.channelId = null;
    store().gameLeft();
    toast.error(t('game.snake.ended'));
  });
  return connection;
}

async function disconnect(): Promise<void> {
  const s = current;
  current = null;
  if (s) s.channelId = null;
  useGameStore.getState().gameLeft();
  if (!s) return;
  await s.connection.invoke('LeaveGameRoom').catch(() => undefined);
  await s.connection.stop().catch(() => undefined);
}

/** Connects and joins the channel's game; fails towards the caller after showing its toast. */
export function joinGame(channelId: string, spectator: boolean): Promise<void> {
  return enqueue(async () => {
    await disconnect();
    let session: Session | null = null;
    const connection = build(() => session);
    session = { connection, world: new GameWorld(), channelId, spectator, sequence: 0 };
    current = session;
    try {
      await connection.start();
      await connection.invoke('JoinGameRoom', channelId, spectator);
      if (current !== session) throw new Error('the game was left while joining');
    } catch (error) {
      if (current === session) current = null;
      session.channelId = null;
      await connection.stop().catch(() => undefined);
      toast.error(t('game.snake.connectFailed'));
      throw error;
    }
    useGameStore.getState().gameJoined(channelId, spectator);
  });
}

/** Leaves the game and disconnects (queued after any join under way). Never fails. */
export function leaveGame(): Promise<void> {
  return enqueue(disconnect);
}

/** Sends the steering input when connected as a player; errors are ignored. */
export function sendGameInput(angle: number, boost: boolean): void {
  const s = current;
  if (!s || s.spectator || s.channelId === null || s.connection.state !== HubConnectionState.Connected) return;
  s.sequence += 1;
  s.connection.send('SendInput', s.sequence, angle, boost).catch(() => undefined);
}

/** The world of the current connection, for drawing. */
export function currentGameWorld(): GameWorld | null {
  return current?.world ?? null;
}

// Leaving a voice channel's room leaves its game too (a lost media server does not), and signing
// out ends any game.
installVoiceParts({ leaveChannelGame: () => void leaveGame() });
registerSignOutReset('game', () => void leaveGame());
