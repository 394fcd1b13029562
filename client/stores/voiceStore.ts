// The live voice session as the views see it: the room the user is in, who is in it and in every
// other known voice room, mute/deafen/connection state, screen shares and camera videos.
// The preferences store and the locale helpers are re-exported here so that modules loaded on
// demand (the soundboard) share the same store instances through this one module.
import { create } from 'zustand';

export * from './preferencesStore';

export interface VoiceParticipant {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  isMuted: boolean;
  isSpeaking: boolean;
  isScreenSharing: boolean;
  screenShareLabel: string | null;
}

/** The answer of the voice join calls. */
export interface VoiceJoinGrant {
  url: string;
  token: string;
  participants: VoiceParticipant[];
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
}

/** A media track as handed over by the media room (kept opaque here; views attach it). */
export type MediaTrackHandle = unknown;

export interface ScreenShareEntry {
  userId: string;
  displayName: string;
  label: string;
  surfaceLabel: string;
  isLocal: boolean;
  videoTrack: MediaTrackHandle | null;
  audioTrack: MediaTrackHandle | null;
}

export interface CameraTrackEntry {
  userId: string;
  isLocal: boolean;
  videoTrack: MediaTrackHandle | null;
}

export type ScreenShareResolution = '720p' | '900p' | '1080p';
export type ScreenShareFrameRate = 30 | 60;
export type ScreenShareContentHint = 'motion' | 'detail' | 'text';

export interface ScreenSharePreferences {
  resolution: ScreenShareResolution;
  frameRate: ScreenShareFrameRate;
  includeAudio: boolean;
  contentHint: ScreenShareContentHint;
}

export type VoiceScope = 'channel' | 'conversation';
export type ConnectionQuality = 'excellent' | 'good' | 'poor' | 'lost' | 'unknown';

export const DEFAULT_SCREEN_SHARE_PREFERENCES: Readonly<ScreenSharePreferences> = Object.freeze({
  resolution: '1080p',
  frameRate: 30,
  includeAudio: false,
  contentHint: 'text',
});

export interface VoiceFields {
  activeScope: VoiceScope | null;
  activeChannelId: string | null;
  activeConversationId: string | null;
  participants: VoiceParticipant[];
  channelParticipants: Record<string, VoiceParticipant[]>;
  conversationParticipants: Record<string, VoiceParticipant[]>;
  isMuted: boolean;
  canPublishMicrophone: boolean;
  canShareScreen: boolean;
  isDeafened: boolean;
  connecting: boolean;
  connectionQuality: ConnectionQuality;
  screenShares: ScreenShareEntry[];
  activeScreenShareUserId: string | null;
  screenShareStarting: boolean;
  screenSharePreferences: ScreenSharePreferences;
  cameraTracks: CameraTrackEntry[];
  localCameraEnabled: boolean;
  cameraStarting: boolean;
}

export interface VoiceActions {
  setActiveChannel(channelId: string | null): void;
  setActiveConversation(conversationId: string | null): void;
  setParticipants(participants: VoiceParticipant[]): void;
  addParticipant(participant: VoiceParticipant): void;
  updateParticipant(userId: string, patch: Partial<VoiceParticipant>): void;
  removeParticipant(userId: string): void;
  setChannelParticipantsSnapshot(channelIds: string[], byChannel: Record<string, VoiceParticipant[] | undefined>): void;
  setConversationParticipantsSnapshot(
    conversationIds: string[],
    byConversation: Record<string, VoiceParticipant[] | undefined>,
  ): void;
  upsertChannelParticipant(channelId: string, participant: VoiceParticipant): void;
  removeChannelParticipant(channelId: string, userId: string): void;
  upsertConversationParticipant(conversationId: string, participant: VoiceParticipant): void;
  removeConversationParticipant(conversationId: string, userId: string): void;
  updateUserProfile(userId: string, profile: { displayName: string; avatarUrl: string | null }): void;
  setMuted(muted: boolean): void;
  setDeafened(deafened: boolean): void;
  setConnecting(connecting: boolean): void;
  setConnectionQuality(quality: ConnectionQuality): void;
  setActiveScreenShare(userId: string | null): void;
  setScreenShareStarting(starting: boolean): void;
  setScreenSharePreferences(preferences: ScreenSharePreferences): void;
  setLocalCameraEnabled(enabled: boolean): void;
  setCameraStarting(starting: boolean): void;
  setSessionPublishCapabilities(capabilities: { canPublishMicrophone: boolean; canShareScreen: boolean }): void;
  setScreenShares(entries: ScreenShareEntry[]): void;
  setCameraTracks(entries: CameraTrackEntry[]): void;
  resetConnection(): void;
  resetAll(): void;
}

export type VoiceState = VoiceFields & VoiceActions;

export function initialVoiceFields(): VoiceFields {
  return {
    activeScope: null,
    activeChannelId: null,
    activeConversationId: null,
    participants: [],
    channelParticipants: {},
    conversationParticipants: {},
    isMuted: false,
    canPublishMicrophone: false,
    canShareScreen: false,
    isDeafened: false,
    connecting: false,
    connectionQuality: 'unknown',
    screenShares: [],
    activeScreenShareUserId: null,
    screenShareStarting: false,
    screenSharePreferences: { ...DEFAULT_SCREEN_SHARE_PREFERENCES },
    cameraTracks: [],
    localCameraEnabled: false,
    cameraStarting: false,
  };
}

/** A participant record as it arrives from the service: the live flags start cleared. */
export function participantFromService(record: {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
}): VoiceParticipant {
  return {
    userId: record.userId,
    displayName: record.displayName ?? record.userId,
    avatarUrl: record.avatarUrl ?? null,
    isMuted: false,
    isSpeaking: false,
    isScreenSharing: false,
    screenShareLabel: null,
  };
}

function withoutUser(list: VoiceParticipant[], userId: string): VoiceParticipant[] {
  return list.filter((p) => p.userId !== userId);
}

/** Replaces the user's record in place or appends it at the end. */
function upsert(list: VoiceParticipant[], participant: VoiceParticipant): VoiceParticipant[] {
  const index = list.findIndex((p) => p.userId === participant.userId);
  if (index === -1) return [...list, participant];
  const next = list.slice();
  next[index] = participant;
  return next;
}

function patchUser(list: VoiceParticipant[], userId: string, patch: Partial<VoiceParticipant>): VoiceParticipant[] {
  let changed = false;
  const next = list.map((p) => {
    if (p.userId !== userId) return p;
    changed = true;
    return { ...p, ...patch, userId: p.userId };
  });
  return changed ? next : list;
}

type RoomMapKey = 'channelParticipants' | 'conversationParticipants';

/** The per-room map and key of the room the user is in, if any. */
function activeRoom(state: VoiceFields): { map: RoomMapKey; id: string } | null {
  if (state.activeScope === 'channel' && state.activeChannelId)
    return { map: 'channelParticipants', id: state.activeChannelId };
  if (state.activeScope === 'conversation' && state.activeConversationId) {
    return { map: 'conversationParticipants', id: state.activeConversationId };
  }
  return null;
}

function setRoomList(state: VoiceFields, map: RoomMapKey, id: string, list: VoiceParticipant[]): Partial<VoiceFields> {
  if (state[map][id] === list) return {};
  return { [map]: { ...state[map], [id]: list } } as Partial<VoiceFields>;
}

function snapshot(
  current: Record<string, VoiceParticipant[]>,
  ids: string[],
  lists: Record<string, VoiceParticipant[] | undefined>,
): Record<string, VoiceParticipant[]> {
  const next = { ...current };
  for (const id of ids) next[id] = lists?.[id] ?? [];
  return next;
}

function scalar<K extends keyof VoiceFields>(key: K, value: VoiceFields[K]) {
  return (state: VoiceState): VoiceState | Partial<VoiceState> =>
    Object.is(state[key], value) ? state : ({ [key]: value } as Partial<VoiceState>);
}

export const useVoiceStore = create<VoiceState>()((set) => ({
  ...initialVoiceFields(),

  setActiveChannel: (channelId) =>
    set((s) => {
      const scope = channelId === null ? null : 'channel';
      if (s.activeScope === scope && s.activeChannelId === channelId && s.activeConversationId === null) return s;
      return { activeScope: scope, activeChannelId: channelId, activeConversationId: null };
    }),

  setActiveConversation: (conversationId) =>
    set((s) => {
      const scope = conversationId === null ? null : 'conversation';
      if (s.activeScope === scope && s.activeConversationId === conversationId && s.activeChannelId === null) return s;
      return { activeScope: scope, activeConversationId: conversationId, activeChannelId: null };
    }),

  setParticipants: (participants) =>
    set((s) => {
      const room = activeRoom(s);
      return { participants, ...(room ? setRoomList(s, room.map, room.id, participants) : {}) };
    }),

  addParticipant: (participant) =>
    set((s) => {
      const participants = [...withoutUser(s.participants, participant.userId), participant];
      const room = activeRoom(s);
      if (!room) return { participants };
      const list = [...withoutUser(s[room.map][room.id] ?? [], participant.userId), participant];
      return { participants, ...setRoomList(s, room.map, room.id, list) };
    }),

  updateParticipant: (userId, patch) =>
    set((s) => {
      const participants = patchUser(s.participants, userId, patch);
      const room = activeRoom(s);
      if (!room) return participants === s.participants ? s : { participants };
      const existing = s[room.map][room.id];
      const list = existing ? patchUser(existing, userId, patch) : patchUser(s.participants, userId, patch).slice();
      if (participants === s.participants && list === existing) return s;
      return { participants, ...setRoomList(s, room.map, room.id, list) };
    }),

  removeParticipant: (userId) =>
    set((s) => {
      const participants = withoutUser(s.participants, userId);
      const screenShares = s.screenShares.filter((e) => e.userId !== userId);
      const room = activeRoom(s);
      const roomPatch =
        room && s[room.map][room.id]
          ? setRoomList(s, room.map, room.id, withoutUser(s[room.map][room.id], userId))
          : {};
      return {
        participants,
        screenShares,
        activeScreenShareUserId: s.activeScreenShareUserId === userId ? null : s.activeScreenShareUserId,
        ...roomPatch,
      };
    }),

  setChannelParticipantsSnapshot: (channelIds, byChannel) =>
    set((s) => ({ channelParticipants: snapshot(s.channelParticipants, channelIds, byChannel) })),

  setConversationParticipantsSnapshot: (conversationIds, byConversation) =>
    set((s) => ({ conversationParticipants: snapshot(s.conversationParticipants, conversationIds, byConversation) })),

  upsertChannelParticipant: (channelId, participant) =>
    set((s) =>
      setRoomList(s, 'channelParticipants', channelId, upsert(s.channelParticipants[channelId] ?? [], participant)),
    ),

  removeChannelParticipant: (channelId, userId) =>
    set((s) => {
      const list = s.channelParticipants[channelId];
      if (!list || !list.some((p) => p.userId === userId)) return s;
      return setRoomList(s, 'channelParticipants', channelId, withoutUser(list, userId));
    }),

  upsertConversationParticipant: (conversationId, participant) =>
    set((s) =>
      setRoomList(
        s,
        'conversationParticipants',
        conversationId,
        upsert(s.conversationParticipants[conversationId] ?? [], participant),
      ),
    ),

  removeConversationParticipant: (conversationId, userId) =>
    set((s) => {
      const list = s.conversationParticipants[conversationId];
      if (!list || !list.some((p) => p.userId === userId)) return s;
      return setRoomList(s, 'conversationParticipants', conversationId, withoutUser(list, userId));
    }),

  updateUserProfile: (userId, { displayName, avatarUrl }) =>
    set((s) => {
      const patch = { displayName, avatarUrl };
      const patchMap = (map: Record<string, VoiceParticipant[]>) => {
        let changed = false;
        const next: Record<string, VoiceParticipant[]> = {};
        for (const [id, list] of Object.entries(map)) {
          next[id] = patchUser(list, userId, patch);
          if (next[id] !== list) changed = true;
        }
        return changed ? next : map;
      };
      const hasShare = s.screenShares.some((e) => e.userId === userId);
      return {
        participants: patchUser(s.participants, userId, patch),
        channelParticipants: patchMap(s.channelParticipants),
        conversationParticipants: patchMap(s.conversationParticipants),
        screenShares: hasShare
          ? s.screenShares.map((e) => (e.userId === userId ? { ...e, displayName } : e))
          : s.screenShares,
      };
    }),

  setMuted: (muted) => set(scalar('isMuted', muted)),
  setDeafened: (deafened) => set(scalar('isDeafened', deafened)),
  setConnecting: (connecting) => set(scalar('connecting', connecting)),
  setConnectionQuality: (quality) => set(scalar('connectionQuality', quality)),
  setActiveScreenShare: (userId) => set(scalar('activeScreenShareUserId', userId)),
  setScreenShareStarting: (starting) => set(scalar('screenShareStarting', starting)),
  setScreenSharePreferences: (preferences) => set(scalar('screenSharePreferences', preferences)),
  setLocalCameraEnabled: (enabled) => set(scalar('localCameraEnabled', enabled)),
  setCameraStarting: (starting) => set(scalar('cameraStarting', starting)),

  setSessionPublishCapabilities: ({ canPublishMicrophone, canShareScreen }) =>
    set((s) =>
      s.canPublishMicrophone === canPublishMicrophone && s.canShareScreen === canShareScreen
        ? s
        : { canPublishMicrophone, canShareScreen },
    ),

  setScreenShares: (entries) =>
    set((s) => ({
      screenShares: entries,
      activeScreenShareUserId:
        s.activeScreenShareUserId !== null && entries.some((e) => e.userId === s.activeScreenShareUserId)
          ? s.activeScreenShareUserId
          : null,
    })),

  setCameraTracks: (entries) =>
    set((s) => ({
      cameraTracks: entries,
      localCameraEnabled: s.localCameraEnabled && entries.some((e) => e.isLocal),
    })),

  resetConnection: () =>
    set((s) => ({
      ...initialVoiceFields(),
      channelParticipants: s.channelParticipants,
      conversationParticipants: s.conversationParticipants,
    })),

  resetAll: () => set(initialVoiceFields()),
}));
