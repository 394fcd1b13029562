// The frame both keyboard dialogs share: a panel near the top of the window over a dimmed
// backdrop, focus kept inside, Escape and a press on the backdrop close it. Also the highlighted
// row of a result list that the arrow keys move, and the query field on top.
import {
  useEffect,
  useRef,
  useState,
  type InputHTMLAttributes,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';
import { createPortal } from 'react-dom';
import { useModalFocus } from '../ui';
import { movedHighlight } from './switcherEntries';

export function SearchOverlay({
  label,
  className,
  onClose,
  children,
}: {
  label: string;
  className: string;
  onClose: () => void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useModalFocus(ref, true, onClose);
  return createPortal(
    <div
      className="ui-dialog-backdrop search-overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={ref}
        className={`ui-dialog search-panel ${className}`}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}

/**
 * The highlighted row of a list of `count` rows: ArrowDown and ArrowUp move it and wrap around,
 * Enter opens it; when the list shrinks below it, it moves to the last row.
 */
export function useListHighlight(count: number, onOpen: (index: number) => void) {
  const [highlight, setHighlight] = useState(0);
  useEffect(() => {
    if (count > 0 && highlight > count - 1) setHighlight(count - 1);
  }, [count, highlight]);
  const current = count === 0 ? -1 : Math.min(highlight, count - 1);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight(movedHighlight(current, count, event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
      event.preventDefault();
      if (current >= 0) onOpen(current);
    }
  };
  return { highlight: current, setHighlight, onKeyDown };
}

/** Keeps the highlighted row of a scrolling list in view. */
export function useRowInView(list: RefObject<HTMLElement | null>, index: number) {
  useEffect(() => {
    const row = list.current?.querySelector<HTMLElement>(`[data-row-index="${index}"]`);
    if (row && typeof row.scrollIntoView === 'function') row.scrollIntoView({ block: 'nearest' });
  }, [list, index]);
}

/**
 * The query field on top of a keyboard dialog: labelled by its placeholder, without autocomplete
 * or spelling marks.
 */
export function OverlayQueryInput({
  label,
  value,
  onQueryChange,
  ...rest
}: { label: string; value: string; onQueryChange: (query: string) => void } & Omit<
  InputHTMLAttributes<HTMLInputElement>,
  'value' | 'onChange' | 'className'
>) {
  return (
    <input
      className="search-panel__input"
      type="text"
      {...rest}
      aria-label={label}
      placeholder={label}
      value={value}
      autoComplete="off"
      spellCheck={false}
      onChange={(event) => onQueryChange(event.target.value)}
    />
  );
}
