// Threads per parent channel (the open ones, newest activity first) and the thread shown in the
// side panel. A thread is a channel of its own: its messages live in the message store under the
// thread's id. Hub events and the user's own actions change the lists one thread at a time.
import { create } from 'zustand';
import type { ThreadRecord } from '../api/types';
import { registerSignOutReset } from './authStore';

/** A thread as the service sends it; `rootMessageId` names the message it was started from. */
export type ThreadItem = ThreadRecord & { rootMessageId?: string | null; createdAt?: string };

export interface ThreadFields {
  threadsByChannel: Record<string, ThreadItem[]>;
  activeThreadId: string | null;
  loadingChannelId: string | null;
}

export interface ThreadActions {
  /** Replaces a channel's list, keeping the order the service gave. */
  setThreads(channelId: string, threads: ThreadItem[]): void;
  /**
   * Puts a thread into its parent channel's list, replacing one with the same id, and sorts the
   * list by last activity, newest first. An archived thread leaves the list instead.
   */
  upsertThread(thread: ThreadItem): void;
  /** Removes a thread from a channel's list; the side panel closes when it showed that thread. */
  removeThread(channelId: string, threadId: string): void;
  setActiveThread(threadId: string | null): void;
  setLoadingChannel(channelId: string | null): void;
  /** The first thread with that id in any list. */
  getThread(threadId: string): ThreadItem | null;
  reset(): void;
}

export type ThreadState = ThreadFields & ThreadActions;

export function initialThreadFields(): ThreadFields {
  return { threadsByChannel: {}, activeThreadId: null, loadingChannelId: null };
}

/** Milliseconds of a thread's last activity; missing or unreadable times count as the epoch. */
export function activityTime(thread: Pick<ThreadRecord, 'lastActivityAt'>): number {
  const time = typeof thread.lastActivityAt === 'string' ? Date.parse(thread.lastActivityAt) : NaN;
  return Number.isFinite(time) ? time : 0;
}

export const useThreadStore = create<ThreadState>()((set, get) => ({
  ...initialThreadFields(),

  setThreads: (channelId, threads) =>
    set((state) =>
      state.threadsByChannel[channelId] === threads
        ? state
        : { threadsByChannel: { ...state.threadsByChannel, [channelId]: [...threads] } },
    ),

  upsertThread: (thread) =>
    set((state) => {
      const channelId = thread.parentChannelId;
      if (typeof channelId !== 'string' || channelId === '' || typeof thread.id !== 'string') return state;
      const current = state.threadsByChannel[channelId] ?? [];
      const others = current.filter((candidate) => candidate.id !== thread.id);
      if (thread.isArchived) {
        if (others.length === current.length) return state;
        return { threadsByChannel: { ...state.threadsByChannel, [channelId]: others } };
      }
      // A stable sort keeps the new thread ahead of others with the same activity time.
      const next = [thread, ...others].sort((a, b) => activityTime(b) - activityTime(a));
      return { threadsByChannel: { ...state.threadsByChannel, [channelId]: next } };
    }),

  removeThread: (channelId, threadId) =>
    set((state) => {
      const current = state.threadsByChannel[channelId];
      const clearsActive = state.activeThreadId === threadId;
      if (!current) return clearsActive ? { activeThreadId: null } : state;
      const next = current.filter((candidate) => candidate.id !== threadId);
      if (next.length === current.length && !clearsActive) return state;
      return {
        threadsByChannel:
          next.length === current.length ? state.threadsByChannel : { ...state.threadsByChannel, [channelId]: next },
        activeThreadId: clearsActive ? null : state.activeThreadId,
      };
    }),

  setActiveThread: (threadId) =>
    set((state) => (state.activeThreadId === threadId ? state : { activeThreadId: threadId })),

  setLoadingChannel: (channelId) =>
    set((state) => (state.loadingChannelId === channelId ? state : { loadingChannelId: channelId })),

  getThread: (threadId) => {
    for (const list of Object.values(get().threadsByChannel)) {
      const found = list.find((thread) => thread.id === threadId);
      if (found) return found;
    }
    return null;
  },

  reset: () => set(initialThreadFields()),
}));

registerSignOutReset('thread', () => useThreadStore.getState().reset());
