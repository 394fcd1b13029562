// The one right-hand panel that may be open over or beside the conversation: a channel's pins,
// its message search or a thread, or (in narrow windows) the member drawer. Opening one closes
// whichever was open, and Escape closes it (views/shell/sidePanels.ts).
import { create } from 'zustand';
import { registerSignOutReset } from './authStore';

export type SidePanel = 'pins' | 'search' | 'thread' | 'members';

export interface SidePanelState {
  sidePanel: SidePanel | null;
  openSidePanel(panel: SidePanel): void;
  /** Closes `panel` when it is the open one; without an argument closes whatever is open. */
  closeSidePanel(panel?: SidePanel): void;
  toggleSidePanel(panel: SidePanel): void;
}

export const useSidePanelStore = create<SidePanelState>()((set) => ({
  sidePanel: null,
  openSidePanel: (panel) => set((state) => (state.sidePanel === panel ? state : { sidePanel: panel })),
  closeSidePanel: (panel) =>
    set((state) =>
      state.sidePanel === null || (panel !== undefined && state.sidePanel !== panel) ? state : { sidePanel: null },
    ),
  toggleSidePanel: (panel) => set((state) => ({ sidePanel: state.sidePanel === panel ? null : panel })),
}));

registerSignOutReset('sidePanel', () => useSidePanelStore.getState().closeSidePanel());
