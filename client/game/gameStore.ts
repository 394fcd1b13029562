// The voice-channel game as the views see it: which channel's game the user is in, the phase and
// its time left, the room's members, the leaderboard and the last round's winner.
import { create } from 'zustand';

export interface LeaderboardEntry {
  id: string;
  displayName: string;
  score: number;
}

export interface GameWinner {
  name: string;
  score: number;
}

export interface GameFields {
  activeChannelId: string | null;
  phase: string;
  phaseSecondsLeft: number;
  members: unknown[];
  leaderboard: LeaderboardEntry[];
  isSpectator: boolean;
  lastWinner: GameWinner | null;
}

export interface GameState extends GameFields {
  gameJoined(channelId: string, isSpectator: boolean): void;
  gameLeft(): void;
  applyMeta(meta: Record<string, unknown>): void;
  applyRoomState(state: Record<string, unknown>): void;
  applyGameEvent(event: Record<string, unknown>): void;
  reset(): void;
}

const INITIAL: GameFields = {
  activeChannelId: null,
  phase: 'idle',
  phaseSecondsLeft: 0,
  members: [],
  leaderboard: [],
  isSpectator: false,
  lastWinner: null,
};

function leaderboardOf(value: unknown): LeaderboardEntry[] | null {
  if (!Array.isArray(value)) return null;
  const out: LeaderboardEntry[] = [];
  for (const entry of value) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, displayName, score } = entry as Record<string, unknown>;
    if ((typeof id !== 'string' && typeof id !== 'number') || typeof displayName !== 'string') continue;
    out.push({ id: String(id), displayName, score: typeof score === 'number' && Number.isFinite(score) ? score : 0 });
  }
  return out;
}

export const useGameStore = create<GameState>()((set, get) => ({
  ...INITIAL,
  gameJoined: (channelId, isSpectator) => set({ ...INITIAL, activeChannelId: channelId, isSpectator }),
  gameLeft: () => set({ ...INITIAL }),
  applyMeta(meta) {
    const next: Partial<GameFields> = {};
    if (typeof meta.phase === 'string' && meta.phase !== get().phase) next.phase = meta.phase;
    if (
      typeof meta.phaseSecondsLeft === 'number' &&
      Number.isFinite(meta.phaseSecondsLeft) &&
      meta.phaseSecondsLeft !== get().phaseSecondsLeft
    ) {
      next.phaseSecondsLeft = meta.phaseSecondsLeft;
    }
    const leaderboard = leaderboardOf(meta.leaderboard);
    if (leaderboard && !sameLeaderboard(leaderboard, get().leaderboard)) next.leaderboard = leaderboard;
    if (Object.keys(next).length > 0) set(next);
  },
  applyRoomState(state) {
    if (Array.isArray(state.members)) set({ members: state.members });
  },
  applyGameEvent(event) {
    if (event.type === 'roundStarted') {
      if (get().lastWinner !== null) set({ lastWinner: null });
      return;
    }
    // A winner whose name is empty or whose score is 0 is still a winner: presence counts, not truth.
    if (
      event.type === 'roundEnded' &&
      typeof event.winnerName === 'string' &&
      typeof event.winnerScore === 'number' &&
      Number.isFinite(event.winnerScore)
    ) {
      set({ lastWinner: { name: event.winnerName, score: event.winnerScore } });
    }
  },
  reset: () => set({ ...INITIAL }),
}));

function sameLeaderboard(a: LeaderboardEntry[], b: LeaderboardEntry[]): boolean {
  return (
    a.length === b.length &&
    a.every((entry, i) => entry.id === b[i].id && entry.displayName === b[i].displayName && entry.score === b[i].score)
  );
}

/** The status line's time: minutes, a colon and two-digit seconds (negative shown as 0). */
export function formatPhaseTime(seconds: number): string {
  const whole = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
