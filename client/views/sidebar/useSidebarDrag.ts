// Pointer dragging in the channel tree: a press with the primary button followed by a move of at
// least 6 pixels starts a drag of a channel, a category or a voice participant. While it runs the
// element under the pointer decides the drop target (rows carry data attributes); a release over a
// target drops, anything else (a release elsewhere, a cancel, a window blur, a move with no button
// held) ends the drag without effect. The click that ends a drag is swallowed.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { LayoutItem, LayoutTarget } from './layout';

export const DRAG_THRESHOLD_PX = 6;

export type DragSubject =
  | {
      kind: 'layout';
      item: LayoutItem;
      label: string;
      /** The channel type, or '≡' for a category. */ symbol: string;
      previewKey: string;
    }
  | { kind: 'voice-member'; userId: string; fromChannelId: string; label: string };

export type DropTarget =
  | { kind: 'layout'; target: LayoutTarget; rowId: string; place: 'before' | 'after' | 'into' }
  | { kind: 'voice'; channelId: string };

export interface DragView {
  subject: DragSubject;
  x: number;
  y: number;
  drop: DropTarget | null;
}

/** Reads the drop target under the pointer from the row data attributes. */
export function dropTargetAt(element: Element | null, subject: DragSubject, clientY: number): DropTarget | null {
  if (!element) return null;
  if (subject.kind === 'voice-member') {
    const row = element.closest<HTMLElement>('[data-voice-drop]');
    const channelId = row?.dataset.voiceDrop;
    if (!channelId || channelId === subject.fromChannelId) return null;
    return { kind: 'voice', channelId };
  }
  const isCategory = subject.item.kind === 'category';
  const end = element.closest<HTMLElement>('[data-category-end]');
  const row = element.closest<HTMLElement>('[data-row-id]');
  if (row && row.dataset.rowId === subject.item.id) return null;
  // A category dragged over the channels of another category lands after that whole category:
  // categories only go to top-level slots.
  const afterCategory = (area: HTMLElement): DropTarget | null => {
    const categoryId = area.dataset.categoryEnd!;
    if (categoryId === subject.item.id) return null;
    return {
      kind: 'layout',
      target: { scope: 'top-level', index: Number(area.dataset.topIndex ?? '0') + 1 },
      rowId: categoryId,
      place: 'after',
    };
  };
  if (row) {
    const list = row.dataset.list ?? 'top';
    const index = Number(row.dataset.index ?? '0');
    const rect = row.getBoundingClientRect();
    const after = rect.height > 0 ? clientY >= rect.top + rect.height / 2 : false;
    const place = after ? 'after' : 'before';
    if (row.dataset.rowKind === 'category') {
      const categoryId = row.dataset.rowId!;
      // For a channel a category's own row stands for the end of that category; a category
      // goes before it (after it is the category's own lower edge, below its channels).
      if (!isCategory)
        return {
          kind: 'layout',
          target: { scope: 'category', categoryId, index: Number(row.dataset.childCount ?? '0') },
          rowId: categoryId,
          place: 'into',
        };
      return { kind: 'layout', target: { scope: 'top-level', index }, rowId: categoryId, place: 'before' };
    }
    if (list === 'top')
      return {
        kind: 'layout',
        target: { scope: 'top-level', index: after ? index + 1 : index },
        rowId: row.dataset.rowId!,
        place,
      };
    if (isCategory) return end ? afterCategory(end) : null;
    return {
      kind: 'layout',
      target: { scope: 'category', categoryId: list, index: after ? index + 1 : index },
      rowId: row.dataset.rowId!,
      place,
    };
  }
  if (end) {
    if (isCategory) return afterCategory(end);
    const categoryId = end.dataset.categoryEnd!;
    return {
      kind: 'layout',
      target: { scope: 'category', categoryId, index: Number(end.dataset.childCount ?? '0') },
      rowId: categoryId,
      place: 'into',
    };
  }
  const tail = element.closest<HTMLElement>('[data-tree-end]');
  if (tail)
    return {
      kind: 'layout',
      target: { scope: 'top-level', index: Number(tail.dataset.treeEnd ?? '0') },
      rowId: '',
      place: 'after',
    };
  return null;
}

export interface SidebarDragOptions {
  /** False while a save or a move runs: no drag may start then. */
  canStart: () => boolean;
  onDrop: (subject: DragSubject, target: DropTarget) => void;
}

export function useSidebarDrag({ canStart, onDrop }: SidebarDragOptions) {
  const [view, setView] = useState<DragView | null>(null);
  const pending = useRef<{ subject: DragSubject; x: number; y: number; pointerId: number } | null>(null);
  const active = useRef<DragView | null>(null);
  const swallowClick = useRef(false);
  const options = useRef({ canStart, onDrop });
  options.current = { canStart, onDrop };
  const detach = useRef<(() => void) | null>(null);

  const finish = useCallback((drop: boolean) => {
    const current = active.current;
    pending.current = null;
    active.current = null;
    detach.current?.();
    detach.current = null;
    document.body.classList.remove('is-channel-dragging', 'is-voice-member-dragging');
    setView(null);
    if (current) {
      swallowClick.current = true;
      // The click event that follows this release (if any) is dropped; later clicks count again.
      setTimeout(() => {
        swallowClick.current = false;
      }, 0);
      if (drop && current.drop) options.current.onDrop(current.subject, current.drop);
    }
  }, []);

  useEffect(() => () => finish(false), [finish]);

  const begin = useCallback(
    (event: React.PointerEvent, subject: DragSubject) => {
      if (event.button !== 0 || !options.current.canStart()) return;
      pending.current = { subject, x: event.clientX, y: event.clientY, pointerId: event.pointerId };
      const onMove = (move: PointerEvent) => {
        const start = pending.current;
        if (!start) return;
        if (move.buttons === 0 && move.pointerType !== 'touch') {
          finish(false);
          return;
        }
        if (!active.current) {
          if (Math.hypot(move.clientX - start.x, move.clientY - start.y) < DRAG_THRESHOLD_PX) return;
          if (!options.current.canStart()) {
            finish(false);
            return;
          }
          document.body.classList.add(
            start.subject.kind === 'layout' ? 'is-channel-dragging' : 'is-voice-member-dragging',
          );
        }
        const under = move.target instanceof Element ? move.target : null;
        const next: DragView = {
          subject: start.subject,
          x: move.clientX,
          y: move.clientY,
          drop: dropTargetAt(under, start.subject, move.clientY),
        };
        active.current = next;
        setView(next);
      };
      const onUp = () => finish(true);
      const onCancel = () => finish(false);
      const onKey = (key: KeyboardEvent) => {
        if (key.key === 'Escape' && active.current) finish(false);
      };
      document.addEventListener('pointermove', onMove);
      document.addEventListener('pointerup', onUp);
      document.addEventListener('pointercancel', onCancel);
      document.addEventListener('keydown', onKey);
      window.addEventListener('blur', onCancel);
      detach.current?.();
      detach.current = () => {
        document.removeEventListener('pointermove', onMove);
        document.removeEventListener('pointerup', onUp);
        document.removeEventListener('pointercancel', onCancel);
        document.removeEventListener('keydown', onKey);
        window.removeEventListener('blur', onCancel);
      };
    },
    [finish],
  );

  /** True when this click ends a drag and must be ignored. */
  const clickEndsDrag = useCallback(() => swallowClick.current, []);

  return { view, begin, clickEndsDrag };
}
