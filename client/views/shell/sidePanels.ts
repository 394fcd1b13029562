// Keeps the right-hand panels to one at a time: an opened thread takes the panel place, another
// panel taking it closes the thread, and Escape (when nothing above the page used it: a dialog,
// a menu, a popout or a picker) closes the open panel.
import { useEffect } from 'react';
import { useSidePanelStore } from '../../stores/sidePanelStore';
import { useThreadStore } from '../../stores/threadStore';

/** Installs the coordination for the signed-in workspace; returns the function that removes it. */
export function installSidePanels(target: Window = window): () => void {
  const panels = useSidePanelStore.getState();
  if (useThreadStore.getState().activeThreadId !== null) panels.openSidePanel('thread');
  const stopThreads = useThreadStore.subscribe((state, previous) => {
    if (state.activeThreadId === previous.activeThreadId) return;
    if (state.activeThreadId !== null) useSidePanelStore.getState().openSidePanel('thread');
    else useSidePanelStore.getState().closeSidePanel('thread');
  });
  const stopPanels = useSidePanelStore.subscribe((state, previous) => {
    if (previous.sidePanel === 'thread' && state.sidePanel !== 'thread')
      useThreadStore.getState().setActiveThread(null);
  });
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    if (useSidePanelStore.getState().sidePanel === null) return;
    event.preventDefault();
    useSidePanelStore.getState().closeSidePanel();
  };
  target.addEventListener('keydown', onKeyDown);
  return () => {
    stopThreads();
    stopPanels();
    target.removeEventListener('keydown', onKeyDown);
  };
}

export function useSidePanels(): void {
  useEffect(() => installSidePanels(), []);
}
