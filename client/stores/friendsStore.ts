// The friends overview (friends, incoming and outgoing requests, blocked users and the users who
// blocked the user) and the state of the user search, with the loaders that fill them: the
// overview load of the views, the background reload of hub events and the debounced search.
import { create } from 'zustand';
import { friendsApi } from '../api';
import { fetchFriendsOverview } from '../api/direct';
import type { BlockedEntry, FriendEntry, FriendRequestEntry, FriendsOverview, RequestUser } from '../api/types';
import { registerSignOutReset } from './authStore';

export type RelationshipState = 'none' | 'friends' | 'incoming' | 'outgoing' | 'blocked' | 'rejected';

/** One person found by the user search, with where the user stands with them. */
export interface UserSearchEntry extends RequestUser {
  relationshipState: RelationshipState;
  /** The pending request's id, for `incoming` and `outgoing`. */
  friendshipId: string | null;
}

/** A profile change of friends-store entries: each field only when given. */
export interface FriendProfileFields {
  displayName?: string;
  avatarUrl?: string | null;
  username?: string;
}

export interface FriendsFields extends FriendsOverview {
  overviewLoaded: boolean;
  overviewLoading: boolean;
  searchQuery: string;
  searchResults: UserSearchEntry[];
  searchLoading: boolean;
}

export interface FriendsState extends FriendsFields {
  applyOverview(overview: FriendsOverview): void;
  setOverviewLoading(loading: boolean): void;
  updateFriendStatus(userId: string, status: string): void;
  updateUserProfile(userId: string, fields: FriendProfileFields): void;
  removeFriend(userId: string): void;
  setSearchQuery(query: string): void;
  setSearchResults(results: UserSearchEntry[]): void;
  setSearchLoading(loading: boolean): void;
  clearSearch(): void;
  reset(): void;
}

export function emptyFriendsOverview(): FriendsOverview {
  return { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function hasUserId(value: unknown): boolean {
  return isRecord(value) && typeof value.userId === 'string' && value.userId !== '';
}

/**
 * The friends overview with every list present: a list missing from the answer is empty, and
 * entries that name no person (or, for requests, no request) are left out.
 */
export function asFriendsOverview(answer: unknown): FriendsOverview {
  const record = isRecord(answer) ? answer : {};
  const people = <T>(value: unknown): T[] => (Array.isArray(value) ? (value.filter(hasUserId) as T[]) : []);
  const requests = (value: unknown): FriendRequestEntry[] =>
    Array.isArray(value)
      ? (value.filter(
          (entry) => isRecord(entry) && typeof entry.friendshipId === 'string' && hasUserId(entry.user),
        ) as FriendRequestEntry[])
      : [];
  return {
    friends: people<FriendEntry>(record.friends),
    incomingRequests: requests(record.incomingRequests),
    outgoingRequests: requests(record.outgoingRequests),
    blockedUsers: people<BlockedEntry>(record.blockedUsers),
    blockedByUsers: people<BlockedEntry>(record.blockedByUsers),
  };
}

const RELATIONSHIP_STATES: readonly RelationshipState[] = [
  'none',
  'friends',
  'incoming',
  'outgoing',
  'blocked',
  'rejected',
];

/** Search results as the store keeps them; entries without a user id are left out. */
export function asSearchResults(answer: unknown): UserSearchEntry[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(hasUserId).map((raw) => {
    const entry = raw as Record<string, unknown>;
    const state = entry.relationshipState ?? entry.relationship;
    return {
      userId: entry.userId as string,
      username: typeof entry.username === 'string' ? entry.username : '',
      displayName: typeof entry.displayName === 'string' ? entry.displayName : '',
      avatarUrl: typeof entry.avatarUrl === 'string' ? entry.avatarUrl : null,
      status: typeof entry.status === 'string' ? entry.status : 'offline',
      relationshipState: RELATIONSHIP_STATES.includes(state as RelationshipState)
        ? (state as RelationshipState)
        : 'none',
      friendshipId: typeof entry.friendshipId === 'string' && entry.friendshipId !== '' ? entry.friendshipId : null,
    };
  });
}

function initialFriendsFields(): FriendsFields {
  return {
    ...emptyFriendsOverview(),
    overviewLoaded: false,
    overviewLoading: false,
    searchQuery: '',
    searchResults: [],
    searchLoading: false,
  };
}

/** `fields` merged into `entry`, only where given and different; the same entry when nothing changes. */
function merged<T extends { displayName: string; avatarUrl: string | null; username: string }>(
  entry: T,
  fields: FriendProfileFields,
): T {
  const patch: Partial<T> = {};
  if (fields.displayName !== undefined && fields.displayName !== entry.displayName)
    patch.displayName = fields.displayName;
  if (fields.avatarUrl !== undefined && fields.avatarUrl !== entry.avatarUrl) patch.avatarUrl = fields.avatarUrl;
  if (fields.username !== undefined && fields.username !== entry.username) patch.username = fields.username;
  return Object.keys(patch).length > 0 ? { ...entry, ...patch } : entry;
}

/** Maps the entries of one user in a list; the same list when none changed. */
function mapUser<T>(list: T[], matches: (entry: T) => boolean, change: (entry: T) => T): T[] {
  let changed = false;
  const next = list.map((entry) => {
    if (!matches(entry)) return entry;
    const updated = change(entry);
    if (updated !== entry) changed = true;
    return updated;
  });
  return changed ? next : list;
}

// Raised by `reset`, so that loads started before sign-out store nothing afterwards.
let generation = 0;

export const useFriendsStore = create<FriendsState>()((set) => ({
  ...initialFriendsFields(),

  applyOverview: (overview) => set({ ...asFriendsOverview(overview), overviewLoaded: true, overviewLoading: false }),

  setOverviewLoading: (loading) =>
    set((state) => (state.overviewLoading === loading ? state : { overviewLoading: loading })),

  updateFriendStatus: (userId, status) =>
    set((state) => {
      const friends = mapUser(
        state.friends,
        (entry) => entry.userId === userId,
        (entry) => (entry.status === status ? entry : { ...entry, status }),
      );
      return friends === state.friends ? state : { friends };
    }),

  updateUserProfile: (userId, fields) =>
    set((state) => {
      const isUser = (entry: { userId: string }) => entry.userId === userId;
      const request = (entry: FriendRequestEntry): FriendRequestEntry => {
        const user = merged(entry.user, fields);
        return user === entry.user ? entry : { ...entry, user };
      };
      const next = {
        friends: mapUser(state.friends, isUser, (entry) => merged(entry, fields)),
        incomingRequests: mapUser(state.incomingRequests, (entry) => entry.user.userId === userId, request),
        outgoingRequests: mapUser(state.outgoingRequests, (entry) => entry.user.userId === userId, request),
        blockedUsers: mapUser(state.blockedUsers, isUser, (entry) => merged(entry, fields)),
        blockedByUsers: mapUser(state.blockedByUsers, isUser, (entry) => merged(entry, fields)),
        searchResults: mapUser(state.searchResults, isUser, (entry) => merged(entry, fields)),
      };
      const changed = (Object.keys(next) as (keyof typeof next)[]).filter((key) => next[key] !== state[key]);
      if (changed.length === 0) return state;
      return Object.fromEntries(changed.map((key) => [key, next[key]]));
    }),

  removeFriend: (userId) =>
    set((state) =>
      state.friends.some((entry) => entry.userId === userId)
        ? { friends: state.friends.filter((entry) => entry.userId !== userId) }
        : state,
    ),

  setSearchQuery: (query) => set((state) => (state.searchQuery === query ? state : { searchQuery: query })),
  setSearchResults: (results) => set((state) => (state.searchResults === results ? state : { searchResults: results })),
  setSearchLoading: (loading) => set((state) => (state.searchLoading === loading ? state : { searchLoading: loading })),
  clearSearch: () => {
    cancelSearch();
    set((state) =>
      state.searchQuery === '' && state.searchResults.length === 0 && !state.searchLoading
        ? state
        : { searchQuery: '', searchResults: [], searchLoading: false },
    );
  },

  reset: () => {
    generation += 1;
    cancelSearch();
    set(initialFriendsFields());
  },
}));

// ---- loaders ----------------------------------------------------------------------------------

/**
 * Loads the friends overview for the views (after every friend action). When no overview was
 * loaded yet a failure counts as five empty lists, which are then loaded, empty; once one was
 * loaded, a failed reload keeps it rather than showing the user without any friends.
 */
export async function loadFriendsOverview(): Promise<void> {
  const own = generation;
  useFriendsStore.getState().setOverviewLoading(true);
  let overview: FriendsOverview | null;
  try {
    overview = asFriendsOverview(await friendsApi.getOverview());
  } catch {
    overview = useFriendsStore.getState().overviewLoaded ? null : emptyFriendsOverview();
  }
  if (own !== generation) return;
  if (overview) useFriendsStore.getState().applyOverview(overview);
  useFriendsStore.getState().setOverviewLoading(false);
}

/** Reads the overview again in the background (hub events, reconnects); a failure changes nothing. */
export async function reloadFriendsOverview(): Promise<void> {
  const own = generation;
  const answer = await fetchFriendsOverview();
  if (own !== generation || !isRecord(answer)) return;
  useFriendsStore.getState().applyOverview(asFriendsOverview(answer));
}

// ---- user search ------------------------------------------------------------------------------

/** Wait after the last change of the search text before the service is asked. */
export const USER_SEARCH_DEBOUNCE_MS = 240;
export const USER_SEARCH_MIN_CHARS = 2;

let searchTimer: ReturnType<typeof setTimeout> | null = null;
// Raised by every new search, so that an older answer is dropped.
let searchSerial = 0;

function cancelSearch(): void {
  if (searchTimer !== null) clearTimeout(searchTimer);
  searchTimer = null;
  searchSerial += 1;
}

async function runSearch(query: string): Promise<void> {
  const serial = ++searchSerial;
  const own = generation;
  useFriendsStore.getState().setSearchLoading(true);
  let results: UserSearchEntry[];
  try {
    results = asSearchResults(await friendsApi.search(query));
  } catch {
    results = [];
  }
  if (serial !== searchSerial || own !== generation) return;
  const store = useFriendsStore.getState();
  store.setSearchResults(results);
  store.setSearchLoading(false);
}

/**
 * The search text changed: it is stored as typed, and the trimmed query is searched 240 ms after
 * the last change. Under 2 characters nothing is sent and the results are empty.
 */
export function changeUserSearch(text: string): void {
  cancelSearch();
  const store = useFriendsStore.getState();
  store.setSearchQuery(text);
  const query = text.trim();
  if (query.length < USER_SEARCH_MIN_CHARS) {
    store.setSearchResults([]);
    store.setSearchLoading(false);
    return;
  }
  store.setSearchLoading(true);
  searchTimer = setTimeout(() => {
    searchTimer = null;
    void runSearch(query);
  }, USER_SEARCH_DEBOUNCE_MS);
}

/** Runs the search again at once with the current query (after a friend action). */
export function refreshUserSearch(): Promise<void> {
  const query = useFriendsStore.getState().searchQuery.trim();
  if (query.length < USER_SEARCH_MIN_CHARS) return Promise.resolve();
  cancelSearch();
  return runSearch(query);
}

registerSignOutReset('friends', () => useFriendsStore.getState().reset());
