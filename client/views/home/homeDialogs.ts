// Which of the home workspace's dialogs is open. The group dialog is opened from the conversation
// list and the friends panel and mounted once by the workspace; sign-out closes it.
import { create } from 'zustand';
import { registerSignOutReset } from '../../stores/authStore';

interface HomeDialogsState {
  groupDialogOpen: boolean;
  openGroupDialog(): void;
  closeGroupDialog(): void;
}

export const useHomeDialogs = create<HomeDialogsState>()((set) => ({
  groupDialogOpen: false,
  openGroupDialog: () => set((state) => (state.groupDialogOpen ? state : { groupDialogOpen: true })),
  closeGroupDialog: () => set((state) => (state.groupDialogOpen ? { groupDialogOpen: false } : state)),
}));

registerSignOutReset('homeDialogs', () => useHomeDialogs.getState().closeGroupDialog());
