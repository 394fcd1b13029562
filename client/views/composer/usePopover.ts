// A popover keeps the focus while open (it moves in on opening, Tab wraps inside, and it goes back
// to where it was on closing), closes on a pointer press outside it (or outside its opener) and on
// Escape, and a popover that is a menu moves between its items with the arrow keys, Home and End.
import { useEffect, type RefObject } from 'react';
import { useModalFocus } from '../ui/focus';

const MENU_ITEMS = ':scope > [role^="menuitem"]:not([disabled])';

export function usePopoverDismiss(
  open: boolean,
  refs: readonly RefObject<HTMLElement | null>[],
  onClose: () => void,
): void {
  useModalFocus(refs[0], open, onClose);
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent | MouseEvent) => {
      const target = event.target as Node | null;
      if (target && refs.some((ref) => ref.current?.contains(target))) return;
      onClose();
    };
    const popover = refs[0].current;
    const onMenuKey = (event: KeyboardEvent) => {
      if (!popover || popover.getAttribute('role') !== 'menu') return;
      const items = Array.from(popover.querySelectorAll<HTMLElement>(MENU_ITEMS));
      if (items.length === 0) return;
      const index = items.indexOf(popover.ownerDocument.activeElement as HTMLElement);
      const next =
        event.key === 'ArrowDown'
          ? (index + 1) % items.length
          : event.key === 'ArrowUp'
            ? (index - 1 + items.length) % items.length
            : event.key === 'Home'
              ? 0
              : event.key === 'End'
                ? items.length - 1
                : -1;
      if (next === -1) return;
      event.preventDefault();
      items[next].focus();
    };
    document.addEventListener('pointerdown', onPointer, true);
    popover?.addEventListener('keydown', onMenuKey);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      popover?.removeEventListener('keydown', onMenuKey);
    };
    // refs are stable objects; onClose may change identity on every render
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, onClose]);
}
