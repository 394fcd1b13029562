// The user's direct and group conversations: their summaries for the inbox and, per conversation,
// the loaded messages with their paging state.
import { create } from 'zustand';
import type { ConversationSummary } from '../api/types';
import { registerSignOutReset } from './authStore';

export interface ConversationFields {
  activeConversationId: string | null;
  summaries: Record<string, ConversationSummary>;
}

export interface ConversationState extends ConversationFields {
  setActiveConversation(conversationId: string | null): void;
  setConversationSummaries(summaries: readonly ConversationSummary[]): void;
  /** Adds a summary, or replaces the stored one with the same id. */
  upsertConversationSummary(summary: ConversationSummary): void;
  reset(): void;
}

function initialConversationFields(): ConversationFields {
  return { activeConversationId: null, summaries: {} };
}

/** Conversations newest first, by `lastMessageAt` or, without one, `updatedAt`. */
export function sortConversations(conversations: readonly ConversationSummary[]): ConversationSummary[] {
  const when = (c: ConversationSummary) => Date.parse(c.lastMessageAt ?? c.updatedAt) || 0;
  return [...conversations].sort((a, b) => when(b) - when(a));
}

export const useConversationStore = create<ConversationState>()((set) => ({
  ...initialConversationFields(),
  setActiveConversation: (conversationId) => set((state) => (state.activeConversationId === conversationId ? state : { activeConversationId: conversationId })),
  setConversationSummaries: (summaries) => set({ summaries: Object.fromEntries(summaries.map((summary) => [summary.id, summary])) }),
  upsertConversationSummary: (summary) => set((state) => ({ summaries: { ...state.summaries, [summary.id]: summary } })),
  reset: () => set(initialConversationFields()),
}));

registerSignOutReset('conversation', () => useConversationStore.getState().reset());
