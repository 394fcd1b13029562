// A popover closes on a pointer press outside it (or outside its opener) and on Escape.
import { useEffect, type RefObject } from 'react';

export function usePopoverDismiss(open: boolean, refs: readonly RefObject<HTMLElement | null>[], onClose: () => void): void {
  useEffect(() => {
    if (!open) return;
    const onPointer = (event: PointerEvent | MouseEvent) => {
      const target = event.target as Node | null;
      if (target && refs.some((ref) => ref.current?.contains(target))) return;
      onClose();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.stopPropagation();
        onClose();
      }
    };
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('keydown', onKey, true);
    };
    // refs are stable objects; onClose may change identity on every render
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open, onClose]);
}
