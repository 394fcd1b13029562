// Which settings view the user asked for: a server-level panel from the server menu (server
// settings, its notification settings or its events) or user settings on a tab from the user
// panel. The settings views open on these requests and close them when done.
import { create } from 'zustand';
import { registerSignOutReset } from '../../stores/authStore';

export type ServerPanel = 'settings' | 'notifications' | 'events';
export type UserSettingsTab = 'profile' | 'audio';

export interface ShellPanelsState {
  serverPanel: { serverId: string; panel: ServerPanel } | null;
  /** User settings, open on a tab (the view may move between its tabs on its own). */
  userSettings: { tab: UserSettingsTab | string } | null;
  openServerPanel(serverId: string, panel: ServerPanel): void;
  closeServerPanel(): void;
  openUserSettings(tab: UserSettingsTab | string): void;
  closeUserSettings(): void;
}

export const useShellPanels = create<ShellPanelsState>()((set) => ({
  serverPanel: null,
  userSettings: null,
  openServerPanel: (serverId, panel) => set({ serverPanel: { serverId, panel } }),
  closeServerPanel: () => set((state) => (state.serverPanel === null ? state : { serverPanel: null })),
  openUserSettings: (tab) => set({ userSettings: { tab } }),
  closeUserSettings: () => set((state) => (state.userSettings === null ? state : { userSettings: null })),
}));

registerSignOutReset('shellPanels', () => {
  useShellPanels.getState().closeServerPanel();
  useShellPanels.getState().closeUserSettings();
});
