// The voice session controller: the one way in and out of voice rooms. It asks the service for
// admission, connects the media room, keeps the voice store in step with the room, decides when
// the microphone is open, tells the service when the user leaves (queueing the calls that fail)
// and takes the user back into the room after a reload. The store holds state only; everything
// that talks to the network or the media room is here.
import { channelVoiceApi, conversationApi } from '../api';
import type { VoiceJoinGrant } from '../api/types';
import { t } from '../i18n';
import { ListenerScope } from '../realtime/scope';
import { getStoredUserId } from '../session/tokenStorage';
import { useAuthStore } from '../stores/authStore';
import { usePreferencesStore } from '../stores/preferencesStore';
import { toast } from '../stores/toastStore';
import {
  participantFromService,
  useVoiceStore,
  type ConnectionQuality,
  type VoiceParticipant,
  type VoiceScope,
} from '../stores/voiceStore';
import { controllerState, resetInputState } from './controllerState';
import { playJoinCue, playLeaveCue, preloadCues } from './cues';
import { reportJoinProblem } from './joinProblem';
import { preloadDenoiser } from './noiseSuppression/rnnoise';
import {
  mediaEngine,
  type MediaParticipant,
  type MediaPublication,
  type MediaRoom,
  type RemoteMediaParticipant,
} from './media';
import { flushPendingLeaves, sendLeaveCall } from './pendingLeaves';
import {
  desiredMicrophoneEnabled,
  isSelfServerMuted,
  microphoneStaysWarm,
  ownUserId,
  serverOfChannel,
  showLocalMuted,
} from './sessionRules';
import { rebuildVideo, watchRoomVideo } from './screenShare';
import { removeResumeRecord, writeResumeRecord } from './sessionRecords';
import { voiceParts } from './voiceParts';

interface RoomTarget {
  scope: VoiceScope;
  roomId: string;
}

/** How long a leave waits for the join it superseded to undo its admission. */
const SUPERSEDED_JOIN_WAIT_MS = 3000;
const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The room a join is working towards (from its start until it ends), so a second click on it waits. */
let joining: (RoomTarget & { generation: number; done: Promise<boolean>; leaveSent: boolean }) | null = null;
/** The listeners of the live room (room events and participant watchers), disposed with it. */
let roomScope: ListenerScope | null = null;
const participantScopes = new Map<string, ListenerScope>();
/**
 * Rooms whose connect went through. Only their disconnect means the media server went away: the
 * media library also reports a disconnect for a connect that fails, and that failure is the join's.
 */
const connectedRooms = new WeakSet<MediaRoom>();

const sameTarget = (a: RoomTarget | null, b: RoomTarget) => a !== null && a.scope === b.scope && a.roomId === b.roomId;

function activeTarget(): RoomTarget | null {
  const voice = useVoiceStore.getState();
  if (voice.activeScope === 'channel' && voice.activeChannelId)
    return { scope: 'channel', roomId: voice.activeChannelId };
  if (voice.activeScope === 'conversation' && voice.activeConversationId)
    return { scope: 'conversation', roomId: voice.activeConversationId };
  return null;
}

// ---- participants ------------------------------------------------------------------------------

/** The mute flag: off when the microphone is enabled, else on unless a non-screen audio publication is live. */
export function participantMuted(participant: MediaParticipant): boolean {
  if (participant.isMicrophoneEnabled) return false;
  return !participant
    .audioPublications()
    .some((publication) => publication.source !== 'screen_share_audio' && !publication.isMuted);
}

function avatarFor(userId: string): string | null {
  const voice = useVoiceStore.getState();
  const lists: (VoiceParticipant[] | undefined)[] = [
    voice.participants,
    voice.activeChannelId ? voice.channelParticipants[voice.activeChannelId] : undefined,
    voice.activeConversationId ? voice.conversationParticipants[voice.activeConversationId] : undefined,
  ];
  for (const list of lists) {
    const found = list?.find((record) => record.userId === userId);
    if (found) return found.avatarUrl;
  }
  const me = useAuthStore.getState().user;
  return me && me.id === userId ? me.avatarUrl : null;
}

/** The store record of a media-room participant. */
export function mapParticipant(participant: MediaParticipant): VoiceParticipant {
  return {
    userId: participant.identity,
    displayName: participant.name || participant.identity,
    avatarUrl: avatarFor(participant.identity),
    isMuted: participantMuted(participant),
    isSpeaking: participant.isSpeaking,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

export function mapQuality(quality: string): ConnectionQuality {
  return quality === 'excellent' || quality === 'good' || quality === 'poor' || quality === 'lost'
    ? quality
    : 'unknown';
}

function refreshFlags(participant: MediaParticipant): void {
  useVoiceStore.getState().updateParticipant(participant.identity, {
    isMuted: participantMuted(participant),
    isSpeaking: participant.isSpeaking,
  });
}

const isMicrophoneAudio = (publication: MediaPublication) =>
  publication.kind === 'audio' && publication.source !== 'screen_share_audio';

/** Listens to a participant's own speaking and microphone-mute events while the room lives. */
function watchParticipant(participant: MediaParticipant): void {
  participantScopes.get(participant.identity)?.dispose();
  const scope = new ListenerScope();
  participantScopes.set(participant.identity, scope);
  roomScope?.add(() => scope.dispose());
  scope.add(participant.on('isSpeakingChanged', () => refreshFlags(participant)));
  const onMute = (publication: MediaPublication) => {
    if (isMicrophoneAudio(publication)) refreshFlags(participant);
  };
  scope.add(participant.on('trackMuted', onMute));
  scope.add(participant.on('trackUnmuted', onMute));
}

function forgetParticipant(identity: string): void {
  participantScopes.get(identity)?.dispose();
  participantScopes.delete(identity);
}

function addRemote(participant: RemoteMediaParticipant): void {
  useVoiceStore.getState().addParticipant(mapParticipant(participant));
  watchParticipant(participant);
  refreshFlags(participant);
  if (!useVoiceStore.getState().isDeafened) {
    voiceParts.attachMicrophoneAudio(participant);
    voiceParts.attachScreenShareAudio(participant);
  }
}

// ---- room events -------------------------------------------------------------------------------

function subscribeRoom(room: MediaRoom, scope: ListenerScope): void {
  const live = () => controllerState.currentRoom === room;
  const guard =
    <A extends unknown[]>(what: string, handler: (...args: A) => void) =>
    (...args: A) => {
      try {
        handler(...args);
      } catch (error) {
        console.warn(`[voice] handling ${what} failed`, error);
      }
    };

  scope.add(
    room.on(
      'participantConnected',
      guard('a participant joining', (participant) => {
        if (!live()) return;
        addRemote(participant);
        playJoinCue();
      }),
    ),
  );
  scope.add(
    room.on(
      'participantDisconnected',
      guard('a participant leaving', (participant) => {
        if (!live()) return;
        voiceParts.detachMicrophoneAudio(participant);
        voiceParts.detachScreenShareAudio(participant);
        forgetParticipant(participant.identity);
        useVoiceStore.getState().removeParticipant(participant.identity);
        playLeaveCue();
      }),
    ),
  );
  scope.add(
    room.on(
      'activeSpeakersChanged',
      guard('the active speakers', (speakers) => {
        if (!live()) return;
        const speaking = new Set(speakers.map((speaker) => speaker.identity));
        const voice = useVoiceStore.getState();
        for (const record of voice.participants) {
          const now = speaking.has(record.userId);
          if (record.isSpeaking !== now) voice.updateParticipant(record.userId, { isSpeaking: now });
        }
      }),
    ),
  );
  const onMute = guard('a track mute', (publication: MediaPublication, participant: MediaParticipant) => {
    if (live() && isMicrophoneAudio(publication)) refreshFlags(participant);
  });
  scope.add(room.on('trackMuted', onMute));
  scope.add(room.on('trackUnmuted', onMute));
  const onAudioPublication = guard(
    'a publication',
    (publication: MediaPublication, participant: RemoteMediaParticipant) => {
      if (live() && publication.kind === 'audio') refreshFlags(participant);
    },
  );
  scope.add(room.on('trackPublished', onAudioPublication));
  scope.add(room.on('trackUnpublished', onAudioPublication));
  scope.add(
    room.on(
      'trackSubscribed',
      guard('a subscribed track', (_track, publication, participant) => {
        if (!live()) return;
        if (publication.kind === 'audio') refreshFlags(participant);
        if (publication.kind !== 'audio' || useVoiceStore.getState().isDeafened) return;
        if (publication.source === 'screen_share_audio') voiceParts.attachScreenShareAudio(participant);
        else voiceParts.attachMicrophoneAudio(participant);
      }),
    ),
  );
  scope.add(
    room.on(
      'trackUnsubscribed',
      guard('an unsubscribed track', (_track, publication, participant) => {
        if (!live() || publication.kind !== 'audio') return;
        if (publication.source === 'screen_share_audio') voiceParts.detachScreenShareAudio(participant);
        else voiceParts.detachMicrophoneAudio(participant);
      }),
    ),
  );
  scope.add(
    room.on(
      'connectionQualityChanged',
      guard('the connection quality', (quality, participant) => {
        if (live() && participant.isLocal) useVoiceStore.getState().setConnectionQuality(mapQuality(quality));
      }),
    ),
  );
  scope.add(
    room.on(
      'participantPermissionsChanged',
      guard('a change of publishing rights', (_previous, participant) => {
        // A lifted server mute lets the microphone in only once the media server allows it.
        if (live() && participant.isLocal)
          void syncMicrophoneEnabled().catch((error: unknown) =>
            console.warn('[voice] following publishing rights failed', error),
          );
      }),
    ),
  );
  scope.add(
    room.on(
      'disconnected',
      guard('the media server going away', () => {
        if (live() && connectedRooms.has(room)) loseMediaServer(room);
      }),
    ),
  );
  watchRoomVideo(room, scope);
}

/** The media server went away: the session resets silently; the resume record stays. */
function loseMediaServer(room: MediaRoom): void {
  console.info('[voice] the media server connection ended; the session was reset');
  controllerState.generation += 1;
  joining = null;
  voiceParts.stopLocalSpeakingMonitor();
  voiceParts.detachAllRemoteAudio(room);
  void voiceParts
    .teardownMicrophone(room)
    .catch((error: unknown) => console.warn('[voice] releasing the microphone failed', error));
  voiceParts.teardownProcessingGraph();
  resetInputState();
  disposeRoomScope();
  controllerState.currentRoom = null;
  useVoiceStore.getState().resetConnection();
}

function disposeRoomScope(): void {
  roomScope?.dispose();
  roomScope = null;
  for (const scope of participantScopes.values()) scope.dispose();
  participantScopes.clear();
}

// ---- the microphone state --------------------------------------------------------------------

/** Closes the capture device: disabled on the server, monitor stopped, tracks and graph torn down. */
async function releaseMicrophone(room: MediaRoom): Promise<void> {
  if (controllerState.currentLocalAudioTrack || controllerState.currentPublishedAudioTrack) {
    try {
      await room.localParticipant.setMicrophoneEnabled(false);
    } catch {
      // Ignored: the track is torn down next anyway.
    }
    voiceParts.stopLocalSpeakingMonitor();
    await voiceParts.teardownMicrophone(room);
    voiceParts.teardownProcessingGraph();
  }
  controllerState.currentAppliedMicrophoneEnabled = false;
  showLocalMuted();
}

async function applyMicrophoneState(room: MediaRoom, enabled: boolean): Promise<void> {
  if (!controllerState.currentPublishedAudioTrack) {
    controllerState.currentAppliedMicrophoneEnabled = false;
    showLocalMuted();
    return;
  }
  if (controllerState.currentAppliedMicrophoneEnabled === enabled) return;
  await room.localParticipant.setMicrophoneEnabled(enabled);
  controllerState.currentAppliedMicrophoneEnabled = enabled;
  const voice = useVoiceStore.getState();
  voice.setMuted(!enabled);
  const me = ownUserId();
  if (me) voice.updateParticipant(me, enabled ? { isMuted: false } : { isMuted: true, isSpeaking: false });
}

/**
 * Brings the microphone to its desired state; one run at a time, and a request during a run makes
 * it loop once more, so the last request wins.
 */
export function syncMicrophoneEnabled(): Promise<void> {
  if (!controllerState.currentRoom) return Promise.resolve();
  controllerState.pendingMicrophoneEnabledSync = true;
  if (controllerState.microphoneEnabledSyncPromise) return controllerState.microphoneEnabledSyncPromise;
  const run = (async () => {
    try {
      while (controllerState.pendingMicrophoneEnabledSync) {
        controllerState.pendingMicrophoneEnabledSync = false;
        const room = controllerState.currentRoom;
        if (!room) break;
        const desired = desiredMicrophoneEnabled();
        if (!desired && !microphoneStaysWarm()) {
          await releaseMicrophone(room);
          continue;
        }
        await voiceParts.ensureMicrophonePublished(room);
        if (controllerState.currentRoom !== room) break;
        await applyMicrophoneState(room, desired);
      }
    } finally {
      controllerState.microphoneEnabledSyncPromise = null;
    }
  })();
  controllerState.microphoneEnabledSyncPromise = run;
  return run;
}

// ---- join --------------------------------------------------------------------------------------

function grantParticipants(grant: VoiceJoinGrant): VoiceParticipant[] {
  return Array.isArray(grant.participants)
    ? grant.participants.filter((p) => p && typeof p.userId === 'string').map(participantFromService)
    : [];
}

/** The grant with its defaults: the microphone unless denied; a screen in channels unless denied. */
export function grantCapabilities(
  grant: Pick<VoiceJoinGrant, 'canPublishMicrophone' | 'canShareScreen'>,
  scope: VoiceScope,
) {
  return {
    canPublishMicrophone: grant.canPublishMicrophone !== false,
    canShareScreen: typeof grant.canShareScreen === 'boolean' ? grant.canShareScreen : scope === 'channel',
  };
}

interface JoinRequest extends RoomTarget {
  call: () => Promise<VoiceJoinGrant>;
  failureKey: string;
}

/**
 * Joins a room. Never fails towards its caller; answers whether the user ended up in the room.
 * Every await is followed by a check of the generation: a leave, a sign-out, a media-server loss
 * or a newer join supersedes it, and a superseded join undoes what it made (its room, its
 * microphone, the service's admission) and writes nothing more to the store.
 */
async function join(request: JoinRequest): Promise<boolean> {
  const target: RoomTarget = { scope: request.scope, roomId: request.roomId };
  // A second click on the room being joined waits for that join; the live room is not joined again.
  if (joining && sameTarget(joining, target)) return joining.done;
  if (sameTarget(activeTarget(), target)) return true;

  // The cues, and RNNoise when the microphone will go through it, load while the join call and the
  // media connection run, so the join cue plays at once and the microphone is ready sooner.
  preloadCues();
  if (usePreferencesStore.getState().noiseSuppressionEnabled) preloadDenoiser();
  if (controllerState.currentRoom || activeTarget()) await leaveActiveVoiceSession({ playSound: false });

  const own = ++controllerState.generation;
  const userId = getStoredUserId();
  let settle: (joined: boolean) => void = () => undefined;
  const done = new Promise<boolean>((resolve) => (settle = resolve));
  const record = { ...target, generation: own, done, leaveSent: false };
  joining = record;
  const superseded = () => controllerState.generation !== own;
  const voice = () => useVoiceStore.getState();

  let room: MediaRoom | null = null;
  const scope = new ListenerScope();
  let admitted = false;
  let step = 'the join call';

  /** Undoes a superseded join without touching the store. */
  const abandon = async (): Promise<false> => {
    scope.dispose();
    if (roomScope === scope) roomScope = null;
    if (room) {
      if (controllerState.currentRoom === room) controllerState.currentRoom = null;
      await room.disconnect().catch(() => undefined);
    }
    // The leave that superseded this join may have told the service already; a newer join of the
    // same room must not be undone.
    if (
      admitted &&
      !record.leaveSent &&
      !sameTarget(activeTarget(), target) &&
      !(joining && sameTarget(joining, target))
    ) {
      await sendLeaveCall({ ...target, userId });
    }
    return false;
  };

  voice().setConnecting(true);
  voice().setConnectionQuality('unknown');
  reportJoinProblem(null);
  try {
    let grant: VoiceJoinGrant;
    try {
      grant = await request.call();
      admitted = true;
    } catch (error) {
      if (superseded()) return await abandon();
      throw error;
    }
    if (superseded()) return await abandon();

    step = 'the media room';
    const engine = await mediaEngine();
    if (superseded()) return await abandon();
    room = engine.createRoom();
    controllerState.currentRoom = room;
    const caps = grantCapabilities(grant, request.scope);
    voice().setSessionPublishCapabilities(caps);
    if (request.scope === 'channel') {
      voice().setActiveChannel(request.roomId);
      voice().setMuted(isSelfServerMuted());
    } else {
      voice().setActiveConversation(request.roomId);
      voice().setMuted(false);
    }
    if (!caps.canPublishMicrophone) voice().setMuted(true);
    voice().setParticipants(grantParticipants(grant));

    roomScope?.dispose();
    roomScope = scope;
    subscribeRoom(room, scope);

    step = 'connecting to the media server';
    try {
      await room.connect(grant.url, grant.token);
      connectedRooms.add(room);
    } catch (error) {
      if (!superseded()) reportJoinProblem({ ...target, kind: 'media-unreachable', url: grant.url });
      throw error;
    }
    if (superseded()) return await abandon();

    step = 'the output device';
    await voiceParts.applyOutputDevice(room);
    if (superseded()) return await abandon();

    writeResumeRecord({ ...target, serverId: request.scope === 'channel' ? serverOfChannel(request.roomId) : null });

    step = 'the local participant';
    const local = room.localParticipant;
    voice().addParticipant(mapParticipant(local));
    watchParticipant(local);
    refreshFlags(local);
    voice().setConnectionQuality(mapQuality(local.connectionQuality));

    step = 'the participants already there';
    for (const participant of room.remoteParticipants()) addRemote(participant);
    rebuildVideo(room);
    // The room is joined: the view shows it and the others are heard while the microphone (its
    // capture, possibly a permission prompt, and the noise-suppression graph) is still being set
    // up. The microphone step absorbs its own failures, so nothing after this undoes the join.
    voice().setConnecting(false);
    playJoinCue();

    if (caps.canPublishMicrophone && isSelfServerMuted()) {
      // Server-muted: nothing is captured until the mute is lifted, which opens the microphone.
      showLocalMuted();
    } else if (caps.canPublishMicrophone) {
      try {
        const track = await voiceParts.acquireMicrophone();
        if (superseded()) {
          track.stop();
          return await abandon();
        }
        // The user may already have toggled the microphone, which captures it on its own.
        if (controllerState.currentLocalAudioTrack) track.stop();
        else controllerState.currentLocalAudioTrack = track;
        await voiceParts.publishMicrophone(room);
        if (superseded()) return await abandon();
        await voiceParts.refreshMicrophonePipeline();
        if (superseded()) return await abandon();
        await syncMicrophoneEnabled();
        if (superseded()) return await abandon();
        refreshFlags(local);
        if (controllerState.currentLocalAudioTrack)
          voiceParts.startLocalSpeakingMonitor(controllerState.currentLocalAudioTrack);
      } catch (error) {
        if (superseded()) return await abandon();
        console.warn('[voice] microphone publish skipped', error);
        await voiceParts.teardownMicrophone(room).catch(() => undefined);
        if (superseded()) return await abandon();
        showLocalMuted();
        toast.info(t('voice.service.joinMicFailed'));
      }
    } else {
      showLocalMuted();
      toast.info(t('voice.service.joinNoSpeak'));
    }

    return true;
  } catch (error) {
    if (superseded()) return await abandon();
    console.warn(`[voice] join failed (${step})`, error);
    voiceParts.stopLocalSpeakingMonitor();
    await voiceParts.teardownMicrophone(room).catch(() => undefined);
    disposeRoomScope();
    if (room) await room.disconnect().catch(() => undefined);
    voiceParts.detachAllRemoteAudio(null);
    voiceParts.teardownProcessingGraph();
    resetInputState();
    void sendLeaveCall({ ...target, userId });
    removeResumeRecord();
    toast.error(t(request.failureKey));
    controllerState.currentRoom = null;
    voice().resetConnection();
    return false;
  } finally {
    if (joining?.generation === own) joining = null;
    if (!superseded()) voice().setConnecting(false);
    settle(!superseded() && controllerState.currentRoom === room && room !== null);
  }
}

/** Joins a channel's voice room (a room already live is left first). Never fails. */
export async function joinVoiceChannel(channelId: string): Promise<void> {
  await joinVoiceChannelReporting(channelId);
}

function joinVoiceChannelReporting(
  channelId: string,
  failureKey = 'voice.service.channelJoinFailed',
): Promise<boolean> {
  return join({ scope: 'channel', roomId: channelId, call: () => channelVoiceApi.join(channelId), failureKey });
}

/** A forced move by a moderator: joins the target; a failure says so with its own toast. */
export async function followVoiceChannelMove(toChannelId: string): Promise<void> {
  const joined = await joinVoiceChannelReporting(toChannelId, 'signalr.voiceMoveFailed');
  if (!joined) console.warn('[signalr] forced voice move failed');
}

/** Joins a conversation's voice room. Never fails; answers whether the user is in the room. */
export function joinConversationVoice(conversationId: string): Promise<boolean> {
  return join({
    scope: 'conversation',
    roomId: conversationId,
    call: () => conversationApi.joinVoice(conversationId),
    failureKey: 'voice.service.conversationJoinFailed',
  });
}

// ---- leave -------------------------------------------------------------------------------------

/** Leaves whatever room is live (or being joined). Never fails. */
export async function leaveActiveVoiceSession(options: { playSound?: boolean } = {}): Promise<void> {
  const playSound = options.playSound ?? true;
  const target = activeTarget();
  const userId = getStoredUserId();
  // Supersedes a join under way: it undoes its own work when it wakes up.
  const own = ++controllerState.generation;
  const superseded = joining;
  joining = null;
  voiceParts.stopLocalSpeakingMonitor();
  const room = controllerState.currentRoom;
  try {
    if (room) {
      if (playSound) playLeaveCue();
      voiceParts.detachAllRemoteAudio(room);
      const teardown = voiceParts.teardownMicrophone(room);
      controllerState.currentRoom = null;
      disposeRoomScope();
      await teardown.catch((error: unknown) => console.warn('[voice] releasing the microphone failed', error));
      await room.disconnect().catch((error: unknown) => console.warn('[voice] disconnecting the room failed', error));
    } else {
      voiceParts.detachAllRemoteAudio(null);
      await voiceParts.teardownMicrophone(null).catch(() => undefined);
    }
  } finally {
    voiceParts.teardownProcessingGraph();
    resetInputState();
    removeResumeRecord();
    reportJoinProblem(null);
    // The store is reset before the leave call goes out, so a join started meanwhile keeps its state.
    if (controllerState.generation === own) useVoiceStore.getState().resetConnection();
  }
  if (target?.scope === 'channel') voiceParts.leaveChannelGame();
  if (target) {
    if (superseded && sameTarget(superseded, target)) superseded.leaveSent = true;
    await sendLeaveCall({ ...target, userId });
  }
  // A superseded join tells the service itself once its call comes back; waiting for it (a little)
  // lets it do so while the session is still stored, when this leave comes before a sign-out.
  if (superseded) await Promise.race([superseded.done, delay(SUPERSEDED_JOIN_WAIT_MS)]);
  void flushPendingLeaves();
}

export const leaveVoiceChannel = (): Promise<void> => leaveActiveVoiceSession();
export const leaveConversationVoice = (): Promise<void> => leaveActiveVoiceSession();

// ---- mute, deafen, push-to-talk, server mute ---------------------------------------------------

/** Runs a voice operation from a view or a hub event: failures are logged, never thrown. */
async function entry(what: string, operation: () => Promise<void> | void): Promise<void> {
  try {
    await operation();
  } catch (error) {
    console.warn(`[voice] ${what} failed`, error);
  }
}

export function toggleMute(): Promise<void> {
  return entry('toggling mute', async () => {
    if (!controllerState.currentRoom) return;
    if (isSelfServerMuted()) {
      toast.info(t('voice.service.serverMutedBlocked'));
      return;
    }
    if (!useVoiceStore.getState().canPublishMicrophone) {
      toast.info(t('voice.service.noSpeakPermission'));
      return;
    }
    controllerState.manualMutePreference = !controllerState.manualMutePreference;
    await syncMicrophoneEnabled();
  });
}

export function toggleDeafen(): Promise<void> {
  return entry('toggling deafen', async () => {
    const room = controllerState.currentRoom;
    if (!room) return;
    const voice = useVoiceStore.getState();
    const deafened = !voice.isDeafened;
    voice.setDeafened(deafened);
    const me = ownUserId();
    if (deafened && me) voice.updateParticipant(me, { isSpeaking: false });
    try {
      await syncMicrophoneEnabled();
    } finally {
      if (controllerState.currentRoom === room) {
        for (const participant of room.remoteParticipants()) {
          if (deafened) {
            voiceParts.detachMicrophoneAudio(participant);
            voiceParts.detachScreenShareAudio(participant);
          } else {
            voiceParts.attachMicrophoneAudio(participant);
            voiceParts.attachScreenShareAudio(participant);
          }
        }
      }
    }
  });
}

export function setPushToTalkActive(pressed: boolean): Promise<void> {
  return entry('applying push-to-talk', async () => {
    controllerState.pushToTalkPressed = pressed;
    if (controllerState.currentRoom) await syncMicrophoneEnabled();
  });
}

/** A server mute changed (the server store already holds it). */
export function syncServerVoiceMuteState(serverId: string, muted: boolean): Promise<void> {
  return entry('applying a server mute', async () => {
    const voice = useVoiceStore.getState();
    if (
      !controllerState.currentRoom ||
      voice.activeScope !== 'channel' ||
      serverOfChannel(voice.activeChannelId) !== serverId
    )
      return;
    if (muted) {
      voice.setMuted(true);
      toast.info(t('voice.service.serverMutedStillListening'));
    }
    await syncMicrophoneEnabled();
  });
}

/** Rejoins a stage channel so that a fresh token carries the new speaking rights. */
export async function syncStageSpeakingRights(channelId: string): Promise<void> {
  const voice = useVoiceStore.getState();
  if (!controllerState.currentRoom || voice.activeScope !== 'channel' || voice.activeChannelId !== channelId) return;
  await leaveActiveVoiceSession({ playSound: false });
  await joinVoiceChannel(channelId);
}

/** Voice activation mode changes: leaving push-to-talk forgets a held key; the microphone follows. */
export function applyVoiceActivationMode(mode: string): Promise<void> {
  return entry('applying the voice activation mode', async () => {
    if (mode !== 'push-to-talk' && controllerState.pushToTalkPressed) controllerState.pushToTalkPressed = false;
    if (controllerState.currentRoom) await syncMicrophoneEnabled();
  });
}

// ---- conversations -----------------------------------------------------------------------------

export async function pingConversationVoice(conversationId: string): Promise<void> {
  await conversationApi.pingVoice(conversationId);
}

/** Reloads who is in a conversation's voice room; a failure stores an empty list. Never fails. */
export async function refreshConversationVoiceParticipants(conversationId: string): Promise<void> {
  let list: VoiceParticipant[] = [];
  try {
    const answer: unknown = await conversationApi.getVoiceParticipants(conversationId);
    if (Array.isArray(answer))
      list = answer.filter((p) => p && typeof p.userId === 'string').map(participantFromService);
  } catch {
    list = [];
  }
  useVoiceStore.getState().setConversationParticipantsSnapshot([conversationId], { [conversationId]: list });
}

/** The preferences the controller follows (the microphone pipeline and remote audio follow theirs). */
export function followPreferences(): () => void {
  return usePreferencesStore.subscribe((state, previous) => {
    if (state.voiceActivationMode !== previous.voiceActivationMode)
      void applyVoiceActivationMode(state.voiceActivationMode);
  });
}
