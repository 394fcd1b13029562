// Whether the screen-share settings dialog is open (the user panel and the stream view open it).
import { create } from 'zustand';
import { registerSignOutReset } from '../../stores/authStore';

export const useScreenShareDialog = create<{ open: boolean; setOpen(open: boolean): void }>()((set) => ({
  open: false,
  setOpen: (open) => set((state) => (state.open === open ? state : { open })),
}));

registerSignOutReset('screenShareDialog', () => useScreenShareDialog.getState().setOpen(false));
