// The friends overview (friends, incoming and outgoing requests, blocked users and the users who
// blocked the user) and the state of the user search.
import { create } from 'zustand';
import type { FriendsOverview } from '../api/types';
import { registerSignOutReset } from './authStore';

export interface FriendsFields extends FriendsOverview {
  overviewLoaded: boolean;
  overviewLoading: boolean;
}

export interface FriendsState extends FriendsFields {
  applyOverview(overview: FriendsOverview): void;
  reset(): void;
}

export function emptyFriendsOverview(): FriendsOverview {
  return { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] };
}

/** The friends overview with every list present (a list missing from the answer is empty). */
export function asFriendsOverview(answer: unknown): FriendsOverview {
  const record = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>) : {};
  const list = <T,>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
  return {
    friends: list(record.friends),
    incomingRequests: list(record.incomingRequests),
    outgoingRequests: list(record.outgoingRequests),
    blockedUsers: list(record.blockedUsers),
    blockedByUsers: list(record.blockedByUsers),
  };
}

function initialFriendsFields(): FriendsFields {
  return { ...emptyFriendsOverview(), overviewLoaded: false, overviewLoading: false };
}

export const useFriendsStore = create<FriendsState>()((set) => ({
  ...initialFriendsFields(),
  applyOverview: (overview) => set({ ...asFriendsOverview(overview), overviewLoaded: true, overviewLoading: false }),
  reset: () => set(initialFriendsFields()),
}));

registerSignOutReset('friends', () => useFriendsStore.getState().reset());
