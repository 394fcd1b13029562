// Why the last join did not get into its room, when the voice view can say more than the toast:
// the media server could not be reached at the address the service handed out.
import { create } from 'zustand';
import type { VoiceScope } from '../stores/voiceStore';

export interface JoinProblem {
  scope: VoiceScope;
  roomId: string;
  kind: 'media-unreachable';
  url: string;
}

interface JoinProblemState {
  problem: JoinProblem | null;
  setProblem(problem: JoinProblem | null): void;
}

export const useJoinProblemStore = create<JoinProblemState>()((set) => ({
  problem: null,
  setProblem: (problem) => set((state) => (state.problem === problem ? state : { problem })),
}));

export function reportJoinProblem(problem: JoinProblem | null): void {
  useJoinProblemStore.getState().setProblem(problem);
}
