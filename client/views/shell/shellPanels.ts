// Which server-level panel the user asked for from the server menu (server settings, its
// notification settings or its events). The server settings view opens on this request and
// closes it when done.
import { create } from 'zustand';
import { registerSignOutReset } from '../../stores/authStore';

export type ServerPanel = 'settings' | 'notifications' | 'events';

export interface ShellPanelsState {
  serverPanel: { serverId: string; panel: ServerPanel } | null;
  openServerPanel(serverId: string, panel: ServerPanel): void;
  closeServerPanel(): void;
}

export const useShellPanels = create<ShellPanelsState>()((set) => ({
  serverPanel: null,
  openServerPanel: (serverId, panel) => set({ serverPanel: { serverId, panel } }),
  closeServerPanel: () => set((state) => (state.serverPanel === null ? state : { serverPanel: null })),
}));

registerSignOutReset('shellPanels', () => useShellPanels.getState().closeServerPanel());
