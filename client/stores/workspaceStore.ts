// Which workspace the window shows (a server, or the home workspace of friends and conversations)
// and what is selected in the home workspace. In memory only; sign-out resets it.
import { create } from 'zustand';
import { registerSignOutReset } from './authStore';

export type Workspace = 'server' | 'friends';

/** A person chosen for a direct message that may not have a conversation yet (a draft). */
export interface DirectContact {
  userId: string;
  username: string;
  displayName: string;
  avatarUrl: string | null;
  status: string;
  directConversationId: string | null;
}

export interface WorkspaceFields {
  activeWorkspace: Workspace;
  selectedFriendId: string | null;
  selectedConversationId: string | null;
  selectedDirectContact: DirectContact | null;
}

export interface WorkspaceActions {
  setActiveWorkspace(workspace: Workspace): void;
  /** Each of the three selections clears the other two: at most one is set at a time. */
  setSelectedFriendId(userId: string | null): void;
  setSelectedConversationId(conversationId: string | null): void;
  setSelectedDirectContact(contact: DirectContact | null): void;
  /**
   * A draft's conversation came into being: when the draft belongs to `userId`, the conversation
   * becomes the selection and the draft remembers it; otherwise nothing changes.
   */
  updateSelectedDirectConversationId(userId: string, conversationId: string): void;
  reset(): void;
}

export type WorkspaceState = WorkspaceFields & WorkspaceActions;

export function initialWorkspaceFields(): WorkspaceFields {
  return {
    activeWorkspace: 'server',
    selectedFriendId: null,
    selectedConversationId: null,
    selectedDirectContact: null,
  };
}

function sameSelection(
  state: WorkspaceFields,
  next: Pick<WorkspaceFields, 'selectedFriendId' | 'selectedConversationId' | 'selectedDirectContact'>,
): boolean {
  return (
    state.selectedFriendId === next.selectedFriendId &&
    state.selectedConversationId === next.selectedConversationId &&
    state.selectedDirectContact === next.selectedDirectContact
  );
}

export const useWorkspaceStore = create<WorkspaceState>()((set) => {
  const select = (
    next: Pick<WorkspaceFields, 'selectedFriendId' | 'selectedConversationId' | 'selectedDirectContact'>,
  ) => set((state) => (sameSelection(state, next) ? state : next));
  return {
    ...initialWorkspaceFields(),

    setActiveWorkspace: (workspace) =>
      set((state) => (state.activeWorkspace === workspace ? state : { activeWorkspace: workspace })),

    setSelectedFriendId: (userId) =>
      select({ selectedFriendId: userId, selectedConversationId: null, selectedDirectContact: null }),

    setSelectedConversationId: (conversationId) =>
      select({ selectedFriendId: null, selectedConversationId: conversationId, selectedDirectContact: null }),

    setSelectedDirectContact: (contact) =>
      select({ selectedFriendId: null, selectedConversationId: null, selectedDirectContact: contact }),

    updateSelectedDirectConversationId: (userId, conversationId) =>
      set((state) => {
        const draft = state.selectedDirectContact;
        if (!draft || draft.userId !== userId) return state;
        if (state.selectedConversationId === conversationId && draft.directConversationId === conversationId)
          return state;
        return {
          selectedConversationId: conversationId,
          selectedDirectContact: { ...draft, directConversationId: conversationId },
        };
      }),

    reset: () => set(initialWorkspaceFields()),
  };
});

registerSignOutReset('workspace', () => useWorkspaceStore.getState().reset());
