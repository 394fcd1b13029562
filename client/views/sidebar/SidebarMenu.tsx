// The sidebar's popup menus (server menu, channel and category menus, insert menu): placed at a
// point but kept inside the window, reachable by keyboard, and closed by a press outside, a
// resize, a window blur, any scroll or Escape.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { landmarkOf } from '../ui/landmark';
import { useTranslation } from '../../i18n';

export type MenuEntry =
  | {
      kind: 'item';
      id: string;
      label: string;
      onSelect: () => void;
      disabled?: boolean;
      danger?: boolean;
      checked?: boolean;
      icon?: ReactNode;
    }
  | { kind: 'heading'; id: string; label: string; hint?: string }
  | { kind: 'separator'; id: string };

export interface SidebarMenuProps {
  x: number;
  y: number;
  entries: MenuEntry[];
  onClose: () => void;
  label: string;
  className?: string;
  /** Least distance kept from the right and the bottom window edge. */
  edge?: { right: number; bottom: number };
  /** The element that opened the menu gets the focus back when it closes by keyboard. */
  returnFocus?: HTMLElement | null;
}

/** Places a menu at the point, no closer to the right and bottom edges than the given margins. */
export function clampMenuPoint(
  x: number,
  y: number,
  edge: { right: number; bottom: number },
  viewport = { width: window.innerWidth, height: window.innerHeight },
) {
  return {
    left: Math.max(8, Math.min(x, viewport.width - edge.right)),
    top: Math.max(8, Math.min(y, viewport.height - edge.bottom)),
  };
}

export function SidebarMenu({
  x,
  y,
  entries,
  onClose,
  label,
  className,
  edge = { right: 196, bottom: 96 },
  returnFocus,
}: SidebarMenuProps) {
  const { locale } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState(() => clampMenuPoint(x, y, edge));
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const anchorRef = useRef(returnFocus ?? null);
  anchorRef.current = returnFocus ?? null;

  useLayoutEffect(() => {
    const menu = ref.current;
    const base = clampMenuPoint(x, y, edge);
    // A tall menu opened low in the window moves up so that all of it can be seen.
    const height = menu?.offsetHeight ?? 0;
    const top =
      height > 0 && base.top + height > window.innerHeight - 8
        ? Math.max(8, window.innerHeight - 8 - height)
        : base.top;
    setPlace({ left: base.left, top });
  }, [x, y, edge.right, edge.bottom]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const menu = ref.current;
    const previous = anchorRef.current ?? (document.activeElement as HTMLElement | null);
    const first = menu?.querySelector<HTMLElement>('[role^="menuitem"]:not([aria-disabled="true"])');
    first?.focus();
    const close = () => closeRef.current();
    const onPress = (event: MouseEvent) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      // A press on the element that opened the menu is left to that element (a trigger toggles).
      if (anchorRef.current && event.target instanceof Node && anchorRef.current.contains(event.target)) return;
      close();
    };
    const onScroll = (event: Event) => {
      if (ref.current && event.target instanceof Node && ref.current.contains(event.target)) return;
      close();
    };
    document.addEventListener('mousedown', onPress, true);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    document.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('mousedown', onPress, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
      document.removeEventListener('scroll', onScroll, true);
      // However the menu closed, focus left in it (or lost with it) goes back to where it was.
      const focused = document.activeElement;
      const lost = !focused || focused === document.body || (menu?.contains(focused) ?? false);
      if (lost && previous?.isConnected) previous.focus();
    };
  }, []);

  const focusable = () =>
    Array.from(ref.current?.querySelectorAll<HTMLElement>('[role^="menuitem"]:not([aria-disabled="true"])') ?? []);

  const onKeyDown = (event: React.KeyboardEvent) => {
    const items = focusable();
    const index = items.indexOf(document.activeElement as HTMLElement);
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (items.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      items[(index + step + items.length) % items.length].focus();
    } else if (event.key === 'Home' || event.key === 'End') {
      event.preventDefault();
      (event.key === 'Home' ? items[0] : items[items.length - 1])?.focus();
    } else if (event.key === 'Tab') {
      event.preventDefault();
      onClose();
    }
  };

  return createPortal(
    <div
      ref={ref}
      role="menu"
      lang={locale}
      aria-label={label}
      className={['sidebar-menu', className ?? ''].filter(Boolean).join(' ')}
      style={{ left: place.left, top: place.top }}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => event.preventDefault()}
    >
      {entries.map((entry) => {
        if (entry.kind === 'separator')
          return <div key={entry.id} role="separator" className="sidebar-menu__separator" />;
        if (entry.kind === 'heading')
          return (
            <div key={entry.id} className="sidebar-menu__heading" role="presentation" title={entry.hint}>
              {entry.label}
              {entry.hint ? <span className="sidebar-menu__hint">{entry.hint}</span> : null}
            </div>
          );
        const role = entry.checked === undefined ? 'menuitem' : 'menuitemcheckbox';
        return (
          <button
            key={entry.id}
            type="button"
            role={role}
            aria-checked={entry.checked === undefined ? undefined : entry.checked}
            aria-disabled={entry.disabled || undefined}
            tabIndex={-1}
            className={['sidebar-menu__item', entry.danger ? 'is-danger' : '', entry.disabled ? 'is-disabled' : '']
              .filter(Boolean)
              .join(' ')}
            data-menu-item={entry.id}
            onClick={() => {
              if (entry.disabled) return;
              onClose();
              entry.onSelect();
            }}
          >
            {entry.icon ? (
              <span className="sidebar-menu__icon" aria-hidden="true">
                {entry.icon}
              </span>
            ) : null}
            <span className="sidebar-menu__label">{entry.label}</span>
            {entry.checked ? (
              <span className="sidebar-menu__check" aria-hidden="true">
                ✓
              </span>
            ) : null}
          </button>
        );
      })}
    </div>,
    landmarkOf(returnFocus),
  );
}
