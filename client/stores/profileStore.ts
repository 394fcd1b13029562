// The full profile panel: whose profile is open, and in which server (null outside a server).
import { create } from 'zustand';
import { registerSignOutReset } from './authStore';

export interface OpenProfile {
  userId: string;
  serverId: string | null;
}

export interface ProfileState {
  profile: OpenProfile | null;
  openProfile(userId: string, serverId?: string | null): void;
  closeProfile(): void;
}

export const useProfileStore = create<ProfileState>()((set) => ({
  profile: null,
  openProfile: (userId, serverId = null) =>
    set((state) =>
      state.profile?.userId === userId && state.profile.serverId === serverId
        ? state
        : { profile: { userId, serverId } },
    ),
  closeProfile: () => set((state) => (state.profile === null ? state : { profile: null })),
}));

registerSignOutReset('profile', () => useProfileStore.getState().closeProfile());
