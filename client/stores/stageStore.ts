// The speaker and raised-hand state of the stage channels opened in this run. Hub updates for a
// stage that was never loaded are ignored; the user's own flags follow the new lists.
import { create } from 'zustand';
import type { StageState, VoiceStateParticipant } from '../api/types';
import { registerSignOutReset } from './authStore';

export interface StageFields {
  stateByChannel: Record<string, StageState>;
  loadingChannelId: string | null;
}

/** What the hub pushes: the shared part of a stage state. */
export type StageUpdate = Pick<StageState, 'channelId' | 'topic' | 'speakers' | 'raisedHands'>;

export interface StageActions {
  /** Stores a stage state under its channel. */
  setState(state: StageState): void;
  /**
   * Applies a pushed stage state to a stored one: the topic and both lists are taken over, the
   * user's `isSpeaker` and `hasRaisedHand` follow the lists (kept without a user id) and
   * `canModerate` stays. Nothing happens for a channel without a stored state.
   */
  applyRealtime(update: StageUpdate, userId: string | null): void;
  setLoadingChannel(channelId: string | null): void;
  reset(): void;
}

export type StageStoreState = StageFields & StageActions;

function listOf(value: unknown): VoiceStateParticipant[] {
  return Array.isArray(value) ? (value as VoiceStateParticipant[]) : [];
}

function includesUser(list: VoiceStateParticipant[], userId: string): boolean {
  return list.some((entry) => entry?.userId === userId);
}

export const useStageStore = create<StageStoreState>()((set) => ({
  stateByChannel: {},
  loadingChannelId: null,

  setState: (stage) =>
    set((state) =>
      state.stateByChannel[stage.channelId] === stage
        ? state
        : { stateByChannel: { ...state.stateByChannel, [stage.channelId]: stage } },
    ),

  applyRealtime: (update, userId) =>
    set((state) => {
      const stored = state.stateByChannel[update.channelId];
      if (!stored) return state;
      const speakers = listOf(update.speakers);
      const raisedHands = listOf(update.raisedHands);
      const next: StageState = {
        ...stored,
        topic: typeof update.topic === 'string' ? update.topic : null,
        speakers,
        raisedHands,
        isSpeaker: userId ? includesUser(speakers, userId) : stored.isSpeaker,
        hasRaisedHand: userId ? includesUser(raisedHands, userId) : stored.hasRaisedHand,
      };
      return { stateByChannel: { ...state.stateByChannel, [update.channelId]: next } };
    }),

  setLoadingChannel: (channelId) =>
    set((state) => (state.loadingChannelId === channelId ? state : { loadingChannelId: channelId })),

  reset: () => set({ stateByChannel: {}, loadingChannelId: null }),
}));

registerSignOutReset('stage', () => useStageStore.getState().reset());
