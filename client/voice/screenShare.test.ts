// Screen share and camera against a scripted media room: the quality profiles, the start rules
// (where sharing is possible, refusals, a cancelled picker), a profile change while live, and the
// camera's one-click-at-a-time rule.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ScriptedLocal, ScriptedRoom } from '../test/scriptedRoom';
import { useToastStore } from '../stores/toastStore';
import { useVoiceStore, type ScreenShareFrameRate, type ScreenShareResolution } from '../stores/voiceStore';
import { controllerState, resetControllerState } from './controllerState';
import {
  chooseScreenSharePreferences,
  setCameraActive,
  shareOptions,
  startScreenShare,
  stopScreenShare,
} from './screenShare';

const toasts = () => useToastStore.getState().toasts.map((toast) => toast.message);
let room: ScriptedRoom;

function enterRoom(scope: 'channel' | 'conversation', canShareScreen = true): void {
  room = new ScriptedRoom(new ScriptedLocal('u-me'));
  controllerState.currentRoom = room;
  const voice = useVoiceStore.getState();
  if (scope === 'channel') voice.setActiveChannel('c-voice');
  else voice.setActiveConversation('d-1');
  voice.setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen });
}

beforeEach(() => {
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: { getDisplayMedia: () => Promise.reject(new Error('not used')) },
  });
});

afterEach(() => {
  resetControllerState();
  useVoiceStore.getState().resetAll();
  useToastStore.setState({ toasts: [] });
});

describe('share profiles', () => {
  it.each<[ScreenShareResolution, ScreenShareFrameRate, [number, number], string, number]>([
    ['720p', 30, [1280, 720], 'text', 2_500_000],
    ['720p', 60, [1280, 720], 'motion', 4_000_000],
    ['900p', 30, [1600, 900], 'text', 3_500_000],
    ['900p', 60, [1600, 900], 'motion', 5_500_000],
    ['1080p', 30, [1920, 1080], 'detail', 5_000_000],
    ['1080p', 60, [1920, 1080], 'motion', 8_000_000],
  ])(
    '%s at %i fps captures %j with hint %s and at most %i bit/s',
    (resolution, frameRate, [width, height], contentHint, maxBitrate) => {
      const { capture, publish } = shareOptions({ resolution, frameRate, includeAudio: false, contentHint: 'text' });
      expect(capture).toMatchObject({
        resolution: { width, height, frameRate },
        contentHint,
        audio: false,
        systemAudio: 'exclude',
        selfBrowserSurface: 'exclude',
      });
      expect(publish).toEqual({ screenShareEncoding: { maxBitrate, maxFramerate: frameRate } });
    },
  );

  it('treats an unknown resolution as 1080p and asks for system audio only when chosen', () => {
    const { capture, publish } = shareOptions({
      resolution: '4k' as ScreenShareResolution,
      frameRate: 30,
      includeAudio: true,
      contentHint: 'text',
    });
    expect(capture).toMatchObject({ resolution: { width: 1920, height: 1080 }, audio: true, systemAudio: 'include' });
    expect(publish.screenShareEncoding.maxBitrate).toBe(5_000_000);
  });
});

describe('starting and stopping a share', () => {
  it('starts only in a channel room the grant allows, and says why not', async () => {
    enterRoom('conversation');
    await startScreenShare();
    enterRoom('channel', false);
    await startScreenShare();
    expect(room.localParticipant.screenShareCalls).toEqual([]);
    expect(toasts()).toEqual([
      'You need to be in a voice channel first to start a stream.',
      'You do not have permission to start a screen share in this channel.',
    ]);
  });

  it('goes live with the default profile, shows the own share, and ends it', async () => {
    enterRoom('channel');
    await startScreenShare();
    expect(room.localParticipant.screenShareCalls[0]).toMatchObject({
      enabled: true,
      capture: { contentHint: 'detail' },
      publish: { screenShareEncoding: { maxBitrate: 5_000_000 } },
    });
    const voice = useVoiceStore.getState();
    expect(voice.screenShares).toMatchObject([
      { userId: 'u-me', isLocal: true, surfaceLabel: 'Screen', label: 'Screen share' },
    ]);
    expect(voice.activeScreenShareUserId).toBe('u-me');
    expect(voice.screenShareStarting).toBe(false);
    await stopScreenShare();
    expect(useVoiceStore.getState().screenShares).toEqual([]);
    expect(useVoiceStore.getState().activeScreenShareUserId).toBeNull();
    expect(toasts()).toEqual(['The stream started.', 'The stream ended.']);
  });

  it('is silent when the picker is cancelled and reports other failures', async () => {
    enterRoom('channel');
    room.localParticipant.screenShareFailure = Object.assign(new Error('cancelled'), { name: 'NotAllowedError' });
    await startScreenShare();
    expect(toasts()).toEqual([]);
    room.localParticipant.screenShareFailure = Object.assign(new Error('no encoder'), { name: 'OperationError' });
    await startScreenShare();
    expect(toasts()).toEqual(['Screen sharing could not be started.']);
    expect(useVoiceStore.getState().screenShareStarting).toBe(false);
  });

  it('restarts with the new profile when the frame rate changes while live', async () => {
    enterRoom('channel');
    await startScreenShare();
    await chooseScreenSharePreferences({ resolution: '720p', frameRate: 60 });
    const calls = room.localParticipant.screenShareCalls;
    expect(calls.map((call) => call.enabled)).toEqual([true, false, true]);
    expect(calls[2]).toMatchObject({
      capture: { resolution: { width: 1280, height: 720, frameRate: 60 }, contentHint: 'motion' },
      publish: { screenShareEncoding: { maxBitrate: 4_000_000, maxFramerate: 60 } },
    });
    expect(useVoiceStore.getState().screenSharePreferences).toEqual({
      resolution: '720p',
      frameRate: 60,
      includeAudio: false,
      contentHint: 'motion',
    });
    // The restart is silent.
    expect(toasts()).toEqual(['The stream started.']);
  });

  it('ends on the last choice when a second one comes while the first restart runs', async () => {
    enterRoom('channel');
    await startScreenShare();
    const first = chooseScreenSharePreferences({ resolution: '720p' });
    const second = chooseScreenSharePreferences({ frameRate: 60 });
    await Promise.all([first, second]);
    const calls = room.localParticipant.screenShareCalls;
    expect(calls.at(-1)).toMatchObject({
      enabled: true,
      capture: { resolution: { width: 1280, height: 720, frameRate: 60 } },
    });
    expect(room.localParticipant.isScreenShareEnabled).toBe(true);
  });

  it('only stores the choice while not live', async () => {
    enterRoom('channel');
    await chooseScreenSharePreferences({ resolution: '900p' });
    expect(room.localParticipant.screenShareCalls).toEqual([]);
    expect(useVoiceStore.getState().screenSharePreferences.contentHint).toBe('text');
  });
});

describe('camera', () => {
  it('ignores a second click while the first runs and lists the own camera', async () => {
    enterRoom('channel');
    let open!: () => void;
    room.localParticipant.cameraGate = new Promise<void>((resolve) => (open = resolve));
    const first = setCameraActive(true);
    await setCameraActive(false);
    open();
    await first;
    expect(room.localParticipant.cameraCalls).toEqual([true]);
    expect(useVoiceStore.getState()).toMatchObject({
      localCameraEnabled: true,
      cameraStarting: false,
      cameraTracks: [{ userId: 'u-me', isLocal: true }],
    });
    await setCameraActive(false);
    expect(useVoiceStore.getState()).toMatchObject({ localCameraEnabled: false, cameraTracks: [] });
  });
});
