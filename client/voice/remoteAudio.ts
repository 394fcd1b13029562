// Remote audio of the live voice room. Every remote voice is attached to an element of its own
// (kept silent: in this engine a remote stream only reaches Web Audio while an element holds it),
// runs through a gain stage of its own (so a member can be turned up to twice their level) into
// one mix, and the mix plays through one output element, which is what the output device choice
// routes (`HTMLMediaElement.setSinkId`; the engine has no `AudioContext.setSinkId`).
// It installs its operations into the controller's parts when loaded.
import { t } from '../i18n';
import { usePreferencesStore } from '../stores/preferencesStore';
import { toast } from '../stores/toastStore';
import { useVoiceStore } from '../stores/voiceStore';
import { controllerState as s } from './controllerState';
import { outputDeviceSelectable } from './devices';
import type { MediaPublication, MediaRoom, MediaTrack, RemoteMediaParticipant } from './media';
import { startAudioContext } from './noiseSuppression/audioContexts';
import { effectiveVolume } from './remoteAudioVolume';
import { liveServerId } from './sessionRules';
import { startSpeakingMonitor } from './speaking';
import { installVoiceParts } from './voiceParts';

type AudioKind = 'microphone' | 'screenShare';

interface VoiceChain {
  source: MediaStreamAudioSourceNode;
  gain: GainNode;
}

interface Mix {
  context: AudioContext;
  destination: MediaStreamAudioDestinationNode;
  output: HTMLAudioElement;
}

let mix: Mix | null = null;
/** The output device the mix plays on ('' is the system default). */
let sinkId = '';
const chains: Record<AudioKind, Map<string, VoiceChain>> = { microphone: new Map(), screenShare: new Map() };

function elements(kind: AudioKind): Map<string, HTMLMediaElement> {
  return kind === 'microphone' ? s.remoteAudioElements : s.remoteScreenShareAudioElements;
}

function publicationsOf(participant: RemoteMediaParticipant, kind: AudioKind): MediaPublication[] {
  return participant
    .audioPublications()
    .filter((publication) => (publication.source === 'screen_share_audio') === (kind === 'screenShare'));
}

function volumeOf(userId: string): number {
  return effectiveVolume(userId, liveServerId(), usePreferencesStore.getState());
}

function outputFailed(logLine: string, error: unknown): void {
  console.warn(logLine, error);
  toast.error(t('voice.service.outputDeviceFailed'));
}

function ensureMix(): Mix {
  if (mix) return mix;
  const context = new AudioContext({ latencyHint: 'interactive' });
  const destination = context.createMediaStreamDestination();
  const output = new Audio();
  output.autoplay = true;
  output.srcObject = destination.stream;
  // In the document (an audio element without controls shows nothing) so that what the user hears
  // can be found and measured.
  output.className = 'voice-audio-output';
  document.body.append(output);
  mix = { context, destination, output };
  startAudioContext(context, 'remote audio');
  output.play().catch((error: unknown) => {
    console.warn('[voice] remote audio playback did not start:', error);
    // Without a click or key press yet the page may not play: try again at the next one.
    const retry = () => {
      window.removeEventListener('pointerdown', retry, true);
      window.removeEventListener('keydown', retry, true);
      if (mix?.output === output) output.play().catch(() => {});
    };
    window.addEventListener('pointerdown', retry, true);
    window.addEventListener('keydown', retry, true);
  });
  if (sinkId !== '') {
    routeOutput(output, sinkId).catch((error: unknown) => {
      // The mix plays on the default device, and says so once.
      sinkId = '';
      outputFailed('[voice] output device apply failed', error);
    });
  }
  return mix;
}

function closeMix(): void {
  const current = mix;
  mix = null;
  if (!current) return;
  current.output.pause();
  current.output.srcObject = null;
  current.output.remove();
  current.context.close().catch(() => {});
}

async function routeOutput(output: HTMLMediaElement, deviceId: string): Promise<void> {
  const element = output as HTMLMediaElement & { setSinkId?: (id: string) => Promise<void> };
  if (typeof element.setSinkId !== 'function') throw new Error('this engine cannot choose an audio output device');
  await element.setSinkId(deviceId);
}

function disconnectChain(kind: AudioKind, userId: string): void {
  const chain = chains[kind].get(userId);
  if (!chain) return;
  chains[kind].delete(userId);
  try {
    chain.source.disconnect();
    chain.gain.disconnect();
  } catch {
    // already apart
  }
}

/** Feeds what `element` holds through the user's gain stage into the mix. */
function connectChain(kind: AudioKind, userId: string, element: HTMLMediaElement): void {
  disconnectChain(kind, userId);
  const stream = element.srcObject;
  if (!(stream instanceof MediaStream) || stream.getAudioTracks().length === 0) return;
  try {
    const { context, destination } = ensureMix();
    const source = context.createMediaStreamSource(stream);
    const gain = context.createGain();
    gain.gain.value = volumeOf(userId);
    source.connect(gain);
    gain.connect(destination);
    chains[kind].set(userId, { source, gain });
  } catch (error) {
    console.warn('[voice] remote audio could not be mixed:', error);
  }
}

/** The attached element stays silent; the mix plays it. */
function silence(element: HTMLMediaElement): void {
  element.autoplay = true;
  element.muted = true;
  element.volume = 0;
}

function attach(participant: RemoteMediaParticipant, kind: AudioKind): void {
  if (useVoiceStore.getState().isDeafened) return;
  const userId = participant.identity;
  for (const publication of publicationsOf(participant, kind)) {
    const track = publication.track;
    if (!track) continue;
    const existing = elements(kind).get(userId);
    const element = existing ? track.attach(existing) : track.attach();
    silence(element);
    elements(kind).set(userId, element);
    connectChain(kind, userId, element);
    if (kind === 'microphone') startRemoteMonitor(userId, track);
  }
}

function detach(participant: RemoteMediaParticipant, kind: AudioKind): void {
  const userId = participant.identity;
  const element = elements(kind).get(userId);
  for (const publication of publicationsOf(participant, kind)) {
    const track = publication.track;
    if (!track) continue;
    if (element) track.detach(element);
    else track.detach();
  }
  elements(kind).delete(userId);
  disconnectChain(kind, userId);
  if (kind === 'screenShare') element?.remove();
  if (kind === 'microphone') stopRemoteMonitor(userId);
}

function startRemoteMonitor(userId: string, track: MediaTrack): void {
  stopRemoteMonitor(userId);
  const stream = track.mediaStream ?? new MediaStream([track.mediaStreamTrack]);
  s.remoteSpeakingMonitors.set(userId, startSpeakingMonitor(stream, userId));
}

function stopRemoteMonitor(userId: string): void {
  const stop = s.remoteSpeakingMonitors.get(userId);
  s.remoteSpeakingMonitors.delete(userId);
  stop?.();
}

export const attachMicrophoneAudio = (participant: RemoteMediaParticipant) => attach(participant, 'microphone');
export const attachScreenShareAudio = (participant: RemoteMediaParticipant) => attach(participant, 'screenShare');
export const detachMicrophoneAudio = (participant: RemoteMediaParticipant) => detach(participant, 'microphone');
export const detachScreenShareAudio = (participant: RemoteMediaParticipant) => detach(participant, 'screenShare');

/** Stops and removes all remote audio and every remote speaking monitor; the mix closes. */
export function detachAllRemoteAudio(room: MediaRoom | null): void {
  if (room) {
    for (const participant of room.remoteParticipants()) {
      detachMicrophoneAudio(participant);
      detachScreenShareAudio(participant);
    }
  }
  for (const map of [s.remoteAudioElements, s.remoteScreenShareAudioElements]) {
    for (const element of map.values()) {
      element.srcObject = null;
      element.remove();
    }
    map.clear();
  }
  for (const kind of ['microphone', 'screenShare'] as const)
    for (const userId of [...chains[kind].keys()]) disconnectChain(kind, userId);
  for (const userId of [...s.remoteSpeakingMonitors.keys()]) stopRemoteMonitor(userId);
  closeMix();
}

/** Sets the user's voice and screen-share audio to their effective volume. */
export function applyRemoteVolume(userId: string): void {
  const volume = volumeOf(userId);
  for (const kind of ['microphone', 'screenShare'] as const) {
    const chain = chains[kind].get(userId);
    if (chain) chain.gain.gain.value = volume;
  }
}

/** Re-applies every element's playback and every remote volume. */
export function applyAllRemoteVolumes(): void {
  for (const map of [s.remoteAudioElements, s.remoteScreenShareAudioElements])
    for (const element of map.values()) silence(element);
  const users = new Set([...chains.microphone.keys(), ...chains.screenShare.keys()]);
  for (const userId of users) applyRemoteVolume(userId);
  if (mix && mix.context.state !== 'running') startAudioContext(mix.context, 'remote audio');
}

/** Routes remote audio to `outputDeviceId` after connecting; a failure keeps the default and says so. */
export async function applyOutputDevice(_room: MediaRoom): Promise<void> {
  const deviceId = usePreferencesStore.getState().outputDeviceId;
  if (deviceId === null && !mix) {
    // A choice cleared between sessions: the next mix plays on the default device.
    sinkId = '';
    return;
  }
  await switchOutput(deviceId ?? '', '[voice] output device apply failed');
}

/** Follows a changed output device choice while a room is live (null: the system default). */
export async function switchOutputDevice(deviceId: string | null): Promise<void> {
  await switchOutput(deviceId ?? '', '[voice] output device switch failed');
}

async function switchOutput(deviceId: string, logLine: string): Promise<void> {
  const previous = sinkId;
  sinkId = deviceId;
  try {
    // Without a mix yet the choice is remembered and routed when the first voice arrives.
    if (mix) await routeOutput(mix.output, deviceId);
    else if (deviceId !== '' && !outputDeviceSelectable())
      throw new Error('this engine cannot choose an audio output device');
  } catch (error) {
    // The mix keeps playing where it played before.
    sinkId = mix ? previous : '';
    outputFailed(logLine, error);
  }
}

// While a room is live, volume and output choices take effect at once.
usePreferencesStore.subscribe((state, previous) => {
  if (!s.currentRoom) return;
  if (
    state.localMutedUsersByServer !== previous.localMutedUsersByServer ||
    state.memberVolumesByServer !== previous.memberVolumesByServer ||
    state.outputVolume !== previous.outputVolume
  ) {
    applyAllRemoteVolumes();
  }
  if (state.outputDeviceId !== previous.outputDeviceId) void switchOutputDevice(state.outputDeviceId);
});

installVoiceParts({
  attachMicrophoneAudio,
  attachScreenShareAudio,
  detachMicrophoneAudio,
  detachScreenShareAudio,
  detachAllRemoteAudio,
  applyRemoteVolume,
  applyAllRemoteVolumes,
  applyOutputDevice,
});
