import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelRecord, MemberRecord, ServerRecord } from '../api/types';
import { sessionAnswer } from '../session/testFetch';
import { reloadStoredSession, writeSignedInSession } from '../session/tokenStorage';
import { setSignOutRealtimeStop, useAuthStore } from '../stores/authStore';
import { useConnectionStore } from '../stores/connectionStore';
import { useServerStore } from '../stores/serverStore';
import { useVoiceStore } from '../stores/voiceStore';
import { allChatEventHandlers, chatEventHandlers, setHubVoiceHooks } from './events';
import './socialEvents';
import { createTypingThrottle, showTyping, TYPING_EXPIRY_MS } from './typing';

const ME = 'user-1';
const server = { id: 's1', name: 'S', currentUserPermissions: [] } as unknown as ServerRecord;
const channels = [
  { id: 'c1', serverId: 's1', type: 'text' },
  { id: 'v1', serverId: 's1', type: 'voice' },
] as unknown as ChannelRecord[];
const member = (userId: string) =>
  ({ userId, isMuted: false, isTextMuted: false, timedOutUntil: null }) as unknown as MemberRecord;

function hubOperations() {
  const calls: string[] = [];
  return {
    calls,
    ops: {
      leaveChannel: async (id: string) => void calls.push(`leaveChannel:${id}`),
      leaveServer: async (id: string) => void calls.push(`leaveServer:${id}`),
    },
  };
}

function seedServer() {
  const store = useServerStore.getState();
  store.setServers([server]);
  store.setChannels('s1', channels);
  store.setMembers('s1', [member(ME), member('user-2')]);
  store.setActiveServer('s1');
  store.setActiveChannel('c1');
}

beforeEach(() => {
  reloadStoredSession();
  writeSignedInSession(sessionAnswer('access-1', 'refresh-1', ME));
  useServerStore.getState().reset();
  useVoiceStore.getState().resetAll();
  useConnectionStore.getState().reset();
});

afterEach(() => {
  vi.useRealTimers();
  setHubVoiceHooks(null);
  setSignOutRealtimeStop(null);
});

describe('server membership events', () => {
  it.each([
    ['a ban that is not active', { serverId: 's1', userId: ME, isActive: false }],
    ['a ban of someone else', { serverId: 's1', userId: 'user-2', isActive: true }],
  ])('%s changes nothing', async (_name, payload) => {
    seedServer();
    const before = useServerStore.getState();
    const { calls, ops } = hubOperations();
    chatEventHandlers(ops).ServerBanStateChanged(payload);
    await Promise.resolve();
    expect(useServerStore.getState()).toBe(before);
    expect(calls).toEqual([]);
  });

  it('an active ban of the signed-in user leaves voice, the open channel and the server group, then drops the server', async () => {
    seedServer();
    useVoiceStore.setState({ activeChannelId: 'v1' });
    const leaveVoice = vi.fn();
    setHubVoiceHooks({ leaveVoiceChannel: leaveVoice });
    const { calls, ops } = hubOperations();
    chatEventHandlers(ops).ServerBanStateChanged({ serverId: 's1', userId: ME, isActive: true });
    await vi.waitFor(() => expect(useServerStore.getState().servers).toEqual([]));
    expect(calls).toEqual(['leaveChannel:c1', 'leaveServer:s1']);
    expect(leaveVoice).toHaveBeenCalledTimes(1);
    expect(useServerStore.getState().activeServerId).toBeNull();
  });

  it('mute, text mute and time-out reach the member records; the server mute also reaches the voice session', () => {
    seedServer();
    const syncMute = vi.fn();
    setHubVoiceHooks({ syncServerVoiceMuteState: syncMute });
    const handlers = chatEventHandlers(hubOperations().ops);
    handlers.ServerMuteStateChanged({ serverId: 's1', isMuted: true });
    handlers.ServerTextMuteStateChanged({ serverId: 's1', isTextMuted: true });
    handlers.ServerTimeoutStateChanged({ serverId: 's1', userId: 'user-2', timedOutUntil: '2030-01-01T00:00:00Z' });
    handlers.ServerMuteStateChanged({ serverId: 's1' });
    const members = useServerStore.getState().members.s1;
    expect(members.find((m) => m.userId === ME)).toMatchObject({ isMuted: true, isTextMuted: true });
    expect(members.find((m) => m.userId === 'user-2')).toMatchObject({
      isMuted: false,
      timedOutUntil: '2030-01-01T00:00:00Z',
    });
    return vi.waitFor(() => expect(syncMute.mock.calls).toEqual([['s1', true]]));
  });

  it('a revoked platform access signs the user out', async () => {
    useAuthStore.getState().initFromStorage();
    const stop = vi.fn();
    setSignOutRealtimeStop(stop);
    chatEventHandlers(hubOperations().ops).PlatformAccessRevoked({});
    await vi.waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(false));
    expect(stop).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem('accessToken')).toBeNull();
  });
});

describe('typing', () => {
  it('an indicator repeated every second stays, and goes 3 s after the last repeat', () => {
    vi.useFakeTimers();
    const entry = { channelId: 'c1', userId: 'user-2', username: 'mert', displayName: 'Mert' };
    const handlers = chatEventHandlers(hubOperations().ops);
    for (let second = 0; second < 5; second += 1) {
      handlers.TypingStarted(entry);
      vi.advanceTimersByTime(1000);
      expect(useConnectionStore.getState().typing.c1).toEqual([entry]);
    }
    vi.advanceTimersByTime(TYPING_EXPIRY_MS - 1000 - 1);
    expect(useConnectionStore.getState().typing.c1).toEqual([entry]);
    vi.advanceTimersByTime(1);
    expect(useConnectionStore.getState().typing.c1).toBeUndefined();
  });

  it('keeps one entry per person per place, and a timer that fires after a reset removes nothing', () => {
    vi.useFakeTimers();
    showTyping('conv-1', { channelId: 'conv-1', userId: 'a', username: 'a', displayName: 'A' });
    showTyping('conv-1', { channelId: 'conv-1', userId: 'b', username: 'b', displayName: 'B' });
    showTyping('conv-1', { channelId: 'conv-1', userId: 'a', username: 'a', displayName: 'A again' });
    expect(useConnectionStore.getState().typing['conv-1'].map((e) => e.displayName)).toEqual(['B', 'A again']);
    useConnectionStore.getState().reset();
    const afterReset = useConnectionStore.getState();
    vi.advanceTimersByTime(TYPING_EXPIRY_MS);
    expect(useConnectionStore.getState()).toBe(afterReset);
  });

  it.each([
    ['a channel or thread', 'TypingStarted', 'NewMessage', { channelId: 'c1' }],
    [
      'a direct or group conversation',
      'ConversationTypingStarted',
      'ConversationMessageCreated',
      { conversationId: 'c1' },
    ],
  ])(
    "a message in %s ends its author's typing entry there at once, and only theirs",
    (_name, typingMethod, messageMethod, place) => {
      vi.useFakeTimers();
      const handlers = allChatEventHandlers(hubOperations().ops);
      for (const userId of ['user-2', 'user-3'])
        handlers[typingMethod]({ ...place, userId, username: userId, displayName: userId });
      handlers[messageMethod]({
        ...place,
        id: 'm1',
        authorId: 'user-2',
        content: 'hi',
        createdAt: '2026-01-01T00:00:00Z',
        reactions: [],
      });
      expect(useConnectionStore.getState().typing.c1.map((entry) => entry.userId)).toEqual(['user-3']);
      handlers[typingMethod]({ ...place, userId: 'user-2', username: 'user-2', displayName: 'user-2' });
      vi.advanceTimersByTime(TYPING_EXPIRY_MS - 1);
      expect(useConnectionStore.getState().typing.c1.map((entry) => entry.userId)).toEqual(['user-3', 'user-2']);
    },
  );

  it('outgoing typing is sent at most once every 2000 ms', () => {
    let now = 0;
    const send = vi.fn();
    const typed = createTypingThrottle(send, 2000, () => now);
    for (now = 0; now <= 4500; now += 250) typed();
    expect(send).toHaveBeenCalledTimes(3); // at 0, 2000 and 4000
  });
});

describe('the connection store', () => {
  it('remembers the first connection until reset, and leaves the state alone when nothing changes', () => {
    const store = useConnectionStore.getState();
    store.setStatus('error');
    expect(useConnectionStore.getState().hasConnectedOnce).toBe(false);
    store.setStatus('connected');
    store.setStatus('connecting');
    expect(useConnectionStore.getState()).toMatchObject({ status: 'connecting', hasConnectedOnce: true });
    const same = useConnectionStore.getState();
    store.setStatus('connecting');
    store.clearTyping('nowhere', 'nobody');
    expect(useConnectionStore.getState()).toBe(same);
    store.setLatency(12.6);
    expect(useConnectionStore.getState().latencyMs).toBe(13);
    store.reset();
    expect(useConnectionStore.getState()).toMatchObject({
      status: 'disconnected',
      hasConnectedOnce: false,
      latencyMs: null,
      typing: {},
    });
  });
});
