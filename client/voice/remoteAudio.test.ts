// Remote audio over scripted participants. Web Audio does not exist here: a small stand-in context
// records the gain stages and the mix; the real mixing runs in the end-to-end voice tests.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePreferencesStore } from '../stores/preferencesStore';
import { useServerStore } from '../stores/serverStore';
import { useVoiceStore } from '../stores/voiceStore';
import { clearToasts, toastTexts } from '../test/storeHelpers';
import { controllerState, resetControllerState } from './controllerState';
import type { MediaRoom, MediaTrack, RemoteMediaParticipant } from './media';
import {
  applyOutputDevice,
  attachMicrophoneAudio,
  attachScreenShareAudio,
  detachAllRemoteAudio,
  detachMicrophoneAudio,
} from './remoteAudio';

interface FakeGain {
  gain: { value: number };
  connect: ReturnType<typeof vi.fn>;
  disconnect: ReturnType<typeof vi.fn>;
}

let contexts: FakeContext[];
class FakeContext {
  state = 'running';
  gains: FakeGain[] = [];
  closed = false;
  constructor() {
    contexts.push(this);
  }
  createMediaStreamSource() {
    return { connect: vi.fn(), disconnect: vi.fn() };
  }
  createGain() {
    const gain = { gain: { value: 1 }, connect: vi.fn(), disconnect: vi.fn() };
    this.gains.push(gain);
    return gain;
  }
  createMediaStreamDestination() {
    return { stream: new MediaStream() };
  }
  createAnalyser() {
    return { fftSize: 0, smoothingTimeConstant: 0, getFloatTimeDomainData: () => {}, disconnect: () => {} };
  }
  async resume() {}
  async close() {
    this.closed = true;
  }
}

function remoteTrack(): MediaTrack & { detach: ReturnType<typeof vi.fn> } {
  const mediaStreamTrack = { kind: 'audio', id: `t${Math.random()}`, enabled: true } as unknown as MediaStreamTrack;
  return {
    kind: 'audio',
    source: 'microphone',
    mediaStreamTrack,
    mediaStream: new MediaStream([mediaStreamTrack]),
    attach(element?: HTMLMediaElement) {
      const target = element ?? document.createElement('audio');
      target.srcObject = new MediaStream([mediaStreamTrack]);
      target.muted = false;
      target.volume = 1;
      return target;
    },
    detach: vi.fn(() => []),
  };
}

function participant(identity: string, sources: string[] = ['microphone']): RemoteMediaParticipant {
  const publications = sources.map((source) => ({
    trackSid: `${identity}-${source}`,
    kind: 'audio',
    source,
    isMuted: false,
    track: remoteTrack(),
  }));
  return { identity, audioPublications: () => publications } as unknown as RemoteMediaParticipant;
}

/** The gain stages of the mix (mix context: the first one created). */
const mixGains = () => contexts[0]?.gains.map((g) => g.gain.value) ?? [];

beforeEach(() => {
  contexts = [];
  vi.stubGlobal('AudioContext', FakeContext);
  vi.stubGlobal('requestAnimationFrame', () => 0);
  resetControllerState();
  clearToasts();
  useVoiceStore.getState().resetAll();
  useServerStore.setState({ channels: { s1: [{ id: 'c1' }] } } as never);
  useVoiceStore.getState().setActiveChannel('c1');
  controllerState.currentRoom = { remoteParticipants: () => [] } as unknown as MediaRoom;
  const prefs = usePreferencesStore.getState();
  prefs.setOutputVolume(100);
  prefs.setOutputDeviceId(null);
  prefs.setMemberVolume('s1', 'ada', 100);
  prefs.setMemberLocallyMuted('s1', 'ada', false);
  usePreferencesStore.getState().setLocalePreference('en');
});

afterEach(() => {
  detachAllRemoteAudio(null);
  resetControllerState();
  vi.unstubAllGlobals();
});

describe('attaching remote voices', () => {
  it('gives each user one silent element and one gain stage at their volume; nothing while deafened', () => {
    usePreferencesStore.getState().setMemberVolume('s1', 'ada', 200);
    const ada = participant('ada', ['microphone', 'screen_share_audio']);
    attachMicrophoneAudio(ada);
    attachMicrophoneAudio(ada);
    attachScreenShareAudio(ada);

    const element = controllerState.remoteAudioElements.get('ada')!;
    expect(controllerState.remoteAudioElements.size).toBe(1);
    expect([element.muted, element.volume, element.autoplay]).toEqual([true, 0, true]);
    expect(controllerState.remoteScreenShareAudioElements.has('ada')).toBe(true);
    expect(controllerState.remoteSpeakingMonitors.has('ada')).toBe(true);
    expect(document.querySelectorAll('audio.voice-audio-output')).toHaveLength(1);
    // Re-attaching replaced the microphone stage; the screen share plays at the voice's volume.
    expect(contexts[0].gains[0].disconnect).toHaveBeenCalled();
    expect(mixGains().slice(1)).toEqual([2, 2]);

    useVoiceStore.getState().setDeafened(true);
    const bo = participant('bo');
    attachMicrophoneAudio(bo);
    expect(controllerState.remoteAudioElements.has('bo')).toBe(false);
  });

  it('follows volume and local mute changes at once while the room is live', () => {
    const ada = participant('ada', ['microphone', 'screen_share_audio']);
    attachMicrophoneAudio(ada);
    attachScreenShareAudio(ada);
    const prefs = usePreferencesStore.getState();

    prefs.setMemberLocallyMuted('s1', 'ada', true);
    expect(mixGains()).toEqual([0, 0]);
    prefs.setMemberLocallyMuted('s1', 'ada', false);
    prefs.setMemberVolume('s1', 'ada', 50);
    prefs.setOutputVolume(50);
    expect(mixGains()).toEqual([0.25, 0.25]);

    // In a conversation's voice chat only the output volume counts.
    useVoiceStore.getState().setActiveConversation('dm1');
    prefs.setOutputVolume(80);
    expect(mixGains()).toEqual([0.8, 0.8]);
  });
});

describe('detaching', () => {
  it('a detached voice is shown not speaking; detaching all clears every element, monitor and the mix', () => {
    const ada = participant('ada', ['microphone', 'screen_share_audio']);
    const bo = participant('bo');
    useVoiceStore.getState().setParticipants([
      {
        userId: 'ada',
        displayName: 'Ada',
        avatarUrl: null,
        isMuted: false,
        isSpeaking: false,
        isScreenSharing: false,
        screenShareLabel: null,
      },
    ]);
    attachMicrophoneAudio(ada);
    attachScreenShareAudio(ada);
    attachMicrophoneAudio(bo);
    useVoiceStore.getState().updateParticipant('ada', { isSpeaking: true });

    detachMicrophoneAudio(ada);
    expect(useVoiceStore.getState().participants[0].isSpeaking).toBe(false);
    expect(controllerState.remoteAudioElements.has('ada')).toBe(false);
    expect(ada.audioPublications()[0].track!.detach).toHaveBeenCalled();

    const shareElement = controllerState.remoteScreenShareAudioElements.get('ada')!;
    document.body.append(shareElement);
    detachAllRemoteAudio({ remoteParticipants: () => [ada, bo] } as unknown as MediaRoom);
    expect([
      controllerState.remoteAudioElements.size,
      controllerState.remoteScreenShareAudioElements.size,
      controllerState.remoteSpeakingMonitors.size,
    ]).toEqual([0, 0, 0]);
    expect(shareElement.isConnected).toBe(false);
    expect(contexts[0].closed).toBe(true);
    expect(document.querySelector('audio.voice-audio-output')).toBeNull();
  });
});

describe('output device', () => {
  it('routes the mix through its output element, and says so when the device cannot be used', async () => {
    const sinks: string[] = [];
    const setSinkId = vi.spyOn(HTMLMediaElement.prototype, 'setSinkId').mockImplementation(async (id: string) => {
      if (id === 'gone') throw new DOMException('not found', 'NotFoundError');
      sinks.push(id);
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    usePreferencesStore.getState().setOutputDeviceId('usb-headset');
    await applyOutputDevice(controllerState.currentRoom!);
    // No voice yet: the choice waits for the mix, which takes it when the first voice arrives.
    expect(setSinkId).not.toHaveBeenCalled();
    attachMicrophoneAudio(participant('ada'));
    await vi.waitFor(() => expect(sinks).toEqual(['usb-headset']));

    usePreferencesStore.getState().setOutputDeviceId('gone');
    await vi.waitFor(() =>
      expect(toastTexts()).toEqual([
        'The selected audio output device could not be applied; using the default device.',
      ]),
    );
    expect(warn.mock.calls[0][0]).toBe('[voice] output device switch failed');

    usePreferencesStore.getState().setOutputDeviceId(null);
    await vi.waitFor(() => expect(sinks).toEqual(['usb-headset', '']));

    // A device still chosen when the session ends, then cleared between sessions, is not taken
    // into the next session.
    usePreferencesStore.getState().setOutputDeviceId('usb-headset');
    await vi.waitFor(() => expect(sinks).toEqual(['usb-headset', '', 'usb-headset']));
    detachAllRemoteAudio(null);
    controllerState.currentRoom = null;
    usePreferencesStore.getState().setOutputDeviceId(null);
    controllerState.currentRoom = { remoteParticipants: () => [] } as unknown as MediaRoom;
    await applyOutputDevice(controllerState.currentRoom);
    attachMicrophoneAudio(participant('ada'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sinks).toEqual(['usb-headset', '', 'usb-headset']);
  });
});
