// The one member popout that may be open: whose, in which server, and where it was opened from.
import { create } from 'zustand';
import { registerSignOutReset } from './authStore';

export type PopoutSource = 'member-list' | 'message-author' | 'message-mention' | 'reply';

/** The screen rectangle of the element that was clicked. */
export interface AnchorRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Popout {
  serverId: string | null;
  userId: string;
  anchorRect: AnchorRect;
  source: PopoutSource;
}

export interface PopoutState {
  popout: Popout | null;
  /** Opens the popout, replacing any other that is open. */
  openPopout(popout: Popout): void;
  closePopout(): void;
}

/** The plain rectangle of an element's bounding box (DOMRect does not spread). */
export function anchorRectOf(element: Element): AnchorRect {
  const rect = element.getBoundingClientRect();
  return { x: rect.x, y: rect.y, width: rect.width, height: rect.height };
}

export const usePopoutStore = create<PopoutState>()((set) => ({
  popout: null,
  openPopout: (popout) => set({ popout }),
  closePopout: () => set((state) => (state.popout === null ? state : { popout: null })),
}));

registerSignOutReset('popout', () => usePopoutStore.getState().closePopout());
