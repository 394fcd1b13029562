// A counter per forum channel: a new post announced by the hub bumps it, and an open forum view
// reloads its posts whenever its channel's counter changes.
import { create } from 'zustand';
import { registerSignOutReset } from './authStore';

export interface ForumRevisionState {
  revisionByChannel: Record<string, number>;
  /** Adds 1 to the channel's counter (absent counts as 0). */
  bumpChannel(channelId: string): void;
  reset(): void;
}

export const useForumRevisionStore = create<ForumRevisionState>()((set) => ({
  revisionByChannel: {},
  bumpChannel: (channelId) =>
    set((state) => ({
      revisionByChannel: { ...state.revisionByChannel, [channelId]: (state.revisionByChannel[channelId] ?? 0) + 1 },
    })),
  reset: () => set({ revisionByChannel: {} }),
}));

/** The channel's counter, 0 when it was never bumped. */
export function forumRevision(state: Pick<ForumRevisionState, 'revisionByChannel'>, channelId: string): number {
  return state.revisionByChannel[channelId] ?? 0;
}

registerSignOutReset('forumRevision', () => useForumRevisionStore.getState().reset());
