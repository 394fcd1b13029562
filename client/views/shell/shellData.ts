// The phase of the signed-in workspace's first load, with the reason when the server list could
// not be had, and the home workspace's selection rule. What the first load gathers lives in the
// notification, friends, conversation and presence stores.
import { create } from 'zustand';
import type { ConversationSummary } from '../../api/types';
import { registerSignOutReset } from '../../stores/authStore';
import { sortConversations } from '../../stores/conversationStore';

export type FirstLoadPhase = 'idle' | 'loading' | 'ready' | 'failed';

export interface ShellDataFields {
  phase: FirstLoadPhase;
  /** The translated reason the server list could not be loaded (phase `failed`). */
  loadError: string | null;
}

export interface ShellDataActions {
  setPhase(phase: FirstLoadPhase, loadError?: string | null): void;
  reset(): void;
}

export type ShellDataState = ShellDataFields & ShellDataActions;

export function initialShellData(): ShellDataFields {
  return { phase: 'idle', loadError: null };
}

/**
 * The conversation the home workspace should show: a draft contact with a conversation (its own,
 * or a direct one with that person that arrived since) opens it;
 * without a draft or a chosen friend, an empty or vanished selection moves to the newest
 * conversation (none when there are none). Undefined means the selection stays as it is.
 */
export function fittedConversationSelection(
  conversations: readonly ConversationSummary[],
  selection: {
    selectedConversationId: string | null;
    selectedFriendId: string | null;
    selectedDirectContact: { userId: string; directConversationId: string | null } | null;
  },
): string | null | undefined {
  const draft = selection.selectedDirectContact;
  if (draft) {
    if (draft.directConversationId) return draft.directConversationId;
    // The other person may have started the conversation meanwhile: the draft turns into it.
    const started = conversations.find(
      (conversation) =>
        conversation.type === 'direct' && conversation.members.some((member) => member.userId === draft.userId),
    );
    return started?.id;
  }
  if (selection.selectedFriendId !== null) return undefined;
  if (conversations.length === 0) return selection.selectedConversationId === null ? undefined : null;
  const current = selection.selectedConversationId;
  if (current !== null && conversations.some((conversation) => conversation.id === current)) return undefined;
  return sortConversations(conversations)[0].id;
}

export const useShellData = create<ShellDataState>()((set) => ({
  ...initialShellData(),

  setPhase: (phase, loadError = null) =>
    set((state) => (state.phase === phase && state.loadError === loadError ? state : { phase, loadError })),

  reset: () => set(initialShellData()),
}));

registerSignOutReset('shellData', () => useShellData.getState().reset());
