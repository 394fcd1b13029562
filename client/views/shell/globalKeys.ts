// Window-wide keyboard handling: the reload and developer-tool keys are suppressed, the native
// context menu only opens on text inputs, text areas and editable content, and while signed in
// Cmd/Ctrl+K and Cmd/Ctrl+Shift+F toggle the quick switcher and the message search, Cmd/Ctrl+/
// the keyboard shortcuts help; Escape closes them.
import { create } from 'zustand';

export interface OverlayState {
  quickSwitcherOpen: boolean;
  searchOpen: boolean;
  shortcutsOpen: boolean;
  toggleQuickSwitcher(): void;
  toggleSearch(): void;
  toggleShortcuts(): void;
  closeOverlays(): void;
}

export const useShellOverlays = create<OverlayState>()((set) => ({
  quickSwitcherOpen: false,
  searchOpen: false,
  shortcutsOpen: false,
  toggleQuickSwitcher: () =>
    set((s) => ({ quickSwitcherOpen: !s.quickSwitcherOpen, searchOpen: false, shortcutsOpen: false })),
  toggleSearch: () => set((s) => ({ searchOpen: !s.searchOpen, quickSwitcherOpen: false, shortcutsOpen: false })),
  toggleShortcuts: () => set((s) => ({ shortcutsOpen: !s.shortcutsOpen, quickSwitcherOpen: false, searchOpen: false })),
  closeOverlays: () =>
    set((s) =>
      s.quickSwitcherOpen || s.searchOpen || s.shortcutsOpen
        ? { quickSwitcherOpen: false, searchOpen: false, shortcutsOpen: false }
        : s,
    ),
}));

type KeyLike = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

function letter(event: KeyLike): string {
  if (event.code?.startsWith('Key')) return event.code.slice(3).toLowerCase();
  return event.key.length === 1 ? event.key.toLowerCase() : event.key;
}

/** True for the reload, developer-tool and view-source keys, which never reach the page. */
export function isSuppressedKey(event: KeyLike): boolean {
  const key = letter(event);
  if (event.key === 'F5' || event.key === 'F12') return true;
  const command = event.ctrlKey || event.metaKey;
  if (command && !event.shiftKey && !event.altKey && (key === 'r' || key === 'u')) return true;
  if (event.ctrlKey && event.shiftKey && (key === 'i' || key === 'j')) return true;
  if (event.metaKey && event.altKey && key === 'i') return true;
  return false;
}

export type ShortcutAction = 'quick-switcher' | 'search' | 'shortcuts' | null;

/** The signed-in shortcut a key press asks for. */
export function shortcutFor(event: KeyLike): ShortcutAction {
  const command = event.ctrlKey || event.metaKey;
  if (!command || event.altKey) return null;
  const key = letter(event);
  if (key === 'k' && !event.shiftKey) return 'quick-switcher';
  if (key === 'f' && event.shiftKey) return 'search';
  // The slash key, wherever the layout puts it (Shift+7 on a Turkish Q keyboard).
  if (event.code === 'Slash' || event.key === '/') return 'shortcuts';
  return null;
}

/** True when the native context menu may open on this element. */
export function allowsNativeContextMenu(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('textarea')) return true;
  const input = target.closest('input');
  if (input)
    return !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(input.type);
  return (
    (target as HTMLElement).isContentEditable === true ||
    target.closest('[contenteditable=""],[contenteditable="true"]') !== null
  );
}

let installed = false;

/** Installs the suppression once per window (boot step 1). */
export function installGlobalSuppression(target: Window = window): void {
  if (installed) return;
  installed = true;
  target.addEventListener(
    'keydown',
    (event) => {
      if (isSuppressedKey(event)) {
        event.preventDefault();
        event.stopPropagation();
      }
    },
    true,
  );
  target.addEventListener('contextmenu', (event) => {
    if (!allowsNativeContextMenu(event.target)) event.preventDefault();
  });
}

/** The signed-in shortcuts; returns the function that removes them. */
export function installSignedInShortcuts(target: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    const action = shortcutFor(event);
    if (action === 'quick-switcher') {
      event.preventDefault();
      useShellOverlays.getState().toggleQuickSwitcher();
    } else if (action === 'search') {
      event.preventDefault();
      useShellOverlays.getState().toggleSearch();
    } else if (action === 'shortcuts') {
      event.preventDefault();
      useShellOverlays.getState().toggleShortcuts();
    } else if (event.key === 'Escape') {
      useShellOverlays.getState().closeOverlays();
    }
  };
  target.addEventListener('keydown', onKeyDown);
  return () => {
    target.removeEventListener('keydown', onKeyDown);
    useShellOverlays.getState().closeOverlays();
  };
}
