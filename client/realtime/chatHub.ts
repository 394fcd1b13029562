// The chat hub connection: one start at a time, automatic reconnection, the groups the user
// wants (desired) brought in line with the groups the current connection joined, latency pings,
// and outgoing typing. Views see all of it through the connection store.
import { HubConnectionBuilder, HubConnectionState, LogLevel, type HubConnection } from '@microsoft/signalr';
import { chatHubUrl } from '../session/serviceSettings';
import { hasStoredSession } from '../session/tokenStorage';
import {
  getValidAccessToken,
  renewAfterUnauthorized,
  setRealtimeRestartHandler,
  setRealtimeStopHandler,
  tokenAfterUnauthorized,
} from '../session/tokens';
import { setSignOutRealtimeStop } from '../stores/authStore';
import { useConnectionStore } from '../stores/connectionStore';
import { catchUpConversation } from '../stores/conversationStore';
import { catchUpChannelTimeline } from '../stores/messageStore';
import { loadServer, reloadServerReadStates, useServerStore } from '../stores/serverStore';
import { registerChatEvents } from './events';
import { ListenerScope } from './scope';

/** Minimum token validity, in seconds, for a (re)connection. */
export const HUB_TOKEN_MIN_VALIDITY_SECONDS = 60;
/** Minimum token validity, in seconds, for a restart to go ahead instead of stopping. */
export const HUB_RESTART_MIN_VALIDITY_SECONDS = 30;
/** Waits before each automatic reconnection attempt; after the last the connection closes. */
export const RECONNECT_DELAYS_MS = [0, 1000, 3000, 5000, 10000];
export const PING_INTERVAL_MS = 20000;

// ---------------------------------------------------------------------------------------------
// What other parts plug in (presence, resynchronisation)

export interface HubPresenceHooks {
  /** Sends the preferred presence to the service after every (re)connection. */
  pushPreferredStatus(): Promise<void> | void;
  /** Shows the signed-in user's own status in the member lists. */
  setOwnMemberStatus(status: string): void;
  /** The status a connecting client shows: the stored preference, or online. */
  connectingStatus(): string;
}

const defaultPresenceHooks: HubPresenceHooks = {
  pushPreferredStatus: () => undefined,
  setOwnMemberStatus: () => undefined,
  connectingStatus: () => 'online',
};
let presenceHooks: HubPresenceHooks = defaultPresenceHooks;

/** The presence module installs how the hub's connection changes reach presence (null: nothing). */
export function setHubPresenceHooks(hooks: Partial<HubPresenceHooks> | null): void {
  presenceHooks = { ...defaultPresenceHooks, ...(hooks ?? {}) };
}

type ResyncTask = () => Promise<unknown> | unknown;
const resyncTasks = new Set<ResyncTask>();

/** Adds a reload to run after every reconnection (failures ignored); returns its removal. */
export function onHubResync(task: ResyncTask): () => void {
  resyncTasks.add(task);
  return () => {
    resyncTasks.delete(task);
  };
}

// ---------------------------------------------------------------------------------------------
// State

interface HubState {
  connection: HubConnection | null;
  scope: ListenerScope | null;
  startPromise: Promise<void> | null;
  pingTimeout: ReturnType<typeof setTimeout> | null;
  /** The access token the current connection last asked for (its negotiate and upgrade carry it). */
  connectionToken: string | null;
  desiredServerIds: Set<string>;
  joinedServerIds: Set<string>;
  /**
   * Every open timeline's channel group (a channel view, a thread panel), counted per view that
   * holds it open, so closing one view never drops a group another still shows.
   */
  desiredChannels: Map<string, number>;
  joinedChannelIds: Set<string>;
  desiredConversations: Map<string, number>;
  joinedConversationIds: Set<string>;
}

const state: HubState = {
  connection: null,
  scope: null,
  startPromise: null,
  pingTimeout: null,
  connectionToken: null,
  desiredServerIds: new Set(),
  joinedServerIds: new Set(),
  desiredChannels: new Map(),
  joinedChannelIds: new Set(),
  desiredConversations: new Map(),
  joinedConversationIds: new Set(),
};

let hubUrl: string = chatHubUrl;

/** Points the hub at another address (tests run the local service on a free port); null restores it. */
export function setChatHubUrl(url: string | null): void {
  hubUrl = url ?? chatHubUrl;
}

/** A copy of the group bookkeeping, for diagnostics and tests. */
export function hubGroupState() {
  return {
    desiredServerIds: [...state.desiredServerIds],
    joinedServerIds: [...state.joinedServerIds],
    desiredChannelIds: [...state.desiredChannels.keys()],
    joinedChannelIds: [...state.joinedChannelIds],
    desiredConversationIds: [...state.desiredConversations.keys()],
    joinedConversationIds: [...state.joinedConversationIds],
    connectionState: state.connection?.state ?? null,
  };
}

const store = () => useConnectionStore.getState();

function isConnected(connection: HubConnection | null): connection is HubConnection {
  return connection !== null && connection.state === HubConnectionState.Connected;
}

function clearJoined(): void {
  state.joinedServerIds = new Set();
  state.joinedChannelIds = new Set();
  state.joinedConversationIds = new Set();
}

function forgetWishes(): void {
  state.desiredServerIds = new Set();
  state.desiredChannels = new Map();
  state.desiredConversations = new Map();
}

function addWish(wishes: Map<string, number>, id: string): void {
  wishes.set(id, (wishes.get(id) ?? 0) + 1);
}

/** Drops one holder of the wish; true when nobody holds it any more. */
function dropWish(wishes: Map<string, number>, id: string): boolean {
  const count = wishes.get(id);
  if (count === undefined) return !wishes.has(id);
  if (count > 1) {
    wishes.set(id, count - 1);
    return false;
  }
  wishes.delete(id);
  return true;
}

function cancelPing(): void {
  if (state.pingTimeout !== null) clearTimeout(state.pingTimeout);
  state.pingTimeout = null;
}

/** True when a start failed because the service refused the token. */
export function isRefusedToken(error: unknown): boolean {
  const message = error instanceof Error ? error.message : String(error);
  return message.includes('Unauthorized') || message.includes("Status code '401'");
}

// ---------------------------------------------------------------------------------------------
// Latency

async function measureLatency(): Promise<void> {
  const connection = state.connection;
  if (!isConnected(connection)) {
    store().setLatency(null);
    return;
  }
  const started = performance.now();
  try {
    await connection.invoke('Ping');
    if (state.connection === connection) store().setLatency(Math.max(0, Math.round(performance.now() - started)));
  } catch {
    if (state.connection === connection) store().setLatency(null);
  }
}

function schedulePing(): void {
  cancelPing();
  const connection = state.connection;
  const timer = setTimeout(() => {
    if (state.pingTimeout === timer) state.pingTimeout = null;
    void measureLatency().then(() => {
      if (state.connection === connection && isConnected(connection) && state.pingTimeout === null) schedulePing();
    });
  }, PING_INTERVAL_MS);
  state.pingTimeout = timer;
}

function measureNowAndSchedule(): void {
  void measureLatency();
  schedulePing();
}

// ---------------------------------------------------------------------------------------------
// Groups

/** Brings the joined groups in line with the desired ones, one awaited invocation at a time. */
export async function reconcileJoins(): Promise<void> {
  const connection = state.connection;
  if (!isConnected(connection)) return;
  const current = () => state.connection === connection;

  for (const channelId of [...state.joinedChannelIds]) {
    if (state.desiredChannels.has(channelId)) continue;
    await connection.invoke('LeaveChannel', channelId);
    if (!current()) return;
    state.joinedChannelIds.delete(channelId);
  }
  for (const conversationId of [...state.joinedConversationIds]) {
    if (state.desiredConversations.has(conversationId)) continue;
    await connection.invoke('LeaveConversation', conversationId);
    if (!current()) return;
    state.joinedConversationIds.delete(conversationId);
  }
  for (const serverId of [...state.joinedServerIds]) {
    if (state.desiredServerIds.has(serverId)) continue;
    await connection.invoke('LeaveServer', serverId);
    if (!current()) return;
    state.joinedServerIds.delete(serverId);
  }
  for (const serverId of [...state.desiredServerIds]) {
    if (state.joinedServerIds.has(serverId)) continue;
    await connection.invoke('JoinServer', serverId);
    if (!current()) return;
    state.joinedServerIds.add(serverId);
  }
  for (const channelId of [...state.desiredChannels.keys()]) {
    if (state.joinedChannelIds.has(channelId)) continue;
    await connection.invoke('JoinChannel', channelId);
    if (!current()) return;
    state.joinedChannelIds.add(channelId);
  }
  for (const conversationId of [...state.desiredConversations.keys()]) {
    if (state.joinedConversationIds.has(conversationId)) continue;
    await connection.invoke('JoinConversation', conversationId);
    if (!current()) return;
    state.joinedConversationIds.add(conversationId);
  }
  // A timeline closed while its join was on the way: its group is left now, not at some later pass.
  const stale = (joined: Set<string>, wishes: Map<string, number>) => [...joined].some((id) => !wishes.has(id));
  if (
    stale(state.joinedChannelIds, state.desiredChannels) ||
    stale(state.joinedConversationIds, state.desiredConversations)
  )
    await reconcileJoins();
}

async function reconcileQuietly(): Promise<void> {
  try {
    await reconcileJoins();
  } catch (error) {
    console.warn('[realtime] joining the hub groups failed', error);
  }
}

function quietly(task: () => Promise<unknown>): void {
  try {
    void task().catch(() => undefined);
  } catch {
    // A failed reload catches up on the next event.
  }
}

/**
 * After every connection, once the groups are joined: each open timeline (channel, thread,
 * conversation) takes what was said while the hub was away, merged by id. After a reconnection
 * (the user had been connected before in this run) also the active server with its read state,
 * the read states of the other joined servers, and the reloads other parts registered (the
 * conversation list, the notification center, the friends overview). All at once, failures ignored.
 */
function resyncAfterConnect(reconnected: boolean): void {
  const open = openTimelines();
  for (const channelId of open.channelIds) quietly(() => catchUpChannelTimeline(channelId));
  for (const conversationId of open.conversationIds) quietly(() => catchUpConversation(conversationId));
  if (!reconnected) return;
  const activeServerId = useServerStore.getState().activeServerId;
  if (activeServerId !== null) quietly(() => loadServer(activeServerId));
  // The other servers joined in this run keep their badges right too.
  for (const serverId of state.desiredServerIds)
    if (serverId !== activeServerId) quietly(() => reloadServerReadStates(serverId));
  for (const task of [...resyncTasks]) quietly(async () => task());
}

// ---------------------------------------------------------------------------------------------
// Connection life

function createConnection(): HubConnection {
  const connection = new HubConnectionBuilder()
    .withUrl(hubUrl, {
      accessTokenFactory: async () => {
        const token = await getValidAccessToken({ minValiditySeconds: HUB_TOKEN_MIN_VALIDITY_SECONDS });
        if (state.connection === connection) state.connectionToken = token;
        return token ?? '';
      },
    })
    .withAutomaticReconnect(RECONNECT_DELAYS_MS)
    .configureLogging(LogLevel.Warning)
    .build();

  connection.onreconnecting(() => {
    if (state.connection !== connection) return;
    cancelPing();
    store().setStatus('connecting');
    store().setLatency(null);
    presenceHooks.setOwnMemberStatus(presenceHooks.connectingStatus());
  });

  connection.onreconnected(() => {
    if (state.connection !== connection) return;
    clearJoined();
    store().setStatus('connected');
    void presenceHooks.pushPreferredStatus();
    void (async () => {
      try {
        await reconcileJoins();
      } catch (error) {
        if (state.connection !== connection) return;
        console.warn('[realtime] rejoining the hub groups after a reconnect failed', error);
        store().setStatus('error');
        store().setLatency(null);
        return;
      }
      if (state.connection !== connection) return;
      measureNowAndSchedule();
      resyncAfterConnect(true);
    })();
  });

  connection.onclose(() => {
    // A replaced connection's late close must not touch its successor.
    if (state.connection !== null && state.connection !== connection) return;
    clearJoined();
    cancelPing();
    store().setStatus('disconnected');
    store().setLatency(null);
    presenceHooks.setOwnMemberStatus('offline');
  });

  return connection;
}

/** Connects (when not connected yet) and settles: status, latency, presence, groups, resync. */
async function connectAndSettle(connection: HubConnection, hadConnectedBefore: boolean): Promise<void> {
  if (connection.state === HubConnectionState.Disconnected) await connection.start();
  if (state.connection !== connection) return;
  store().setStatus('connected');
  measureNowAndSchedule();
  void presenceHooks.pushPreferredStatus();
  await reconcileJoins();
  if (state.connection === connection) resyncAfterConnect(hadConnectedBefore);
}

async function teardown(keepWishes: boolean): Promise<void> {
  clearJoined();
  cancelPing();
  store().setLatency(null);
  if (!keepWishes) forgetWishes();
  const connection = state.connection;
  const scope = state.scope;
  if (!connection) return;
  state.connection = null;
  state.scope = null;
  state.connectionToken = null;
  scope?.dispose();
  if (connection.state !== HubConnectionState.Disconnected) {
    try {
      await connection.stop();
    } catch (error) {
      console.warn('[realtime] stopping the hub connection failed', error);
    }
  }
}

async function runStart(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: HUB_TOKEN_MIN_VALIDITY_SECONDS });
  if (token === null) {
    store().setStatus('disconnected');
    store().setLatency(null);
    return;
  }
  if (isConnected(state.connection)) {
    await reconcileQuietly();
    return;
  }

  await teardown(true);
  const connection = createConnection();
  const scope = new ListenerScope();
  registerChatEvents(scope, connection, { leaveChannel, leaveServer });
  state.connection = connection;
  state.scope = scope;

  const hadConnectedBefore = store().hasConnectedOnce;
  store().setStatus('connecting');
  try {
    await connectAndSettle(connection, hadConnectedBefore);
    return;
  } catch (error) {
    if (state.connection !== connection) return;
    if (!isRefusedToken(error)) {
      console.warn('[realtime] the chat hub could not start', error);
      store().setStatus('error');
      store().setLatency(null);
      return;
    }
  }

  // The service refused the token: one renewal (none when another caller replaced the token
  // meanwhile), then one more attempt.
  const renewed = tokenAfterUnauthorized(await renewAfterUnauthorized(state.connectionToken));
  if (state.connection !== connection) return;
  if (renewed === null) {
    store().setStatus('disconnected');
    store().setLatency(null);
    return;
  }
  try {
    await connectAndSettle(connection, hadConnectedBefore);
  } catch (error) {
    if (state.connection !== connection) return;
    console.warn('[realtime] the chat hub could not start after renewing the session', error);
    store().setStatus(isRefusedToken(error) ? 'disconnected' : 'error');
    store().setLatency(null);
  }
}

/** Connects if not connected; when connected, only brings the groups in line. One start at a time. */
export function startSignalR(): Promise<void> {
  if (state.startPromise) return state.startPromise;
  const run = runStart().finally(() => {
    if (state.startPromise === run) state.startPromise = null;
  });
  state.startPromise = run;
  return run;
}

/** Closes the connection and forgets every wish. */
export async function stopSignalR(): Promise<void> {
  await teardown(false);
  store().setStatus('disconnected');
  store().setLatency(null);
  presenceHooks.setOwnMemberStatus('offline');
}

/** Replaces the connection by a new one, keeping the wishes; stops when no usable token is left. */
export async function restartSignalR(): Promise<void> {
  const token = await getValidAccessToken({ minValiditySeconds: HUB_RESTART_MIN_VALIDITY_SECONDS });
  if (token === null) {
    await stopSignalR();
    return;
  }
  await teardown(true);
  const running = state.startPromise;
  if (running) await running.catch(() => undefined);
  await startSignalR();
}

// ---------------------------------------------------------------------------------------------
// Join and leave

// The join and leave operations never reject: a refused invocation leaves that group as it was,
// and the next pass (join, reconnect or restart) tries again.
async function honourWish(): Promise<void> {
  if (!hasStoredSession()) return;
  const connection = state.connection;
  if (!connection || connection.state === HubConnectionState.Disconnected) {
    void startSignalR();
    return;
  }
  await reconcileQuietly();
}

export async function joinServer(serverId: string): Promise<void> {
  state.desiredServerIds.add(serverId);
  await honourWish();
}

export async function leaveServer(serverId: string): Promise<void> {
  state.desiredServerIds.delete(serverId);
  const connection = state.connection;
  if (!connection || connection.state === HubConnectionState.Disconnected) {
    state.joinedServerIds.delete(serverId);
    return;
  }
  await reconcileQuietly();
}

/** Holds the channel's group (a channel view or a thread panel opened); one leave per join. */
export async function joinChannel(channelId: string): Promise<void> {
  addWish(state.desiredChannels, channelId);
  await honourWish();
}

export async function leaveChannel(channelId: string): Promise<void> {
  if (!dropWish(state.desiredChannels, channelId)) return;
  if (state.joinedChannelIds.has(channelId)) await reconcileQuietly();
}

export async function joinConversation(conversationId: string): Promise<void> {
  addWish(state.desiredConversations, conversationId);
  await honourWish();
}

export async function leaveConversation(conversationId: string): Promise<void> {
  if (!dropWish(state.desiredConversations, conversationId)) return;
  if (state.joinedConversationIds.has(conversationId)) await reconcileQuietly();
}

/** The channels (and threads) and conversations whose timelines are open. */
export function openTimelines(): { channelIds: string[]; conversationIds: string[] } {
  return { channelIds: [...state.desiredChannels.keys()], conversationIds: [...state.desiredConversations.keys()] };
}

// ---------------------------------------------------------------------------------------------
// Outgoing typing (the composers throttle it with createTypingThrottle)

function sendQuietly(method: string, id: string): void {
  const connection = state.connection;
  if (!isConnected(connection)) return;
  connection.invoke(method, id).catch(() => undefined);
}

export function sendTyping(channelId: string): void {
  sendQuietly('StartTyping', channelId);
}

export function sendConversationTyping(conversationId: string): void {
  sendQuietly('StartConversationTyping', conversationId);
}

// A renewal that asks for it restarts the hub; the forced sign-out and sign-out stop it.
setRealtimeRestartHandler(restartSignalR);
setRealtimeStopHandler(stopSignalR);
setSignOutRealtimeStop(stopSignalR);
