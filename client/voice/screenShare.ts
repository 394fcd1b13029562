// Screen share and camera: starting and stopping the user's own share with a quality profile,
// the list of every share in the room (and the participants' share flags), the camera list, and
// the user's camera. The session controller forwards the room's video events here.
import { allowCapture, isDesktopHost } from '../host';
import { t } from '../i18n';
import { ListenerScope } from '../realtime/scope';
import { describeApiError } from '../session/describeApiError';
import { toast } from '../stores/toastStore';
import {
  useVoiceStore,
  type CameraTrackEntry,
  type ScreenShareContentHint,
  type ScreenShareEntry,
  type ScreenShareFrameRate,
  type ScreenSharePreferences,
  type ScreenShareResolution,
} from '../stores/voiceStore';
import { controllerState } from './controllerState';
import { singleFlight } from './singleFlight';
import type {
  MediaParticipant,
  MediaPublication,
  MediaRoom,
  MediaTrack,
  ScreenShareCaptureOptions,
  ScreenSharePublishOptions,
} from './media';

// ---- profiles -----------------------------------------------------------------------------------

interface ShareProfile {
  width: number;
  height: number;
  bitrate30: number;
  bitrate60: number;
}

export const SHARE_PROFILES: Readonly<Record<ScreenShareResolution, ShareProfile>> = {
  '720p': { width: 1280, height: 720, bitrate30: 2_500_000, bitrate60: 4_000_000 },
  '900p': { width: 1600, height: 900, bitrate30: 3_500_000, bitrate60: 5_500_000 },
  '1080p': { width: 1920, height: 1080, bitrate30: 5_000_000, bitrate60: 8_000_000 },
};

const profileOf = (resolution: string): ShareProfile =>
  resolution === '720p' || resolution === '900p' ? SHARE_PROFILES[resolution] : SHARE_PROFILES['1080p'];

/** 60 fps or more moves; otherwise 1080p shows detail and the smaller sizes text. */
export function contentHintFor(resolution: string, frameRate: number): ScreenShareContentHint {
  if (frameRate >= 60) return 'motion';
  return resolution === '720p' || resolution === '900p' ? 'text' : 'detail';
}

/** The capture and publish options of a share with these preferences. */
export function shareOptions(preferences: ScreenSharePreferences): {
  capture: ScreenShareCaptureOptions;
  publish: ScreenSharePublishOptions;
} {
  const profile = profileOf(preferences.resolution);
  const frameRate = preferences.frameRate === 60 ? 60 : 30;
  return {
    capture: {
      audio: preferences.includeAudio,
      systemAudio: preferences.includeAudio ? 'include' : 'exclude',
      resolution: { width: profile.width, height: profile.height, frameRate },
      contentHint: contentHintFor(preferences.resolution, frameRate),
      surfaceSwitching: 'include',
      selfBrowserSurface: 'exclude',
      video: true,
    },
    publish: {
      screenShareEncoding: {
        maxBitrate: frameRate === 60 ? profile.bitrate60 : profile.bitrate30,
        maxFramerate: frameRate,
      },
    },
  };
}

/** The dictionary key naming what a share shows, from its track's `displaySurface`. */
export function surfaceLabelKey(displaySurface: unknown): string {
  switch (displaySurface) {
    case 'browser':
      return 'voice.screenShare.surface.browser';
    case 'window':
      return 'voice.screenShare.surface.window';
    case 'monitor':
      return 'voice.screenShare.surface.monitor';
    default:
      return 'voice.screenShare.surface.default';
  }
}

/** Whether this platform offers display capture at all. */
export function isScreenShareSupported(): boolean {
  return typeof navigator !== 'undefined' && typeof navigator.mediaDevices?.getDisplayMedia === 'function';
}

/**
 * The desktop host captures the whole screen without a picker and without sound, so system audio
 * is never asked for there.
 */
export const systemAudioAvailable = (): boolean => !isDesktopHost();

// ---- the share list -----------------------------------------------------------------------------

function displaySurfaceOf(publication: MediaPublication): unknown {
  const track = publication.track?.mediaStreamTrack;
  try {
    return typeof track?.getSettings === 'function'
      ? (track.getSettings() as { displaySurface?: unknown }).displaySurface
      : undefined;
  } catch {
    return undefined;
  }
}

function participantsInOrder(room: MediaRoom): MediaParticipant[] {
  return [room.localParticipant, ...room.remoteParticipants()];
}

/** Recomputes the share list and every participant's share flag and label. */
export function rebuildScreenShares(room: MediaRoom): void {
  const entries: ScreenShareEntry[] = [];
  for (const participant of participantsInOrder(room)) {
    const publication = participant.publication('screen_share');
    if (!publication) continue;
    const surfaceLabel = t(surfaceLabelKey(displaySurfaceOf(publication)));
    entries.push({
      userId: participant.identity,
      displayName: participant.name || participant.identity,
      label: t('voice.screenShare.label', { value: surfaceLabel }),
      surfaceLabel,
      isLocal: participant.isLocal,
      videoTrack: publication.track ?? null,
      audioTrack: participant.publication('screen_share_audio')?.track ?? null,
    });
  }
  const voice = useVoiceStore.getState();
  voice.setScreenShares(entries);
  for (const record of useVoiceStore.getState().participants) {
    const entry = entries.find((e) => e.userId === record.userId);
    const patch = { isScreenSharing: entry !== undefined, screenShareLabel: entry?.surfaceLabel ?? null };
    if (record.isScreenSharing !== patch.isScreenSharing || record.screenShareLabel !== patch.screenShareLabel)
      voice.updateParticipant(record.userId, patch);
  }
}

/** Recomputes the camera list: the user's own camera first, then the others' in room order. */
export function rebuildCameraTracks(room: MediaRoom): void {
  const entries: CameraTrackEntry[] = [];
  for (const participant of participantsInOrder(room)) {
    const publication = participant.publication('camera');
    // A camera turned off stays published but muted.
    if (!publication?.track || publication.isMuted) continue;
    entries.push({ userId: participant.identity, isLocal: participant.isLocal, videoTrack: publication.track });
  }
  useVoiceStore.getState().setCameraTracks(entries);
}

/** Recomputes both video lists. */
export function rebuildVideo(room: MediaRoom): void {
  rebuildScreenShares(room);
  rebuildCameraTracks(room);
}

const isVideoPublication = (publication: MediaPublication) =>
  publication.kind === 'video' || publication.source === 'screen_share_audio';

/** Keeps the share and camera lists in step with the room's publications while it is live. */
export function watchRoomVideo(room: MediaRoom, scope: ListenerScope): void {
  const live = () => controllerState.currentRoom === room;
  const rebuild = (what: string) => () => {
    if (!live()) return;
    try {
      rebuildVideo(room);
    } catch (error) {
      console.warn(`[voice] rebuilding the videos after ${what} failed`, error);
    }
  };
  const onPublication = (what: string) => {
    const run = rebuild(what);
    return (publication: MediaPublication) => {
      if (isVideoPublication(publication)) run();
    };
  };
  scope.add(room.on('localTrackPublished', onPublication('a local publication')));
  scope.add(room.on('localTrackUnpublished', onPublication('a local unpublication')));
  scope.add(room.on('trackPublished', onPublication('a publication')));
  scope.add(room.on('trackUnpublished', onPublication('an unpublication')));
  scope.add(room.on('trackMuted', onPublication('a mute')));
  scope.add(room.on('trackUnmuted', onPublication('an unmute')));
  scope.add(
    room.on('trackSubscribed', (_track: MediaTrack, publication) => onPublication('a subscription')(publication)),
  );
  scope.add(
    room.on('trackUnsubscribed', (_track: MediaTrack, publication) => onPublication('an unsubscription')(publication)),
  );
  scope.add(room.on('participantDisconnected', rebuild('a participant leaving')));
  rebuildVideo(room);
}

// ---- the user's own share ----------------------------------------------------------------------

function liveChannelRoom(): MediaRoom | null {
  const voice = useVoiceStore.getState();
  return controllerState.currentRoom && voice.activeScope === 'channel' && voice.activeChannelId
    ? controllerState.currentRoom
    : null;
}

const errorName = (error: unknown) =>
  error && typeof error === 'object' && 'name' in error ? String((error as { name: unknown }).name) : '';

/** Starts the user's share with the current preferences. Never fails. */
export async function startScreenShare(silent = false): Promise<void> {
  const room = liveChannelRoom();
  if (!room) {
    toast.info(t('voice.screenShare.requireVoice'));
    return;
  }
  const voice = useVoiceStore.getState();
  if (!voice.canShareScreen) {
    toast.info(t('voice.screenShare.notAllowed'));
    return;
  }
  if (!isScreenShareSupported()) {
    toast.error(t('voice.screenShare.unsupported'));
    return;
  }
  voice.setScreenShareStarting(true);
  try {
    const preferences = useVoiceStore.getState().screenSharePreferences;
    const { capture, publish } = shareOptions({
      ...preferences,
      includeAudio: preferences.includeAudio && systemAudioAvailable(),
    });
    await allowCapture('display');
    await room.localParticipant.setScreenShareEnabled(true, capture, publish);
    if (controllerState.currentRoom !== room) return;
    rebuildScreenShares(room);
    const me = room.localParticipant.identity;
    useVoiceStore
      .getState()
      .setActiveScreenShare(useVoiceStore.getState().screenShares.some((e) => e.userId === me) ? me : null);
    if (!silent) toast.success(t('voice.screenShare.started'));
  } catch (error) {
    const name = errorName(error);
    if (name === 'AbortError' || name === 'NotAllowedError') return;
    console.warn('[voice] starting the screen share failed', error);
    toast.error(t('voice.screenShare.startFailed'));
  } finally {
    useVoiceStore.getState().setScreenShareStarting(false);
  }
}

/** Stops the user's share (in the live room unless one is given). Never fails. */
export async function stopScreenShare(
  silent = false,
  room: MediaRoom | null = controllerState.currentRoom,
): Promise<void> {
  if (!room) return;
  const local = room.localParticipant;
  if (!local.isScreenShareEnabled && !local.publication('screen_share')) {
    rebuildScreenShares(room);
    return;
  }
  try {
    await local.setScreenShareEnabled(false);
  } catch (error) {
    console.warn('[voice] stopping the screen share failed', error);
  }
  if (controllerState.currentRoom === room) rebuildScreenShares(room);
  if (!silent) toast.info(t('voice.screenShare.stopped'));
}

/** Stops silently and starts again silently (a new source, or a new profile). */
export async function restartScreenShare(): Promise<void> {
  await stopScreenShare(true);
  await startScreenShare(true);
}

/** Whether the user's own share is live. */
export function isSharingScreen(): boolean {
  return useVoiceStore.getState().screenShares.some((entry) => entry.isLocal);
}

/** The restart a profile change runs; a choice made meanwhile restarts once more after it. */
const profileRestart = singleFlight(async () => {
  if (!isSharingScreen()) return false;
  await restartScreenShare();
});

/**
 * A choice in the settings dialog: the preferences are stored with the content hint the rule
 * derives and, while the user is live, the share restarts with them. A choice made while such a
 * restart runs restarts once more after it, so the share always ends on the last choice.
 */
export async function chooseScreenSharePreferences(
  patch: Partial<Pick<ScreenSharePreferences, 'resolution' | 'frameRate' | 'includeAudio'>>,
): Promise<void> {
  const voice = useVoiceStore.getState();
  const next = { ...voice.screenSharePreferences, ...patch };
  next.contentHint = contentHintFor(next.resolution, next.frameRate);
  voice.setScreenSharePreferences(next);
  if (profileRestart.running) {
    await profileRestart.request();
    return;
  }
  if (isSharingScreen() && !useVoiceStore.getState().screenShareStarting) await profileRestart.request();
}

export const SCREEN_SHARE_RESOLUTIONS: readonly ScreenShareResolution[] = ['720p', '900p', '1080p'];
export const SCREEN_SHARE_FRAME_RATES: readonly ScreenShareFrameRate[] = [30, 60];

// ---- camera ------------------------------------------------------------------------------------

/** Turns the user's camera on or off; a second call while one runs is ignored. Never fails. */
export async function setCameraActive(on: boolean): Promise<void> {
  const room = controllerState.currentRoom;
  if (!room) return;
  const voice = useVoiceStore.getState();
  if (voice.cameraStarting) return;
  voice.setCameraStarting(true);
  try {
    if (on) await allowCapture('camera');
    await room.localParticipant.setCameraEnabled(on);
    if (controllerState.currentRoom !== room) return;
    useVoiceStore.getState().setLocalCameraEnabled(on);
    rebuildCameraTracks(room);
  } catch (error) {
    const detail =
      error && typeof error === 'object' ? (error as { name?: unknown; message?: unknown; constraint?: unknown }) : {};
    console.warn('[camera] setCameraEnabled failed', {
      name: detail.name,
      message: detail.message,
      constraint: detail.constraint,
    });
    toast.error(describeApiError(error, on ? 'voice.camera.enableFailed' : 'voice.camera.disableFailed'));
  } finally {
    useVoiceStore.getState().setCameraStarting(false);
  }
}
