// A context menu placed at the pointer. It closes on a mouse press outside it, window resize,
// window blur, Escape (and, when asked, on any scroll). Arrow keys move between the enabled
// items, Home and End jump, Enter and Space choose, ArrowRight opens a submenu and ArrowLeft
// (or Escape inside a submenu) returns to its parent item.
import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
  type KeyboardEvent as ReactKeyboardEvent,
} from 'react';
import { createPortal } from 'react-dom';

export interface MenuAction {
  kind?: 'item';
  id: string;
  label: ReactNode;
  /** Runs when the item is chosen; the menu then closes unless `keepOpen` is set. */
  onSelect?: () => void;
  disabled?: boolean;
  danger?: boolean;
  /** A short text on the right (a shortcut, a count). */
  hint?: ReactNode;
  icon?: ReactNode;
  checked?: boolean;
  keepOpen?: boolean;
  submenu?: MenuEntry[];
  /** Shown at the top of the submenu. */
  submenuHint?: ReactNode;
}

export interface MenuSeparator {
  kind: 'separator';
  id: string;
}

export interface MenuLabel {
  kind: 'label';
  id: string;
  label: ReactNode;
}

export type MenuEntry = MenuAction | MenuSeparator | MenuLabel;

export interface MenuPlacement {
  /** The menu's left edge stays at least this far from the window's right edge. */
  right: number;
  /** The menu's top edge stays at least this far from the window's bottom edge. */
  bottom: number;
}

/** The menu's top-left corner: at the pointer, pulled in so it keeps the given edge distances. */
export function placeMenu(
  x: number,
  y: number,
  viewport: { width: number; height: number },
  placement: MenuPlacement,
): { left: number; top: number } {
  return {
    left: Math.max(0, Math.min(x, viewport.width - placement.right)),
    top: Math.max(0, Math.min(y, viewport.height - placement.bottom)),
  };
}

export interface ContextMenuProps {
  x: number;
  y: number;
  entries: MenuEntry[];
  onClose: () => void;
  label: string;
  placement?: MenuPlacement;
  className?: string;
  closeOnScroll?: boolean;
}

const DEFAULT_PLACEMENT: MenuPlacement = { right: 212, bottom: 96 };

function isAction(entry: MenuEntry): entry is MenuAction {
  return entry.kind === undefined || entry.kind === 'item';
}

export function ContextMenu({
  x,
  y,
  entries,
  onClose,
  label,
  placement = DEFAULT_PLACEMENT,
  className,
  closeOnScroll = false,
}: ContextMenuProps) {
  const rootRef = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // Read while rendering: the list's own effect moves the focus into the menu before ours runs.
  const [previousFocus] = useState(() => document.activeElement as HTMLElement | null);

  useEffect(() => {
    const root = rootRef.current;
    const close = () => closeRef.current();
    const onPointerDown = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && rootRef.current?.contains(target)) return;
      close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape' && !rootRef.current?.contains(event.target as Node)) close();
    };
    const onScroll = (event: Event) => {
      if (rootRef.current?.contains(event.target as Node)) return;
      close();
    };
    document.addEventListener('mousedown', onPointerDown, true);
    document.addEventListener('keydown', onKey);
    window.addEventListener('resize', close);
    window.addEventListener('blur', close);
    if (closeOnScroll) window.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('mousedown', onPointerDown, true);
      document.removeEventListener('keydown', onKey);
      window.removeEventListener('resize', close);
      window.removeEventListener('blur', close);
      if (closeOnScroll) window.removeEventListener('scroll', onScroll, true);
      // Focus left in the menu (or lost with it) goes back; focus an item moved on purpose stays.
      const focused = document.activeElement;
      const lost = !focused || focused === document.body || (root?.contains(focused) ?? false);
      if (lost && previousFocus && previousFocus.isConnected && typeof previousFocus.focus === 'function')
        previousFocus.focus();
    };
  }, [closeOnScroll, previousFocus]);

  const position = placeMenu(x, y, { width: window.innerWidth, height: window.innerHeight }, placement);
  return createPortal(
    <div
      ref={rootRef}
      className={['ui-context-menu', className ?? ''].filter(Boolean).join(' ')}
      style={{ left: position.left, top: position.top }}
    >
      <MenuList
        entries={entries}
        label={label}
        onClose={() => closeRef.current()}
        onBack={() => closeRef.current()}
        autoFocus
      />
    </div>,
    document.body,
  );
}

interface MenuListProps {
  entries: MenuEntry[];
  label: string;
  onClose: () => void;
  /** Escape or ArrowLeft: the root menu closes, a submenu gives focus back to its parent. */
  onBack: () => void;
  autoFocus: boolean;
  hint?: ReactNode;
  isSubmenu?: boolean;
}

function MenuList({ entries, label, onClose, onBack, autoFocus, hint, isSubmenu = false }: MenuListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const [openSubmenu, setOpenSubmenu] = useState<string | null>(null);
  const [submenuFocus, setSubmenuFocus] = useState(false);
  const [flip, setFlip] = useState(false);

  const items = () =>
    Array.from(
      listRef.current?.querySelectorAll<HTMLButtonElement>(
        ':scope > .ui-menu__entry > [role^="menuitem"]:not([disabled])',
      ) ?? [],
    );

  useEffect(() => {
    // A submenu opened by hovering leaves the focus where it is; opened by keyboard it takes it.
    if (autoFocus) items()[0]?.focus();
  }, [autoFocus]);

  useLayoutEffect(() => {
    if (!isSubmenu || !listRef.current) return;
    const rect = listRef.current.getBoundingClientRect();
    if (rect.right > window.innerWidth - 12) setFlip(true);
  }, [isSubmenu]);

  const move = (delta: number | 'first' | 'last') => {
    const list = items();
    if (list.length === 0) return;
    const index = list.indexOf(document.activeElement as HTMLButtonElement);
    let next: number;
    if (delta === 'first') next = 0;
    else if (delta === 'last') next = list.length - 1;
    else next = index === -1 ? (delta > 0 ? 0 : list.length - 1) : (index + delta + list.length) % list.length;
    list[next].focus();
  };

  const choose = (entry: MenuAction) => {
    if (entry.disabled) return;
    if (entry.submenu) {
      setOpenSubmenu(entry.id);
      setSubmenuFocus(true);
      return;
    }
    entry.onSelect?.();
    if (!entry.keepOpen) onClose();
  };

  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    // Keys inside an open submenu are handled there.
    if (event.target instanceof Node && !isOwnItem(event.target)) return;
    const entry = entryOf(event.target);
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        move(1);
        break;
      case 'ArrowUp':
        event.preventDefault();
        move(-1);
        break;
      case 'Home':
        event.preventDefault();
        move('first');
        break;
      case 'End':
        event.preventDefault();
        move('last');
        break;
      case 'ArrowRight':
        if (entry?.submenu && !entry.disabled) {
          event.preventDefault();
          setOpenSubmenu(entry.id);
          setSubmenuFocus(true);
        }
        break;
      case 'ArrowLeft':
        if (isSubmenu) {
          event.preventDefault();
          event.stopPropagation();
          onBack();
        }
        break;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        onBack();
        break;
      case 'Tab':
        event.preventDefault();
        onClose();
        break;
      default:
    }
  };

  const isOwnItem = (node: Node) => {
    const item = (node as HTMLElement).closest?.('.ui-menu');
    return item === listRef.current;
  };
  const entryOf = (node: EventTarget) => {
    const id = (node as HTMLElement).closest?.('[data-menu-id]')?.getAttribute('data-menu-id');
    return entries.find((entry): entry is MenuAction => isAction(entry) && entry.id === id);
  };

  return (
    <div
      ref={listRef}
      className={['ui-menu', isSubmenu ? 'ui-menu--submenu' : '', flip ? 'is-left' : ''].filter(Boolean).join(' ')}
      role="menu"
      aria-label={label}
      tabIndex={-1}
      onKeyDown={onKeyDown}
    >
      {hint ? <div className="ui-menu__hint">{hint}</div> : null}
      {entries.map((entry) => {
        if (entry.kind === 'separator') return <div key={entry.id} className="ui-menu__separator" role="separator" />;
        if (entry.kind === 'label')
          return (
            <div key={entry.id} className="ui-menu__label" role="presentation">
              {entry.label}
            </div>
          );
        const hasSubmenu = !!entry.submenu;
        const open = openSubmenu === entry.id;
        return (
          <div
            key={entry.id}
            className={['ui-menu__entry', open ? 'is-open' : ''].filter(Boolean).join(' ')}
            data-menu-id={entry.id}
            onMouseEnter={() => {
              if (hasSubmenu && !entry.disabled) {
                setOpenSubmenu(entry.id);
                setSubmenuFocus(false);
              } else if (openSubmenu !== null) setOpenSubmenu(null);
            }}
          >
            <button
              type="button"
              role={entry.checked === undefined ? 'menuitem' : 'menuitemradio'}
              aria-checked={entry.checked}
              aria-haspopup={hasSubmenu ? 'menu' : undefined}
              aria-expanded={hasSubmenu ? open : undefined}
              disabled={entry.disabled}
              className={['ui-menu__item', entry.danger ? 'is-danger' : '', entry.checked ? 'is-checked' : '']
                .filter(Boolean)
                .join(' ')}
              onClick={() => choose(entry)}
            >
              {entry.icon ? <span className="ui-menu__icon">{entry.icon}</span> : null}
              <span className="ui-menu__text">{entry.label}</span>
              {entry.hint ? <span className="ui-menu__item-hint">{entry.hint}</span> : null}
              {hasSubmenu ? (
                <span className="ui-menu__chevron" aria-hidden="true">
                  ›
                </span>
              ) : null}
            </button>
            {hasSubmenu && open ? (
              <MenuList
                entries={entry.submenu ?? []}
                label={typeof entry.label === 'string' ? entry.label : label}
                hint={entry.submenuHint}
                onClose={onClose}
                onBack={() => {
                  setOpenSubmenu(null);
                  listRef.current
                    ?.querySelector<HTMLButtonElement>(`[data-menu-id="${CSS.escape(entry.id)}"] > [role^="menuitem"]`)
                    ?.focus();
                }}
                autoFocus={submenuFocus}
                isSubmenu
              />
            ) : null}
          </div>
        );
      })}
    </div>
  );
}
