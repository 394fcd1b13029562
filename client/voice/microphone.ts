// The microphone pipeline of the live voice session: captures the microphone, publishes it raw or
// through the processing graph (gain stage, RNNoise), swaps the processing in and out under the
// existing publication when the user's choice changes, and lets every track go on teardown.
// It installs its operations into the controller's parts when loaded.
import { usePreferencesStore } from '../stores/preferencesStore';
import { useVoiceStore } from '../stores/voiceStore';
import { controllerState as s } from './controllerState';
import { mediaEngine, type LocalAudioMediaTrack, type MediaRoom } from './media';
import { microphoneConstraints } from './microphoneConstraints';
import { buildProcessingGraph, setInputGainLive, teardownProcessingGraph } from './noiseSuppression/activeGraph';
import { desiredMicrophoneEnabled, ownUserId, showLocalMuted } from './sessionRules';
import { startSpeakingMonitor } from './speaking';
import { installVoiceParts } from './voiceParts';

/** The second capture attempt follows a failed first one after this long. */
export const CAPTURE_RETRY_DELAY_MS = 150;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function captureOnce(deviceId: string | null): Promise<LocalAudioMediaTrack> {
  const engine = await mediaEngine();
  const prefs = usePreferencesStore.getState();
  if (deviceId === null) return engine.createLocalAudioTrack(microphoneConstraints(prefs, null, true));
  try {
    return await engine.createLocalAudioTrack(microphoneConstraints(prefs, deviceId, true));
  } catch {
    // The saved device may be gone: take it as a preference, so another device answers.
    return engine.createLocalAudioTrack(microphoneConstraints(prefs, deviceId, false));
  }
}

/** Captures the microphone: two attempts, the second 150 ms after the first failed. */
export async function acquireMicrophone(): Promise<LocalAudioMediaTrack> {
  const deviceId = usePreferencesStore.getState().micDeviceId;
  let lastError: unknown = new Error('microphone capture failed');
  for (let attempt = 0; attempt < 2; attempt += 1) {
    if (attempt > 0) await delay(CAPTURE_RETRY_DELAY_MS);
    try {
      return await captureOnce(deviceId);
    } catch (error) {
      lastError = error;
    }
  }
  throw lastError;
}

interface ChosenTrack {
  /** The browser track to publish. */
  track: MediaStreamTrack;
  /** The processing graph's output when that is what gets published. */
  processed: MediaStreamTrack | null;
}

/** The processed track, or the captured track itself when there is nothing to process or the graph failed. */
async function chooseTrackToPublish(captured: MediaStreamTrack): Promise<ChosenTrack> {
  const prefs = usePreferencesStore.getState();
  if (!prefs.noiseSuppressionEnabled && prefs.inputGain === 100) return { track: captured, processed: null };
  const output = await buildProcessingGraph(new MediaStream([captured]));
  const processed = output.getAudioTracks()[0];
  if (!processed || processed === captured) return { track: captured, processed: null };
  return { track: processed, processed };
}

function stopQuietly(track: { stop(): void } | null | undefined): void {
  try {
    track?.stop();
  } catch {
    // already stopped
  }
}

/**
 * Publishes the microphone (raw or processed) to `room`, or swaps the chosen track under the
 * existing publication. Without a captured track, or when `room` is no longer the live room, it
 * only marks a refresh as pending. On failure the previous state is restored as far as possible
 * and the error is passed on.
 */
export async function publishMicrophone(room: MediaRoom): Promise<void> {
  const captured = s.currentLocalAudioTrack;
  if (!captured || room !== s.currentRoom) {
    s.pendingMicrophonePipelineRefresh = true;
    return;
  }
  const preference = usePreferencesStore.getState().noiseSuppressionEnabled;
  const previousPublished = s.currentPublishedAudioTrack;
  const previousProcessed = s.currentProcessedAudioTrack;
  const previousPreference = s.currentPublishedNoiseSuppressionPreference;
  const previousSource = previousPublished?.mediaStreamTrack ?? null;
  const wasMuted = useVoiceStore.getState().isMuted;
  const capturedTrack = captured.mediaStreamTrack;

  const chosen = await chooseTrackToPublish(capturedTrack);
  if (room !== s.currentRoom || captured !== s.currentLocalAudioTrack) {
    // Left or released while the graph was being built: nothing of this build is used.
    if (chosen.processed && chosen.processed !== s.currentProcessedAudioTrack) stopQuietly(chosen.processed);
    s.pendingMicrophonePipelineRefresh = true;
    return;
  }

  let swapped = false;
  let published: LocalAudioMediaTrack | null = null;
  try {
    if (previousPublished) {
      await previousPublished.replaceTrack(chosen.track, true);
      swapped = true;
    } else {
      // A browser track of its own is published (never the captured track object), so a later swap
      // under the publication leaves the captured track, which feeds the graph, as it is.
      published = await room.localParticipant.publishAudioTrack(chosen.track, {
        dtx: false,
        name: 'microphone',
        source: 'microphone',
      });
      s.currentPublishedAudioTrack = published;
    }
    s.currentProcessedAudioTrack = chosen.processed;
    s.currentPublishedNoiseSuppressionPreference = preference;
    // Muting acts on the published track; the captured track stays live whenever the graph reads it.
    if (chosen.track !== capturedTrack) capturedTrack.enabled = true;
    if (wasMuted || !desiredMicrophoneEnabled()) {
      await room.localParticipant.setMicrophoneEnabled(false);
      s.currentAppliedMicrophoneEnabled = false;
      showLocalMuted();
    }
  } catch (error) {
    s.currentPublishedAudioTrack = previousPublished;
    s.currentProcessedAudioTrack = previousProcessed;
    s.currentPublishedNoiseSuppressionPreference = previousPreference;
    if (
      chosen.processed &&
      chosen.processed !== previousProcessed &&
      chosen.processed !== capturedTrack &&
      chosen.processed !== previousSource
    ) {
      stopQuietly(chosen.processed);
    }
    try {
      if (published) {
        // A publication that could not be muted must not stay on the air untracked.
        await room.localParticipant.unpublishTrack(published, false);
      } else if (swapped && previousPublished && previousSource) {
        await previousPublished.replaceTrack(previousSource, true);
        if (wasMuted) await room.localParticipant.setMicrophoneEnabled(false);
      }
    } catch {
      // the repair goes as far as it can
    }
    throw error;
  }

  const nowSource = s.currentPublishedAudioTrack?.mediaStreamTrack ?? null;
  if (
    previousProcessed &&
    previousProcessed !== chosen.processed &&
    previousProcessed !== capturedTrack &&
    previousProcessed !== nowSource
  ) {
    stopQuietly(previousProcessed);
  }
  if (!chosen.processed) teardownProcessingGraph();
}

/** Rebuilds the published track when the noise-suppression choice changed; one run at a time. */
export function refreshMicrophonePipeline(): Promise<void> {
  if (!s.currentRoom) return Promise.resolve();
  if (!useVoiceStore.getState().canPublishMicrophone) {
    s.pendingMicrophonePipelineRefresh = false;
    return Promise.resolve();
  }
  if (!s.currentLocalAudioTrack || !s.currentPublishedAudioTrack) {
    // The next publish takes the current preferences anyway.
    s.pendingMicrophonePipelineRefresh = true;
    return Promise.resolve();
  }
  const wanted = () => usePreferencesStore.getState().noiseSuppressionEnabled;
  if (!s.pendingMicrophonePipelineRefresh && s.currentPublishedNoiseSuppressionPreference === wanted())
    return Promise.resolve();
  if (s.microphonePipelineRefreshPromise) {
    s.pendingMicrophonePipelineRefresh = true;
    return s.microphonePipelineRefreshPromise;
  }
  const run = (async () => {
    try {
      while (s.pendingMicrophonePipelineRefresh || s.currentPublishedNoiseSuppressionPreference !== wanted()) {
        const room = s.currentRoom;
        if (!room || !s.currentLocalAudioTrack) break;
        s.pendingMicrophonePipelineRefresh = false;
        await publishMicrophone(room);
      }
    } finally {
      s.microphonePipelineRefreshPromise = null;
    }
  })();
  s.microphonePipelineRefreshPromise = run;
  return run;
}

/** Acquires and publishes as needed; answers whether a published track exists. Failures release the microphone. */
export async function ensureMicrophonePublished(room: MediaRoom): Promise<boolean> {
  if (!useVoiceStore.getState().canPublishMicrophone || room !== s.currentRoom) return false;
  try {
    if (!s.currentLocalAudioTrack) {
      const track = await acquireMicrophone();
      if (room !== s.currentRoom || s.currentLocalAudioTrack) {
        // Left meanwhile, or another caller captured first: this capture is not needed.
        stopQuietly(track);
      } else {
        s.currentLocalAudioTrack = track;
        startLocalSpeakingMonitor(track);
      }
    }
    if (room === s.currentRoom && !s.currentPublishedAudioTrack) await publishMicrophone(room);
  } catch (error) {
    console.warn('[voice] microphone recovery failed', error);
    await teardownMicrophone(room);
  }
  return s.currentPublishedAudioTrack !== null;
}

/** Unpublishes and stops every microphone track; the processing graph and the local monitor go with them. */
export async function teardownMicrophone(room: MediaRoom | null): Promise<void> {
  const published = s.currentPublishedAudioTrack;
  const captured = s.currentLocalAudioTrack;
  const processed = s.currentProcessedAudioTrack;
  s.currentPublishedAudioTrack = null;
  s.currentLocalAudioTrack = null;
  s.currentProcessedAudioTrack = null;
  s.currentPublishedNoiseSuppressionPreference = null;
  s.pendingMicrophonePipelineRefresh = false;
  s.pendingMicrophoneEnabledSync = false;
  s.currentAppliedMicrophoneEnabled = null;
  const publishedSource = published?.mediaStreamTrack ?? null;
  if (room && published) {
    try {
      await room.localParticipant.unpublishTrack(published, true);
    } catch {
      // the room may be gone already
    }
  }
  if (published) {
    stopQuietly(published);
    if (publishedSource && publishedSource.readyState !== 'ended') stopQuietly(publishedSource);
  }
  if (processed && processed !== publishedSource && processed !== captured?.mediaStreamTrack) stopQuietly(processed);
  if (captured) {
    const capturedSource = captured.mediaStreamTrack;
    stopQuietly(captured);
    stopQuietly(capturedSource);
  }
  teardownProcessingGraph();
  stopLocalSpeakingMonitor();
}

/** Starts the local speaking monitor on the captured track, replacing a running one. */
export function startLocalSpeakingMonitor(track: LocalAudioMediaTrack): void {
  stopLocalSpeakingMonitor();
  const me = ownUserId();
  if (!me) return;
  s.disposeSpeakingMonitor = startSpeakingMonitor(new MediaStream([track.mediaStreamTrack]), me);
}

export function stopLocalSpeakingMonitor(): void {
  const dispose = s.disposeSpeakingMonitor;
  s.disposeSpeakingMonitor = null;
  dispose?.();
}

function refreshQuietly(): void {
  refreshMicrophonePipeline().catch((error: unknown) =>
    console.warn('[voice] microphone pipeline refresh failed', error),
  );
}

// Preference changes during a session: noise suppression swaps the published track's source; a
// gain change glides on the live graph, and builds one when there is none yet.
usePreferencesStore.subscribe((state, previous) => {
  if (state.noiseSuppressionEnabled !== previous.noiseSuppressionEnabled && s.currentRoom) {
    s.pendingMicrophonePipelineRefresh = true;
    refreshQuietly();
  }
  if (state.inputGain !== previous.inputGain) {
    setInputGainLive(state.inputGain);
    if (s.currentRoom && state.inputGain !== 100 && !s.currentProcessedAudioTrack) {
      s.pendingMicrophonePipelineRefresh = true;
      refreshQuietly();
    }
  }
});

installVoiceParts({
  acquireMicrophone,
  publishMicrophone,
  refreshMicrophonePipeline,
  ensureMicrophonePublished,
  teardownMicrophone,
  teardownProcessingGraph,
  startLocalSpeakingMonitor,
  stopLocalSpeakingMonitor,
});
