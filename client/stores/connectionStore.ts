// What the views see of the chat hub connection: its status, whether it ever connected in this
// run, the last measured latency, and who is typing where.
import { create } from 'zustand';

export type ConnectionStatus = 'disconnected' | 'connecting' | 'connected' | 'error';

/** One person typing in a channel or conversation (the event's payload). */
export interface TypingEntry {
  userId: string;
  username: string;
  displayName: string;
  /** The channel id, or the conversation id for conversation typing. */
  channelId: string;
}

export interface ConnectionFields {
  status: ConnectionStatus;
  hasConnectedOnce: boolean;
  latencyMs: number | null;
  /** Channel or conversation id to the people typing there, in the order they started. */
  typing: Record<string, TypingEntry[]>;
}

export interface ConnectionActions {
  setStatus(status: ConnectionStatus): void;
  setLatency(latencyMs: number | null): void;
  /** Replaces any entry of the same user under the key by this one, at the end of the list. */
  setTyping(key: string, entry: TypingEntry): void;
  clearTyping(key: string, userId: string): void;
  reset(): void;
}

export type ConnectionState = ConnectionFields & ConnectionActions;

export function initialConnectionFields(): ConnectionFields {
  return { status: 'disconnected', hasConnectedOnce: false, latencyMs: null, typing: {} };
}

export const useConnectionStore = create<ConnectionState>()((set) => ({
  ...initialConnectionFields(),

  setStatus: (status) =>
    set((state) => {
      const hasConnectedOnce = state.hasConnectedOnce || status === 'connected';
      if (state.status === status && state.hasConnectedOnce === hasConnectedOnce) return state;
      return { status, hasConnectedOnce };
    }),

  setLatency: (latencyMs) =>
    set((state) => {
      const next = latencyMs === null || !Number.isFinite(latencyMs) ? null : Math.max(0, Math.round(latencyMs));
      return state.latencyMs === next ? state : { latencyMs: next };
    }),

  setTyping: (key, entry) =>
    set((state) => {
      const current = state.typing[key] ?? [];
      const list = [...current.filter((item) => item.userId !== entry.userId), entry];
      return { typing: { ...state.typing, [key]: list } };
    }),

  clearTyping: (key, userId) =>
    set((state) => {
      const current = state.typing[key];
      if (!current || !current.some((item) => item.userId === userId)) return state;
      const list = current.filter((item) => item.userId !== userId);
      const typing = { ...state.typing };
      if (list.length === 0) delete typing[key];
      else typing[key] = list;
      return { typing };
    }),

  reset: () => set(initialConnectionFields()),
}));
