// The session controller against a scripted media room and the real microphone pipeline (noise
// suppression off and gain 100, so the captured track is published as it is): joins and their
// supersession, the microphone state machine, deafen, a lost media server, and the pending-leave
// queue with its per-user rule.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ScriptedEngine, ScriptedRemote, ScriptedTrack } from '../test/scriptedRoom';
import { reloadStoredSession } from '../session/tokenStorage';
import { makeToken } from '../session/testFetch';
import { useAuthStore } from '../stores/authStore';
import { usePreferencesStore } from '../stores/preferencesStore';
import { useServerStore } from '../stores/serverStore';
import { useToastStore } from '../stores/toastStore';
import { useVoiceStore } from '../stores/voiceStore';
import { userRecord } from '../test/records';
import { controllerState, resetControllerState } from './controllerState';
import * as cues from './cues';
import { useJoinProblemStore } from './joinProblem';
import { setMediaEngine } from './media';
import { flushPendingLeaves, resetPendingLeaveFlushing, sendLeaveCall } from './pendingLeaves';
import { readPendingLeaves, readResumeRecord, writePendingLeaves } from './sessionRecords';
import { voiceParts } from './voiceParts';
import './microphone';
import './remoteAudio';

const api = vi.hoisted(() => ({
  join: vi.fn(),
  leave: vi.fn(),
  joinConversation: vi.fn(),
  leaveConversation: vi.fn(),
}));

vi.mock('../api', () => ({
  channelVoiceApi: { join: api.join, leave: api.leave },
  conversationApi: {
    joinVoice: api.joinConversation,
    leaveVoice: api.leaveConversation,
    pingVoice: vi.fn(),
    getVoiceParticipants: vi.fn(),
  },
}));

const authFetch = vi.hoisted(() => vi.fn());
vi.mock('../session/tokens', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../session/tokens')>()),
  authFetch,
}));

const {
  joinVoiceChannel,
  joinConversationVoice,
  leaveActiveVoiceSession,
  setPushToTalkActive,
  syncServerVoiceMuteState,
  toggleDeafen,
  toggleMute,
  grantCapabilities,
} = await import('./controller');

const ME = 'u-me';
const SERVER = 's1';
let engine: ScriptedEngine;

function signIn(userId: string): void {
  localStorage.setItem('accessToken', makeToken(3600));
  localStorage.setItem('user', JSON.stringify({ id: userId, username: userId }));
  reloadStoredSession();
  useAuthStore.setState({ user: userRecord(userId), isAuthenticated: true });
}

const grant = (extra: Record<string, unknown> = {}) => ({
  url: 'ws://media.test',
  token: 'media-token',
  participants: [],
  ...extra,
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const toasts = () => useToastStore.getState().toasts.map((toast) => toast.message);
const leaveCalls = () => api.leave.mock.calls.map((call) => call[0]);

beforeEach(() => {
  resetControllerState();
  resetPendingLeaveFlushing();
  useVoiceStore.getState().resetAll();
  useToastStore.setState({ toasts: [] });
  usePreferencesStore.setState({ noiseSuppressionEnabled: false, inputGain: 100, voiceActivationMode: 'open-mic' });
  useServerStore.setState({
    channels: {
      [SERVER]: [
        { id: 'v1', serverId: SERVER, name: 'Lounge', type: 'voice' },
        { id: 'v2', serverId: SERVER, name: 'Den', type: 'voice' },
      ] as never,
    },
    members: { [SERVER]: [{ userId: ME, isMuted: false }] as never },
  });
  engine = new ScriptedEngine(ME);
  setMediaEngine(engine);
  api.join.mockImplementation(async () => grant());
  api.leave.mockResolvedValue(undefined);
  signIn(ME);
  vi.spyOn(cues, 'playJoinCue').mockImplementation(() => undefined);
  vi.spyOn(cues, 'playLeaveCue').mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  api.join.mockReset();
  api.leave.mockReset();
  authFetch.mockReset();
  setMediaEngine(null);
});

describe('joining and leaving', () => {
  it('takes the grant defaults: the microphone unless denied, a screen share in channels only', () => {
    const cases: [Record<string, boolean | undefined>, 'channel' | 'conversation', boolean, boolean][] = [
      [{}, 'channel', true, true],
      [{}, 'conversation', true, false],
      [{ canPublishMicrophone: false, canShareScreen: true }, 'conversation', false, true],
      [{ canShareScreen: false }, 'channel', true, false],
    ];
    for (const [given, scope, microphone, screen] of cases) {
      expect(grantCapabilities(given, scope)).toEqual({ canPublishMicrophone: microphone, canShareScreen: screen });
    }
  });

  it('joins a channel: connects with the grant, publishes the microphone open, stores the resume record and plays the join cue', async () => {
    await joinVoiceChannel('v1');
    const voice = useVoiceStore.getState();
    expect(engine.room.connectedWith).toEqual({ url: 'ws://media.test', token: 'media-token' });
    expect(voice).toMatchObject({
      activeScope: 'channel',
      activeChannelId: 'v1',
      connecting: false,
      isMuted: false,
      canPublishMicrophone: true,
    });
    expect(voice.participants.map((p) => p.userId)).toEqual([ME]);
    expect(controllerState.currentPublishedAudioTrack).not.toBeNull();
    expect(engine.room.localParticipant.microphoneCalls.at(-1)).toBe(true);
    expect(readResumeRecord()).toEqual({ scope: 'channel', roomId: 'v1', serverId: SERVER });
    expect(cues.playJoinCue).toHaveBeenCalledTimes(1);
  });

  it('shows the room joined, with the others in it, while the microphone is still being captured', async () => {
    engine.prepare = (room) => room.remotes.set('u-other', new ScriptedRemote('u-other', 'Other'));
    const capture = deferred<ScriptedTrack>();
    vi.spyOn(engine, 'createLocalAudioTrack').mockImplementationOnce(() => capture.promise);
    const joining = joinVoiceChannel('v1');
    await vi.waitFor(() => expect(useVoiceStore.getState().connecting).toBe(false));
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: 'channel', activeChannelId: 'v1' });
    expect(useVoiceStore.getState().participants.map((p) => p.userId)).toEqual([ME, 'u-other']);
    expect(cues.playJoinCue).toHaveBeenCalledTimes(1);
    expect(controllerState.currentPublishedAudioTrack).toBeNull();

    capture.resolve(new ScriptedTrack());
    await joining;
    expect(controllerState.currentPublishedAudioTrack).not.toBeNull();
    expect(engine.room.localParticipant.microphoneCalls.at(-1)).toBe(true);
    expect(useVoiceStore.getState()).toMatchObject({ connecting: false, isMuted: false });
  });

  it('does nothing for the room already live, and moves between rooms without a leave cue', async () => {
    await joinVoiceChannel('v1');
    await joinVoiceChannel('v1');
    expect(api.join).toHaveBeenCalledTimes(1);

    const first = engine.room;
    await joinVoiceChannel('v2');
    expect(leaveCalls()).toEqual(['v1']);
    expect(first.disconnected).toBe(true);
    expect(cues.playLeaveCue).not.toHaveBeenCalled();
    expect(cues.playJoinCue).toHaveBeenCalledTimes(2);
    expect(readResumeRecord()?.roomId).toBe('v2');
    expect(useVoiceStore.getState().activeChannelId).toBe('v2');
  });

  it('a failed join call still tells the service, removes the resume record and leaves the store reset', async () => {
    await joinVoiceChannel('v1');
    api.join.mockRejectedValueOnce(new Error('offline'));
    await joinVoiceChannel('v2');
    expect(leaveCalls()).toEqual(['v1', 'v2']);
    expect(readResumeRecord()).toBeNull();
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, connecting: false });
    expect(toasts()).toContain('The voice channel could not be joined.');
  });

  it('a leave during the join call supersedes the join: it disconnects, drops its capture, tells the service and writes nothing', async () => {
    const answer = deferred<ReturnType<typeof grant>>();
    api.join.mockImplementationOnce(() => answer.promise);
    const joining = joinVoiceChannel('v1');
    expect(useVoiceStore.getState().connecting).toBe(true);
    const leaving = leaveActiveVoiceSession();
    answer.resolve(grant());
    await Promise.all([joining, leaving]);
    expect(leaveCalls()).toEqual(['v1']);
    expect(engine.rooms).toHaveLength(0);
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, activeChannelId: null, connecting: false });
    expect(controllerState.currentRoom).toBeNull();
    expect(readResumeRecord()).toBeNull();
  });

  it('a leave while the room connects closes the room and releases nothing twice', async () => {
    const gate = deferred<void>();
    engine.prepare = (room) => {
      room.connectGate = gate.promise;
    };
    const joining = joinVoiceChannel('v1');
    await vi.waitFor(() => expect(engine.rooms).toHaveLength(1));
    const leaving = leaveActiveVoiceSession();
    gate.resolve();
    await Promise.all([joining, leaving]);
    expect(engine.room.disconnected).toBe(true);
    expect(controllerState.currentLocalAudioTrack).toBeNull();
    expect(useVoiceStore.getState().activeChannelId).toBeNull();
    expect(leaveCalls()).toEqual(['v1']);
  });

  it("plays the cues for others coming and going, and leaves the channel's game with the room but not with a lost media server", async () => {
    const leaveGame = vi.spyOn(voiceParts, 'leaveChannelGame').mockImplementation(() => undefined);
    await joinVoiceChannel('v1');
    engine.room.join(new ScriptedRemote('u-other', 'Other'));
    engine.room.leave('u-other');
    expect([vi.mocked(cues.playJoinCue).mock.calls.length, vi.mocked(cues.playLeaveCue).mock.calls.length]).toEqual([
      2, 1,
    ]);
    await leaveActiveVoiceSession();
    expect(leaveGame).toHaveBeenCalledTimes(1);
    await joinVoiceChannel('v1');
    engine.room.lose();
    expect(leaveGame).toHaveBeenCalledTimes(1);
  });

  it('a lost media server resets the session silently: no leave call, no cue, the resume record stays', async () => {
    await joinVoiceChannel('v1');
    const remote = new ScriptedRemote('u-other', 'Other');
    engine.room.join(remote);
    expect(useVoiceStore.getState().participants.map((p) => p.userId)).toEqual([ME, 'u-other']);
    engine.room.lose();
    expect(useVoiceStore.getState()).toMatchObject({ activeScope: null, participants: [] });
    expect(controllerState.currentRoom).toBeNull();
    expect(api.leave).not.toHaveBeenCalled();
    expect(cues.playLeaveCue).not.toHaveBeenCalled();
    expect(readResumeRecord()?.roomId).toBe('v1');
    // Its listeners are gone: a late event of the old room changes nothing.
    engine.rooms[0].join(new ScriptedRemote('u-late'));
    expect(useVoiceStore.getState().participants).toEqual([]);
  });

  it("a media server that cannot be reached is named in the voice view's notice, and the next join clears it", async () => {
    engine.prepare = (room) => (room.connectFailure = new Error('could not establish signal connection'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await joinVoiceChannel('v1');
    expect(useJoinProblemStore.getState().problem).toEqual({
      scope: 'channel',
      roomId: 'v1',
      kind: 'media-unreachable',
      url: 'ws://media.test',
    });
    expect(leaveCalls()).toEqual(['v1']);
    engine.prepare = null;
    await joinVoiceChannel('v1');
    expect(useJoinProblemStore.getState().problem).toBeNull();
    expect(useVoiceStore.getState().activeChannelId).toBe('v1');
  });

  it('a grant that denies the microphone joins listening only, muted, with its toast', async () => {
    api.joinConversation.mockResolvedValueOnce(grant({ canPublishMicrophone: false }));
    await joinConversationVoice('c1');
    expect(useVoiceStore.getState()).toMatchObject({
      activeScope: 'conversation',
      isMuted: true,
      canShareScreen: false,
    });
    expect(controllerState.currentLocalAudioTrack).toBeNull();
    expect(toasts()).toContain('You joined the voice channel. You do not have permission to speak in this channel.');
  });
});

describe('the microphone state', () => {
  it('mute and unmute close and reopen the capture device; a server mute blocks unmuting and is lifted without touching the own mute', async () => {
    await joinVoiceChannel('v1');
    const firstCapture = controllerState.currentLocalAudioTrack;
    await toggleMute();
    expect(useVoiceStore.getState().isMuted).toBe(true);
    expect(controllerState.currentLocalAudioTrack).toBeNull();
    expect((firstCapture as { stopped?: boolean }).stopped).toBe(true);
    await toggleMute();
    expect(useVoiceStore.getState().isMuted).toBe(false);
    expect(controllerState.currentLocalAudioTrack).not.toBeNull();

    useServerStore.getState().updateMemberMute(SERVER, ME, true);
    await syncServerVoiceMuteState(SERVER, true);
    expect(controllerState.currentLocalAudioTrack).toBeNull();
    await toggleMute();
    expect(controllerState.manualMutePreference).toBe(false);
    expect(toasts()).toContain(
      'You are server-muted in this server. You can listen, but you cannot turn on the microphone.',
    );
    useServerStore.getState().updateMemberMute(SERVER, ME, false);
    await syncServerVoiceMuteState(SERVER, false);
    expect(useVoiceStore.getState().isMuted).toBe(false);
    expect(engine.room.localParticipant.microphoneCalls.at(-1)).toBe(true);
  });

  it('joining while server-muted captures nothing and says nothing of a failure; the lift opens the microphone once the media server allows it', async () => {
    useServerStore.getState().updateMemberMute(SERVER, ME, true);
    await joinVoiceChannel('v1');
    expect(controllerState.currentLocalAudioTrack).toBeNull();
    expect(useVoiceStore.getState()).toMatchObject({ isMuted: true, canPublishMicrophone: true });
    expect(toasts()).toEqual([]);

    // The hub may bring the lift before the media server's new rights: that publish is refused,
    // and the rights arriving then open the microphone.
    const local = engine.room.localParticipant;
    const publish = vi.spyOn(local, 'publishAudioTrack').mockRejectedValueOnce(new Error('insufficient permissions'));
    useServerStore.getState().updateMemberMute(SERVER, ME, false);
    await syncServerVoiceMuteState(SERVER, false);
    expect(controllerState.currentPublishedAudioTrack).toBeNull();
    expect(useVoiceStore.getState().isMuted).toBe(true);
    engine.room.events.emit('participantPermissionsChanged', {}, local);
    await vi.waitFor(() => expect(useVoiceStore.getState().isMuted).toBe(false));
    expect(publish).toHaveBeenCalledTimes(2);
    expect(local.microphoneCalls.at(-1)).toBe(true);
  });

  it('in push-to-talk the microphone stays published but disabled until the key is held; the last request wins', async () => {
    usePreferencesStore.setState({ voiceActivationMode: 'push-to-talk' });
    await joinVoiceChannel('v1');
    const local = engine.room.localParticipant;
    expect(controllerState.currentPublishedAudioTrack).not.toBeNull();
    expect(useVoiceStore.getState().isMuted).toBe(true);
    await Promise.all([setPushToTalkActive(true), setPushToTalkActive(false), setPushToTalkActive(true)]);
    expect(local.microphoneCalls.at(-1)).toBe(true);
    expect(useVoiceStore.getState().isMuted).toBe(false);
    await setPushToTalkActive(false);
    expect(useVoiceStore.getState().isMuted).toBe(true);
    expect(controllerState.currentPublishedAudioTrack).not.toBeNull();
    await toggleMute();
    expect(controllerState.currentPublishedAudioTrack).toBeNull();
  });

  it('deafen releases the microphone, stops the own speaking flag and detaches every remote voice; undeafen attaches them again', async () => {
    await joinVoiceChannel('v1');
    const remote = new ScriptedRemote('u-other');
    engine.room.join(remote);
    useVoiceStore.getState().updateParticipant(ME, { isSpeaking: true });
    const detach = vi.spyOn(voiceParts, 'detachMicrophoneAudio');
    const attach = vi.spyOn(voiceParts, 'attachMicrophoneAudio');
    await toggleDeafen();
    expect(useVoiceStore.getState().isDeafened).toBe(true);
    expect(useVoiceStore.getState().participants.find((p) => p.userId === ME)).toMatchObject({
      isSpeaking: false,
      isMuted: true,
    });
    expect(controllerState.currentLocalAudioTrack).toBeNull();
    expect(detach).toHaveBeenCalledWith(remote);
    await toggleDeafen();
    expect(attach).toHaveBeenCalledWith(remote);
    expect(useVoiceStore.getState().isMuted).toBe(false);
  });

  it('an error of the media room while muting is logged, never thrown at the view', async () => {
    await joinVoiceChannel('v1');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(voiceParts, 'teardownMicrophone').mockRejectedValueOnce(new Error('device busy'));
    await expect(toggleMute()).resolves.toBeUndefined();
    expect(warn.mock.calls.some((call) => String(call[0]).startsWith('[voice]'))).toBe(true);
  });
});

describe('pending leaves', () => {
  const response = (status: number) => ({ status, ok: status >= 200 && status < 300 }) as Response;

  it('a failed leave is queued once per room, for the user who made it', async () => {
    api.leave.mockRejectedValue(new Error('no answer'));
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await sendLeaveCall({ scope: 'channel', roomId: 'v1', userId: ME });
    await sendLeaveCall({ scope: 'channel', roomId: 'v1', userId: ME });
    expect(readPendingLeaves()).toEqual([{ scope: 'channel', roomId: 'v1', userId: ME }]);
  });

  it('a leave for a user whose session is no longer stored is queued, not sent under another token', async () => {
    await sendLeaveCall({ scope: 'conversation', roomId: 'c1', userId: 'u-gone' });
    expect(api.leaveConversation).not.toHaveBeenCalled();
    expect(readPendingLeaves()).toEqual([{ scope: 'conversation', roomId: 'c1', userId: 'u-gone' }]);
  });

  it("a flush drops taken and refused entries, stops at a server error, and leaves other users' entries alone", async () => {
    writePendingLeaves([
      { scope: 'channel', roomId: 'gone', userId: ME },
      { scope: 'channel', roomId: 'other-user', userId: 'u-else' },
      { scope: 'channel', roomId: 'busy', userId: ME },
      { scope: 'conversation', roomId: 'after', userId: ME },
    ]);
    authFetch.mockImplementation(async (url: string) => response(url.includes('/gone/') ? 404 : 503));
    await flushPendingLeaves();
    expect(authFetch.mock.calls.map((call) => call[0])).toEqual([
      expect.stringContaining('/channels/gone/voice/leave'),
      expect.stringContaining('/channels/busy/voice/leave'),
    ]);
    expect(readPendingLeaves().map((entry) => entry.roomId)).toEqual(['other-user', 'busy', 'after']);

    authFetch.mockResolvedValue(response(204));
    await flushPendingLeaves();
    expect(readPendingLeaves().map((entry) => entry.roomId)).toEqual(['other-user']);
  });

  it('nothing is sent while nobody is signed in, and a missing token stops the flush without signing anyone out', async () => {
    localStorage.clear();
    reloadStoredSession();
    writePendingLeaves([{ scope: 'channel', roomId: 'v1', userId: ME }]);
    await flushPendingLeaves();
    expect(authFetch).not.toHaveBeenCalled();

    signIn(ME);
    authFetch.mockResolvedValue(null);
    await flushPendingLeaves();
    expect(readPendingLeaves()).toHaveLength(1);
    expect(authFetch.mock.calls[0][2]).toMatchObject({ restartRealtimeOnRefresh: false });
  });
});
