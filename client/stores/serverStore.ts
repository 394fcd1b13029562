// The servers the user belongs to: per server its categories, channels, members, member directory,
// roles and bot commands, and which server and channels are active. REST answers and hub events
// write it; views read it. Every operation replaces what it changes and returns the same state
// when nothing changes, so observers can compare by identity.
import { create } from 'zustand';
import { describeApiError } from '../session/describeApiError';
import { fetchServerStructure, type ServerStructure } from '../api/loadServer';
import { PrefetchTable } from '../api/prefetch';
import { serverApi, MEMBER_DIRECTORY_PAGE_SIZE } from '../api/servers';
import { notificationApi } from '../api/notifications';
import { getStoredUserId } from '../session/tokenStorage';
import { hasServerPermission } from '../permissions/checks';
import type {
  CategoryRecord,
  ChannelLayout,
  ChannelRecord,
  ChannelType,
  CommandRecord,
  MemberDirectoryPage,
  MemberRecord,
  RoleRecord,
  ServerRecord,
} from '../api/types';
import { error as errorToast } from './toastStore';
import { useReadStateStore } from './readStateStore';
import { participantFromService, useVoiceStore, type VoiceParticipant } from './voiceStore';

export interface MemberDirectoryState {
  nextCursor: string | null;
  loading: boolean;
}

export interface CustomStatus {
  text: string | null;
  emoji: string | null;
}

/** Fields merged into a member's record by a profile update (`displayName`, `avatarUrl`, `username`, ...). */
export type MemberProfileFields = Partial<Omit<MemberRecord, 'userId'>>;

export interface ServerFields {
  servers: ServerRecord[];
  activeServerId: string | null;
  categories: Record<string, CategoryRecord[]>;
  channels: Record<string, ChannelRecord[]>;
  members: Record<string, MemberRecord[]>;
  memberDirectory: Record<string, MemberRecord[]>;
  memberDirectoryState: Record<string, MemberDirectoryState>;
  roles: Record<string, RoleRecord[]>;
  commands: Record<string, CommandRecord[]>;
  activeChannelId: string | null;
  activeTextChannelId: string | null;
  /** Per server, the text-like channel the user had open there last: returning opens it again. */
  lastTextChannels: Record<string, string>;
}

export interface ServerActions {
  setServers(servers: ServerRecord[]): void;
  addServer(server: ServerRecord): void;
  updateServer(server: ServerRecord): void;
  removeServer(serverId: string): void;
  setActiveServer(serverId: string | null): void;
  setCategories(serverId: string, categories: CategoryRecord[]): void;
  addCategory(category: CategoryRecord): void;
  setChannels(serverId: string, channels: ChannelRecord[]): void;
  addChannel(channel: ChannelRecord): void;
  setMembers(serverId: string, members: MemberRecord[]): void;
  setMemberDirectoryPage(serverId: string, page: MemberDirectoryPage): void;
  appendMemberDirectoryPage(serverId: string, page: MemberDirectoryPage): void;
  setMemberDirectoryLoading(serverId: string, loading: boolean): void;
  setRoles(serverId: string, roles: RoleRecord[]): void;
  setCommands(serverId: string, commands: CommandRecord[]): void;
  updateMemberRoles(serverId: string, userId: string, roleIds: string[]): void;
  updateMemberMute(serverId: string, userId: string, isMuted: boolean): void;
  updateMemberTextMute(serverId: string, userId: string, isTextMuted: boolean): void;
  updateMemberTimeout(serverId: string, userId: string, timedOutUntil: string | null): void;
  updateMemberMentionsEnabled(serverId: string, userId: string, mentionsEnabled: boolean): void;
  setActiveChannel(channelId: string | null): void;
  setActiveTextChannel(channelId: string | null): void;
  /** Puts back the last channels of an earlier run (kept by `lastPlace`). */
  restoreLastTextChannels(channels: Record<string, string>): void;
  updateMemberStatus(userId: string, status: string, customStatus?: CustomStatus): void;
  updateMemberProfile(userId: string, fields: MemberProfileFields): void;
  reset(): void;
}

export type ServerState = ServerFields & ServerActions;

export function initialServerFields(): ServerFields {
  return {
    servers: [],
    activeServerId: null,
    categories: {},
    channels: {},
    members: {},
    memberDirectory: {},
    memberDirectoryState: {},
    roles: {},
    commands: {},
    activeChannelId: null,
    activeTextChannelId: null,
    lastTextChannels: {},
  };
}

// ---- channel kinds ---------------------------------------------------------------------------

/** Channels with a message timeline and unread counts. */
export function isTextLikeChannel(channel: { type: ChannelType | string } | null | undefined): boolean {
  return channel?.type === 'text' || channel?.type === 'announcement';
}

/** Channels with voice participants. */
export function isVoiceLikeChannel(channel: { type: ChannelType | string } | null | undefined): boolean {
  return channel?.type === 'voice' || channel?.type === 'stage';
}

/** The channel a server opens on when nothing else is selected: its first text-like channel. */
export function firstTextLikeChannelId(channels: readonly ChannelRecord[] | undefined): string | null {
  return channels?.find(isTextLikeChannel)?.id ?? null;
}

/**
 * The channel selection that fits a server's channel list: the current text channel stays when it
 * is still a text-like channel of the list, otherwise the server's last one (`remembered`) when it
 * still is one, otherwise the first text-like channel; the active channel stays when it is still
 * in the list, otherwise it follows the text channel.
 */
export function fitSelection(
  channels: readonly ChannelRecord[] | undefined,
  current: { activeChannelId: string | null; activeTextChannelId: string | null },
  remembered: string | null = null,
): { activeChannelId: string | null; activeTextChannelId: string | null } {
  const list = channels ?? [];
  const usable = (id: string | null) => id !== null && list.some((c) => c.id === id && isTextLikeChannel(c));
  const activeTextChannelId = usable(current.activeTextChannelId)
    ? current.activeTextChannelId
    : usable(remembered)
      ? remembered
      : firstTextLikeChannelId(list);
  const keepActive = current.activeChannelId !== null && list.some((c) => c.id === current.activeChannelId);
  const activeChannelId = keepActive ? current.activeChannelId : activeTextChannelId;
  return { activeChannelId, activeTextChannelId };
}

// ---- list helpers ----------------------------------------------------------------------------

/** Replaces the entry with the same id in place, or appends it. */
function upsertById<T extends { id: string }>(list: readonly T[], item: T): T[] {
  const index = list.findIndex((entry) => entry.id === item.id);
  if (index === -1) return [...list, item];
  if (list[index] === item) return list as T[];
  const next = list.slice();
  next[index] = item;
  return next;
}

function withoutKey<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const next = { ...map };
  delete next[key];
  return next;
}

function withEntry<T>(map: Record<string, T>, key: string, value: T): Record<string, T> {
  if (map[key] === value) return map;
  return { ...map, [key]: value };
}

function withPaging(
  map: Record<string, MemberDirectoryState>,
  serverId: string,
  nextCursor: string | null,
  loading: boolean,
) {
  const current = map[serverId];
  if (current && current.nextCursor === nextCursor && current.loading === loading) return map;
  return { ...map, [serverId]: { nextCursor, loading } };
}

/** Applies `patch` to the member with that user id; the same list when nothing differs. */
function patchMember(
  list: MemberRecord[] | undefined,
  userId: string,
  patch: Partial<MemberRecord>,
): MemberRecord[] | undefined {
  if (!list) return list;
  let changed = false;
  const next = list.map((member) => {
    if (member.userId !== userId) return member;
    const keys = Object.keys(patch) as (keyof MemberRecord)[];
    if (keys.every((key) => sameValue(member[key], patch[key]))) return member;
    changed = true;
    return { ...member, ...patch, userId: member.userId };
  });
  return changed ? next : list;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (Array.isArray(a) && Array.isArray(b))
    return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
  return Object.is(a, b);
}

/** A member patch applied to one server's `members` and `memberDirectory`. */
function patchServerMember(
  state: ServerFields,
  serverId: string,
  userId: string,
  patch: Partial<MemberRecord>,
): Partial<ServerFields> | null {
  const members = patchMember(state.members[serverId], userId, patch);
  const directory = patchMember(state.memberDirectory[serverId], userId, patch);
  if (members === state.members[serverId] && directory === state.memberDirectory[serverId]) return null;
  const result: Partial<ServerFields> = {};
  if (members !== state.members[serverId]) result.members = { ...state.members, [serverId]: members! };
  if (directory !== state.memberDirectory[serverId])
    result.memberDirectory = { ...state.memberDirectory, [serverId]: directory! };
  return result;
}

/** A member patch applied in every server's `members` and `memberDirectory`. */
function patchMemberEverywhere(
  state: ServerFields,
  userId: string,
  patch: Partial<MemberRecord>,
): Partial<ServerFields> | null {
  const patchMap = (map: Record<string, MemberRecord[]>) => {
    let changed = false;
    const next: Record<string, MemberRecord[]> = {};
    for (const [serverId, list] of Object.entries(map)) {
      const patched = patchMember(list, userId, patch)!;
      if (patched !== list) changed = true;
      next[serverId] = patched;
    }
    return changed ? next : map;
  };
  const members = patchMap(state.members);
  const memberDirectory = patchMap(state.memberDirectory);
  if (members === state.members && memberDirectory === state.memberDirectory) return null;
  return { members, memberDirectory };
}

/**
 * Merges a directory page: a member already listed is replaced where it stands, a new one is
 * appended, and a later duplicate within the page replaces the one just appended.
 */
export function mergeDirectoryPage(directory: readonly MemberRecord[], page: readonly MemberRecord[]): MemberRecord[] {
  if (page.length === 0) return directory as MemberRecord[];
  const next = directory.slice();
  const index = new Map<string, number>();
  next.forEach((member, i) => index.set(member.userId, i));
  for (const member of page) {
    const at = index.get(member.userId);
    if (at === undefined) {
      index.set(member.userId, next.length);
      next.push(member);
    } else {
      next[at] = member;
    }
  }
  return next;
}

function setList<K extends 'categories' | 'channels' | 'members' | 'roles' | 'commands'>(key: K) {
  return (serverId: string, list: ServerFields[K][string]) => (state: ServerState) => {
    if (state[key][serverId] === list) return state;
    return { [key]: { ...state[key], [serverId]: list } } as Partial<ServerState>;
  };
}

/** Raised by `reset`, so that loads that end after sign-out are dropped. */
let storeGeneration = 0;
/** How often each server was removed, so that a load that ends after its removal is dropped. */
const removals = new Map<string, number>();

// ---- the store -------------------------------------------------------------------------------

export const useServerStore = create<ServerState>()((set) => ({
  ...initialServerFields(),

  setServers: (servers) => set((s) => (s.servers === servers ? s : { servers })),

  addServer: (server) =>
    set((s) => {
      const servers = upsertById(s.servers, server);
      return servers === s.servers ? s : { servers };
    }),

  updateServer: (server) =>
    set((s) => {
      const index = s.servers.findIndex((entry) => entry.id === server.id);
      if (index === -1 || s.servers[index] === server) return s;
      const servers = s.servers.slice();
      servers[index] = server;
      return { servers };
    }),

  removeServer: (serverId) => {
    removals.set(serverId, (removals.get(serverId) ?? 0) + 1);
    const channelIds = (useServerStore.getState().channels[serverId] ?? []).map((channel) => channel.id);
    set((s) => {
      const servers = s.servers.some((server) => server.id === serverId)
        ? s.servers.filter((server) => server.id !== serverId)
        : s.servers;
      const next: Partial<ServerFields> = {
        servers,
        categories: withoutKey(s.categories, serverId),
        channels: withoutKey(s.channels, serverId),
        members: withoutKey(s.members, serverId),
        memberDirectory: withoutKey(s.memberDirectory, serverId),
        memberDirectoryState: withoutKey(s.memberDirectoryState, serverId),
        roles: withoutKey(s.roles, serverId),
        commands: withoutKey(s.commands, serverId),
      };
      const changed = (Object.keys(next) as (keyof ServerFields)[]).some((key) => next[key] !== s[key]);
      if (s.activeServerId === serverId) {
        return { ...next, activeServerId: null, activeChannelId: null, activeTextChannelId: null };
      }
      return changed ? next : s;
    });
    // The server's channels can no longer be reached: their unread counts go with them.
    useReadStateStore.getState().removeChannels(channelIds);
  },

  setActiveServer: (serverId) =>
    set((s) => {
      const selection =
        serverId === null
          ? { activeChannelId: null, activeTextChannelId: null }
          : fitSelection(s.channels[serverId], s, s.lastTextChannels[serverId] ?? null);
      const text = selection.activeTextChannelId;
      const remember = serverId !== null && text !== null && s.lastTextChannels[serverId] !== text;
      if (
        s.activeServerId === serverId &&
        s.activeChannelId === selection.activeChannelId &&
        s.activeTextChannelId === text &&
        !remember
      ) {
        return s;
      }
      return remember
        ? { activeServerId: serverId, ...selection, lastTextChannels: { ...s.lastTextChannels, [serverId]: text } }
        : { activeServerId: serverId, ...selection };
    }),

  setCategories: (serverId, categories) => set(setList('categories')(serverId, categories)),

  addCategory: (category) =>
    set((s) => {
      const current = s.categories[category.serverId];
      const list = upsertById(current ?? [], category);
      return list === current ? s : { categories: { ...s.categories, [category.serverId]: list } };
    }),

  setChannels: (serverId, channels) => set(setList('channels')(serverId, channels)),

  addChannel: (channel) =>
    set((s) => {
      const current = s.channels[channel.serverId];
      const list = upsertById(current ?? [], channel);
      return list === current ? s : { channels: { ...s.channels, [channel.serverId]: list } };
    }),

  setMembers: (serverId, members) => set(setList('members')(serverId, members)),

  setMemberDirectoryPage: (serverId, page) =>
    set((s) => {
      const memberDirectory = withEntry(s.memberDirectory, serverId, page.members);
      const memberDirectoryState = withPaging(s.memberDirectoryState, serverId, page.nextCursor ?? null, false);
      if (memberDirectory === s.memberDirectory && memberDirectoryState === s.memberDirectoryState) return s;
      return { memberDirectory, memberDirectoryState };
    }),

  appendMemberDirectoryPage: (serverId, page) =>
    set((s) => {
      const current = s.memberDirectory[serverId] ?? [];
      const merged = mergeDirectoryPage(current, page.members);
      const memberDirectory =
        merged === current && serverId in s.memberDirectory
          ? s.memberDirectory
          : { ...s.memberDirectory, [serverId]: merged };
      const memberDirectoryState = withPaging(s.memberDirectoryState, serverId, page.nextCursor ?? null, false);
      if (memberDirectory === s.memberDirectory && memberDirectoryState === s.memberDirectoryState) return s;
      return { memberDirectory, memberDirectoryState };
    }),

  setMemberDirectoryLoading: (serverId, loading) =>
    set((s) => {
      const memberDirectoryState = withPaging(
        s.memberDirectoryState,
        serverId,
        s.memberDirectoryState[serverId]?.nextCursor ?? null,
        loading,
      );
      return memberDirectoryState === s.memberDirectoryState ? s : { memberDirectoryState };
    }),

  setRoles: (serverId, roles) => set(setList('roles')(serverId, roles)),

  setCommands: (serverId, commands) => set(setList('commands')(serverId, commands)),

  updateMemberRoles: (serverId, userId, roleIds) =>
    set((s) => patchServerMember(s, serverId, userId, { roleIds }) ?? s),

  updateMemberMute: (serverId, userId, isMuted) => set((s) => patchServerMember(s, serverId, userId, { isMuted }) ?? s),

  updateMemberTextMute: (serverId, userId, isTextMuted) =>
    set((s) => patchServerMember(s, serverId, userId, { isTextMuted }) ?? s),

  updateMemberTimeout: (serverId, userId, timedOutUntil) =>
    set((s) => patchServerMember(s, serverId, userId, { timedOutUntil }) ?? s),

  updateMemberMentionsEnabled: (serverId, userId, mentionsEnabled) =>
    set((s) => patchServerMember(s, serverId, userId, { mentionsEnabled }) ?? s),

  setActiveChannel: (channelId) => set((s) => (s.activeChannelId === channelId ? s : { activeChannelId: channelId })),

  setActiveTextChannel: (channelId) =>
    set((s) => {
      const serverId = s.activeServerId;
      const ofServer =
        channelId !== null &&
        serverId !== null &&
        (s.channels[serverId] ?? []).some((c) => c.id === channelId && isTextLikeChannel(c));
      const remember = ofServer && s.lastTextChannels[serverId] !== channelId;
      if (s.activeTextChannelId === channelId && !remember) return s;
      return remember
        ? { activeTextChannelId: channelId, lastTextChannels: { ...s.lastTextChannels, [serverId]: channelId } }
        : { activeTextChannelId: channelId };
    }),

  restoreLastTextChannels: (channels) => set({ lastTextChannels: { ...channels } }),

  updateMemberStatus: (userId, status, customStatus) =>
    set((s) => {
      const patch: Partial<MemberRecord> = customStatus
        ? { status, customStatusText: customStatus.text ?? null, customStatusEmoji: customStatus.emoji ?? null }
        : { status };
      return patchMemberEverywhere(s, userId, patch) ?? s;
    }),

  updateMemberProfile: (userId, fields) =>
    set((s) => {
      const patch: Partial<MemberRecord> = {};
      for (const [key, value] of Object.entries(fields)) {
        if (key !== 'userId' && value !== undefined) (patch as Record<string, unknown>)[key] = value;
      }
      return patchMemberEverywhere(s, userId, patch) ?? s;
    }),

  reset: () => {
    storeGeneration += 1;
    removals.clear();
    structures.clear();
    set(initialServerFields());
  },
}));

// ---- operations built on the store ------------------------------------------------------------

/** Structures asked for before their server opened (the first load's remembered server). */
const structures = new PrefetchTable<ServerStructure>();

/** Asks for a server's whole structure now; the server's next load takes it instead of asking. */
export function prefetchServerStructure(serverId: string): void {
  structures.start(serverId, () => fetchServerStructure(serverId));
}

/** Forgets structures asked for ahead and not taken. */
export function dropPrefetchedStructures(): void {
  structures.clear();
}

/**
 * Reads a server's whole structure with nine requests at once and applies it to this store, the
 * read states and the voice rosters; when any request fails nothing is touched and the promise
 * rejects with that failure. Resolves with the server's channel list. A load that ends after the
 * server was removed, or after sign-out, stores nothing.
 */
export async function loadServer(serverId: string): Promise<ChannelRecord[]> {
  const startGeneration = storeGeneration;
  const startRemovals = removals.get(serverId) ?? 0;
  const { value: structure } = await structures.take(serverId, () => fetchServerStructure(serverId));
  // The user signed out or left the server while it loaded: storing it would bring back
  // entries (and unread counts) of a server that is gone.
  if (storeGeneration !== startGeneration || (removals.get(serverId) ?? 0) !== startRemovals) return structure.channels;
  const store = useServerStore.getState();
  const previousChannels = store.channels[serverId] ?? [];

  store.updateServer(structure.server);
  store.setCategories(serverId, structure.categories);
  store.setChannels(serverId, structure.channels);
  store.setMembers(serverId, structure.members);
  store.setMemberDirectoryPage(serverId, structure.memberDirectory);
  store.setRoles(serverId, structure.roles);
  store.setCommands(serverId, structure.commands);

  const textIds = structure.channels.filter(isTextLikeChannel).map((channel) => channel.id);
  const readStates = useReadStateStore.getState();
  // Channels that were deleted (or stopped being text-like) lose their unread counts.
  const textIdSet = new Set(textIds);
  const gone = previousChannels.map((channel) => channel.id).filter((id) => !textIdSet.has(id));
  readStates.removeChannels(gone);
  readStates.setServerSnapshots(textIds, structure.readStates);

  const voiceIds = structure.channels.filter(isVoiceLikeChannel).map((channel) => channel.id);
  const rosters: Record<string, VoiceParticipant[]> = {};
  for (const entry of structure.voiceState) rosters[entry.channelId] = entry.participants.map(participantFromService);
  useVoiceStore.getState().setChannelParticipantsSnapshot(voiceIds, rosters);

  return structure.channels;
}

/**
 * Reads a server's read states again (after the hub was away) for the text-like channels this
 * store holds for it; a server whose channels are not loaded is left alone. Failures reject.
 */
export async function reloadServerReadStates(serverId: string): Promise<void> {
  const startGeneration = storeGeneration;
  const startRemovals = removals.get(serverId) ?? 0;
  const textIds = (useServerStore.getState().channels[serverId] ?? [])
    .filter(isTextLikeChannel)
    .map((channel) => channel.id);
  if (textIds.length === 0) return;
  const snapshots = await serverApi.getChannelReadStates(serverId);
  if (storeGeneration !== startGeneration || (removals.get(serverId) ?? 0) !== startRemovals) return;
  useReadStateStore.getState().setServerSnapshots(textIds, Array.isArray(snapshots) ? snapshots : []);
}

/**
 * Opens a server: clears the active screen share, selects the server, loads its structure and then
 * makes the channel selection fit the loaded list. When the user has moved to another server
 * before the load finished, the newer selection is left alone. Rejects when the load fails (the
 * caller reports it); the server stays selected.
 */
export async function openServer(serverId: string): Promise<ChannelRecord[]> {
  useVoiceStore.getState().setActiveScreenShare(null);
  useServerStore.getState().setActiveServer(serverId);
  const channels = await loadServer(serverId);
  const state = useServerStore.getState();
  if (state.activeServerId === serverId) {
    const selection = fitSelection(channels, state, state.lastTextChannels[serverId] ?? null);
    state.setActiveTextChannel(selection.activeTextChannelId);
    state.setActiveChannel(selection.activeChannelId);
  }
  return channels;
}

/**
 * Rereads a server after the service announced a change. When it is the active server, a text
 * channel that is gone is replaced by the first text-like channel, and a deleted active channel
 * moves there too. Failures are silent: the next event catches up.
 */
export async function reloadServerStructure(serverId: string): Promise<void> {
  let channels: ChannelRecord[];
  try {
    channels = await loadServer(serverId);
  } catch {
    return;
  }
  const state = useServerStore.getState();
  if (state.activeServerId !== serverId) return;
  const selection = fitSelection(channels, state);
  state.setActiveTextChannel(selection.activeTextChannelId);
  if (state.activeChannelId !== null) state.setActiveChannel(selection.activeChannelId);
}

/**
 * The channel to show after leaving the voice view: the active text channel when it belongs to the
 * active server, else that server's first text-like channel.
 */
export function channelAfterVoiceLeave(state: ServerFields = useServerStore.getState()): string | null {
  if (state.activeServerId === null) return null;
  const channels = state.channels[state.activeServerId] ?? [];
  if (state.activeTextChannelId !== null && channels.some((c) => c.id === state.activeTextChannelId))
    return state.activeTextChannelId;
  return firstTextLikeChannelId(channels);
}

/**
 * Loads the next page of the active server's member directory. Does nothing without a cursor or
 * while a page is loading; a failure clears the loading flag and shows an error toast.
 */
export async function loadMoreMemberDirectory(): Promise<void> {
  const state = useServerStore.getState();
  const serverId = state.activeServerId;
  if (serverId === null) return;
  const paging = state.memberDirectoryState[serverId];
  if (!paging?.nextCursor || paging.loading) return;
  state.setMemberDirectoryLoading(serverId, true);
  try {
    const page = await serverApi.getMemberDirectoryPage(serverId, {
      cursor: paging.nextCursor,
      limit: MEMBER_DIRECTORY_PAGE_SIZE,
    });
    // A server removed (or a store reset) while the page loaded keeps no leftovers.
    if (!useServerStore.getState().memberDirectoryState[serverId]) return;
    useServerStore.getState().appendMemberDirectoryPage(serverId, page);
  } catch (failure) {
    if (useServerStore.getState().memberDirectoryState[serverId])
      useServerStore.getState().setMemberDirectoryLoading(serverId, false);
    errorToast(describeApiError(failure, 'social.memberDirectoryLoadFailed'));
  }
}

export interface ChannelSelectionHooks {
  /** Enters the voice room of a voice channel (the voice session controller). */
  joinVoiceChannel?: (channelId: string) => unknown;
  /** Marks the channel's notifications read in the notification center. */
  markChannelNotificationsAsRead?: (channelId: string) => unknown;
}

/**
 * Selects a channel of the active server. A voice channel becomes the active channel and is
 * joined; the text channel selection stays. Any other channel has its unread count cleared and its
 * notifications marked read (locally and on the service, failures ignored) and becomes the active
 * channel; a text-like one also becomes the active text channel, the one the workspace returns to.
 */
export function selectChannel(channel: Pick<ChannelRecord, 'id' | 'type'>, hooks: ChannelSelectionHooks = {}): void {
  useVoiceStore.getState().setActiveScreenShare(null);
  const store = useServerStore.getState();
  if (channel.type === 'voice') {
    store.setActiveChannel(channel.id);
    void Promise.resolve()
      .then(() => hooks.joinVoiceChannel?.(channel.id))
      .catch((failure: unknown) => console.warn('[app] joining the voice channel failed', failure));
    return;
  }
  useReadStateStore.getState().clearCount(channel.id);
  hooks.markChannelNotificationsAsRead?.(channel.id);
  notificationApi.markChannelAsRead(channel.id).catch(() => {});
  if (isTextLikeChannel(channel)) store.setActiveTextChannel(channel.id);
  store.setActiveChannel(channel.id);
}

/**
 * Fetches the member lists that the invite menus need: every server where the user may create
 * invites and whose members are not stored yet, all at once. Failures are ignored.
 */
export async function loadInviteMemberLists(): Promise<void> {
  const state = useServerStore.getState();
  const userId = getStoredUserId();
  const missing = state.servers.filter(
    (server) => !state.members[server.id] && hasServerPermission(server, 'CreateInvites', userId),
  );
  await Promise.all(missing.map((server) => ensureServerMembers(server.id)));
}

const membersInFlight = new Map<string, Promise<MemberRecord[] | null>>();

/** Fetches and stores a server's member list when none is stored. Failures are ignored. */
export function ensureServerMembers(serverId: string): Promise<MemberRecord[] | null> {
  const stored = useServerStore.getState().members[serverId];
  if (stored) return Promise.resolve(stored);
  // One request per server at a time: callers asking meanwhile share it.
  let pending = membersInFlight.get(serverId);
  if (!pending) {
    pending = fetchServerMembers(serverId).finally(() => membersInFlight.delete(serverId));
    membersInFlight.set(serverId, pending);
  }
  return pending;
}

async function fetchServerMembers(serverId: string): Promise<MemberRecord[] | null> {
  try {
    const members = await serverApi.getMembers(serverId);
    const now = useServerStore.getState();
    // Keep a list that a server load stored meanwhile, and nothing for a server that is gone.
    if (now.members[serverId]) return now.members[serverId];
    if (!now.servers.some((server) => server.id === serverId) && now.activeServerId !== serverId) return null;
    now.setMembers(serverId, members);
    return members;
  } catch {
    return null;
  }
}

/**
 * Applies a new sidebar order at once and saves it. When the service refuses it, an error toast
 * is shown and the structure is read again, which restores the order the service keeps.
 */
export async function reorderChannelLayout(
  serverId: string,
  categories: CategoryRecord[],
  channels: ChannelRecord[],
): Promise<boolean> {
  const store = useServerStore.getState();
  store.setCategories(serverId, categories);
  store.setChannels(serverId, channels);
  const layout: ChannelLayout = {
    categories: categories.map((category) => ({ id: category.id, position: category.position })),
    channels: channels.map((channel) => ({
      id: channel.id,
      categoryId: channel.categoryId,
      position: channel.position,
    })),
  };
  try {
    await serverApi.reorderChannelLayout(serverId, layout);
    return true;
  } catch (failure) {
    errorToast(describeApiError(failure, 'channelSidebar.reorderFailed'));
    await reloadServerStructure(serverId);
    return false;
  }
}
