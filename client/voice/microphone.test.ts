// The microphone pipeline against a scripted room and engine; the processing graph is replaced by
// a stand-in (Web Audio does not exist here), the Chromium test runs the real one.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { usePreferencesStore } from '../stores/preferencesStore';
import { useVoiceStore } from '../stores/voiceStore';
import { controllerState, resetControllerState } from './controllerState';
import { setMediaEngine, type AudioCaptureOptions, type LocalAudioMediaTrack, type MediaRoom } from './media';
import { acquireMicrophone, publishMicrophone, refreshMicrophonePipeline, teardownMicrophone } from './microphone';
import { createProcessingGraph } from './noiseSuppression/graph';
import { teardownProcessingGraph } from './noiseSuppression/activeGraph';

vi.mock('./noiseSuppression/graph', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./noiseSuppression/graph')>()),
  createProcessingGraph: vi.fn(),
}));

interface FakeTrack {
  kind: 'audio';
  id: string;
  enabled: boolean;
  readyState: 'live' | 'ended';
  stop(): void;
}

let trackCount = 0;
function browserTrack(name: string): MediaStreamTrack {
  const track: FakeTrack = {
    kind: 'audio',
    id: `${name}-${++trackCount}`,
    enabled: true,
    readyState: 'live',
    stop() {
      this.readyState = 'ended';
    },
  };
  return track as unknown as MediaStreamTrack;
}

function localTrack(source: MediaStreamTrack): LocalAudioMediaTrack & { replaceTrack: ReturnType<typeof vi.fn> } {
  const track = {
    kind: 'audio',
    source: 'microphone',
    mediaStreamTrack: source,
    attach: () => document.createElement('audio'),
    detach: () => [],
    replaceTrack: vi.fn(async (next: MediaStreamTrack) => {
      track.mediaStreamTrack = next;
    }),
    stop: vi.fn(() => track.mediaStreamTrack.stop()),
  };
  return track;
}

function scriptedRoom() {
  const local = {
    publishAudioTrack: vi.fn(async (track: LocalAudioMediaTrack | MediaStreamTrack, _options: unknown) =>
      localTrack(track as MediaStreamTrack),
    ),
    unpublishTrack: vi.fn(async () => {}),
    setMicrophoneEnabled: vi.fn(async () => {}),
  };
  return { room: { localParticipant: local } as unknown as MediaRoom, local };
}

/** Graphs handed out by the stand-in, newest last. */
let graphs: Array<{
  options: { noiseSuppression: boolean; gainFactor: number };
  output: MediaStreamTrack;
  close: ReturnType<typeof vi.fn>;
  setGain: ReturnType<typeof vi.fn>;
}>;
const graphMock = vi.mocked(createProcessingGraph);

function useGraphs(fail = false) {
  graphMock.mockImplementation(async (_input, options) => {
    if (fail) throw new Error('no worklet');
    const output = browserTrack('processed');
    const graph = { options, output, close: vi.fn(), setGain: vi.fn() };
    graphs.push(graph);
    return {
      output: new MediaStream([output]),
      noiseSuppression: options.noiseSuppression,
      context: {} as AudioContext,
      outputNode: {} as AudioNode,
      setGain: graph.setGain,
      close: graph.close,
    };
  });
}

/** A captured track in the controller and a live room. */
function liveSession() {
  const { room, local } = scriptedRoom();
  const captured = localTrack(browserTrack('mic'));
  controllerState.currentRoom = room;
  controllerState.currentLocalAudioTrack = captured;
  return { room, local, captured };
}

beforeEach(() => {
  resetControllerState();
  graphs = [];
  useGraphs();
  useVoiceStore.getState().resetAll();
  useVoiceStore.getState().setSessionPublishCapabilities({ canPublishMicrophone: true, canShareScreen: false });
  const prefs = usePreferencesStore.getState();
  prefs.setNoiseSuppressionEnabled(true);
  prefs.setInputGain(100);
  prefs.setMicDeviceId(null);
  prefs.setVoiceActivationMode('open-mic');
});

afterEach(() => {
  teardownProcessingGraph();
  setMediaEngine(null);
  resetControllerState();
});

describe('choosing the track to publish', () => {
  it.each([
    ['noise suppression off, gain 100: the captured track, no graph', false, 100, false, null],
    [
      'noise suppression off, gain 150: a graph with the gain stage only',
      false,
      150,
      false,
      { noiseSuppression: false, gainFactor: 1.5 },
    ],
    ['noise suppression on: the graph with RNNoise', true, 100, false, { noiseSuppression: true, gainFactor: 1 }],
    ['the graph cannot be built: the captured track', true, 100, true, null],
  ])('%s', async (_name, noiseSuppression, gain, graphFails, graphOptions) => {
    usePreferencesStore.getState().setNoiseSuppressionEnabled(noiseSuppression);
    usePreferencesStore.getState().setInputGain(gain);
    if (graphFails) useGraphs(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { room, local, captured } = liveSession();

    await publishMicrophone(room);

    const publishedSource = local.publishAudioTrack.mock.calls[0][0];
    expect(graphs.map((g) => g.options)).toEqual(graphOptions ? [graphOptions] : []);
    if (graphOptions) {
      expect(publishedSource).toBe(graphs[0].output);
      expect(controllerState.currentProcessedAudioTrack).toBe(graphs[0].output);
    } else {
      expect(publishedSource).toBe(captured.mediaStreamTrack);
      expect(controllerState.currentProcessedAudioTrack).toBeNull();
    }
    expect(local.publishAudioTrack.mock.calls[0][1]).toEqual({ dtx: false, name: 'microphone', source: 'microphone' });
    expect(controllerState.currentPublishedNoiseSuppressionPreference).toBe(noiseSuppression);
    if (graphFails) expect(warn.mock.calls[0][0]).toBe('[voice] mikrofon işleme zinciri başlatılamadı, bypass:');
  });
});

describe('noise suppression switched during a session', () => {
  it('swaps the source under the one publication and ends on the last choice', async () => {
    const { room, local, captured } = liveSession();
    await publishMicrophone(room);
    const published = controllerState.currentPublishedAudioTrack as ReturnType<typeof localTrack>;
    const firstProcessed = graphs[0].output;

    // Off, then on again before the first refresh has finished.
    usePreferencesStore.getState().setNoiseSuppressionEnabled(false);
    usePreferencesStore.getState().setNoiseSuppressionEnabled(true);
    await controllerState.microphonePipelineRefreshPromise;

    expect(local.publishAudioTrack).toHaveBeenCalledTimes(1);
    const swaps = published.replaceTrack.mock.calls.map(([track, userProvided]) => [track, userProvided]);
    expect(swaps.at(-1)).toEqual([graphs.at(-1)!.output, true]);
    expect(swaps[0]).toEqual([captured.mediaStreamTrack, true]);
    expect(controllerState.currentPublishedNoiseSuppressionPreference).toBe(true);
    expect(controllerState.currentProcessedAudioTrack).toBe(graphs.at(-1)!.output);
    // The graphs no longer used are closed and their tracks stopped; the capture stays live.
    expect(firstProcessed.readyState).toBe('ended');
    expect(graphs[0].close).toHaveBeenCalled();
    expect(captured.mediaStreamTrack.readyState).toBe('live');
    expect(captured.mediaStreamTrack.enabled).toBe(true);
  });

  it('a gain away from 100 brings in a gain stage under the publication; back at 100 the stage stays at a factor of 1', async () => {
    usePreferencesStore.getState().setNoiseSuppressionEnabled(false);
    const { room, local, captured } = liveSession();
    await publishMicrophone(room);
    expect(local.publishAudioTrack.mock.calls[0][0]).toBe(captured.mediaStreamTrack);
    const published = controllerState.currentPublishedAudioTrack as ReturnType<typeof localTrack>;

    usePreferencesStore.getState().setInputGain(150);
    await controllerState.microphonePipelineRefreshPromise;
    expect(graphs.map((g) => g.options)).toEqual([{ noiseSuppression: false, gainFactor: 1.5 }]);
    expect(published.replaceTrack).toHaveBeenLastCalledWith(graphs[0].output, true);

    usePreferencesStore.getState().setInputGain(100);
    expect(graphs[0].setGain).toHaveBeenLastCalledWith(1);
    expect(controllerState.microphonePipelineRefreshPromise).toBeNull();
    expect(graphs).toHaveLength(1);
    expect(local.publishAudioTrack).toHaveBeenCalledTimes(1);
  });

  it('restores the previous state when the swap fails, stopping the track it built', async () => {
    const { room, local } = liveSession();
    usePreferencesStore.getState().setNoiseSuppressionEnabled(false);
    await publishMicrophone(room);
    const published = controllerState.currentPublishedAudioTrack as ReturnType<typeof localTrack>;
    published.replaceTrack.mockRejectedValueOnce(new Error('sender closed'));

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    usePreferencesStore.getState().setNoiseSuppressionEnabled(true);
    await controllerState.microphonePipelineRefreshPromise?.catch(() => {});
    await Promise.resolve();
    expect(warn).toHaveBeenCalledWith(
      '[voice] microphone pipeline refresh failed',
      expect.objectContaining({ message: 'sender closed' }),
    );
    expect(controllerState.currentPublishedAudioTrack).toBe(published);
    expect(controllerState.currentProcessedAudioTrack).toBeNull();
    expect(controllerState.currentPublishedNoiseSuppressionPreference).toBe(false);
    expect(graphs[0].output.readyState).toBe('ended');
    expect(local.publishAudioTrack).toHaveBeenCalledTimes(1);
  });

  it('a first publication that cannot be muted is taken off the air', async () => {
    const { room, local } = liveSession();
    useVoiceStore.getState().setMuted(true);
    local.setMicrophoneEnabled.mockRejectedValueOnce(new Error('signal lost'));
    await expect(publishMicrophone(room)).rejects.toThrow('signal lost');
    expect(local.unpublishTrack).toHaveBeenCalledTimes(1);
    expect(controllerState.currentPublishedAudioTrack).toBeNull();
  });
});

describe('publishing for a muted user', () => {
  it('disables the microphone on the server and shows the user muted', async () => {
    const { room, local } = liveSession();
    usePreferencesStore.getState().setVoiceActivationMode('push-to-talk');
    await publishMicrophone(room);
    expect(local.setMicrophoneEnabled).toHaveBeenCalledWith(false);
    expect(controllerState.currentAppliedMicrophoneEnabled).toBe(false);
    expect(useVoiceStore.getState().isMuted).toBe(true);
  });

  it('only marks a refresh when the room is no longer the live one', async () => {
    const { room, local } = liveSession();
    controllerState.currentRoom = scriptedRoom().room;
    await publishMicrophone(room);
    expect(local.publishAudioTrack).not.toHaveBeenCalled();
    expect(controllerState.pendingMicrophonePipelineRefresh).toBe(true);
  });
});

describe('acquiring the microphone', () => {
  function engineAnswering(answers: Array<'ok' | 'fail'>) {
    const calls: Array<{ at: number; options: AudioCaptureOptions }> = [];
    const createLocalAudioTrack = vi.fn(async (options: AudioCaptureOptions) => {
      calls.push({ at: Date.now(), options });
      if (answers[calls.length - 1] === 'fail') throw new DOMException('busy', 'NotReadableError');
      return localTrack(browserTrack('mic'));
    });
    setMediaEngine({ createRoom: () => scriptedRoom().room, createLocalAudioTrack });
    return calls;
  }

  it('tries a second time 150 ms after a failed first capture', async () => {
    vi.useFakeTimers();
    try {
      const calls = engineAnswering(['fail', 'ok']);
      const track = acquireMicrophone();
      await vi.advanceTimersByTimeAsync(149);
      expect(calls).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
      await expect(track).resolves.toBeTruthy();
      expect(calls[1].at - calls[0].at).toBe(150);
      expect(calls[0].options).toMatchObject({
        sampleRate: 48000,
        channelCount: 1,
        noiseSuppression: false,
        voiceIsolation: false,
      });
    } finally {
      vi.useRealTimers();
    }
  });

  it('asks for a saved device exactly, then as a preference; fails with the last error after two attempts', async () => {
    usePreferencesStore.getState().setMicDeviceId('usb-mic');
    const calls = engineAnswering(['fail', 'ok']);
    await acquireMicrophone();
    expect(calls.map((c) => c.options.deviceId)).toEqual([{ exact: 'usb-mic' }, { ideal: 'usb-mic' }]);

    const failing = engineAnswering(['fail', 'fail', 'fail', 'fail']);
    await expect(acquireMicrophone()).rejects.toThrow('busy');
    expect(failing).toHaveLength(4);
  });
});

describe('leaving while the graph is being built', () => {
  it('closes the graph it built and publishes nothing', async () => {
    let finish!: () => void;
    const close = vi.fn();
    graphMock.mockImplementation(
      (_input, options) =>
        new Promise((resolve) => {
          finish = () =>
            resolve({
              output: new MediaStream([browserTrack('processed')]),
              noiseSuppression: options.noiseSuppression,
              context: {} as AudioContext,
              outputNode: {} as AudioNode,
              setGain: vi.fn(),
              close,
            });
        }),
    );
    const { room, local } = liveSession();
    const publishing = publishMicrophone(room);
    await Promise.resolve();
    await teardownMicrophone(room);
    finish();
    await publishing;
    expect(close).toHaveBeenCalled();
    expect(local.publishAudioTrack).not.toHaveBeenCalled();
    expect(controllerState.currentPublishedAudioTrack).toBeNull();
  });
});

describe('teardown', () => {
  it('unpublishes and stops every track and clears the pipeline members', async () => {
    const { room, local, captured } = liveSession();
    await publishMicrophone(room);
    const processed = graphs[0].output;
    controllerState.pendingMicrophonePipelineRefresh = true;
    await teardownMicrophone(room);
    expect(local.unpublishTrack).toHaveBeenCalledWith(expect.anything(), true);
    expect([processed.readyState, captured.mediaStreamTrack.readyState]).toEqual(['ended', 'ended']);
    expect(graphs[0].close).toHaveBeenCalled();
    expect(controllerState).toMatchObject({
      currentLocalAudioTrack: null,
      currentPublishedAudioTrack: null,
      currentProcessedAudioTrack: null,
      currentPublishedNoiseSuppressionPreference: null,
      pendingMicrophonePipelineRefresh: false,
      currentAppliedMicrophoneEnabled: null,
    });
    // A refresh after the release does nothing and never spins.
    await refreshMicrophonePipeline();
    expect(local.publishAudioTrack).toHaveBeenCalledTimes(1);
  });
});
