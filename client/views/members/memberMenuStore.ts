// The one member menu that may be open, wherever it was opened: a member-list row or a message
// author. The workspace's member overlays draw it, so any view can open it with one call.
import { create } from 'zustand';
import { registerSignOutReset } from '../../stores/authStore';
import type { MemberMenuRequest } from './MemberMenu';
import type { MemberMenuVariant } from './memberMenu';

export interface OpenMemberMenu extends MemberMenuRequest {
  serverId: string | null;
  variant: MemberMenuVariant;
}

export interface MemberMenuState {
  menu: OpenMemberMenu | null;
  openMemberMenu(menu: OpenMemberMenu): void;
  closeMemberMenu(): void;
}

export const useMemberMenuStore = create<MemberMenuState>()((set) => ({
  menu: null,
  openMemberMenu: (menu) => set({ menu }),
  closeMemberMenu: () => set((state) => (state.menu === null ? state : { menu: null })),
}));

/** Opens the member menu at the pointer of a context-menu event. */
export function openMemberMenu(menu: OpenMemberMenu): void {
  useMemberMenuStore.getState().openMemberMenu(menu);
}

registerSignOutReset('memberMenu', () => useMemberMenuStore.getState().closeMemberMenu());
