// One tab stop for a list: of the items inside a container only one is in the Tab order (the
// focused one, else the selected one, else the last one focused, else the first); the arrow keys
// move focus between the items, Home and End jump to the ends, Enter and Space activate an item
// that only acts as a button (a native button does that itself), and the menu key (or Shift+F10) opens the item's context menu
// beside it. Keys with Ctrl, Alt or Meta held are left to the item's own handlers (reordering).
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
} from 'react';

export interface RovingOptions {
  /** The selector of the items inside the container. */
  items: string;
  /** Which arrow keys move: Up/Down for a column, Left/Right for a row. */
  orientation?: 'vertical' | 'horizontal';
  /** Where the tab stop sits before anything was focused or selected: the first item or the last. */
  start?: 'first' | 'last';
  /**
   * Items holding controls of their own (a message with links and buttons): only the controls of
   * the item holding the stop stay in the Tab order, so Tab enters one item, not all of them.
   */
  innerStops?: boolean;
}

const INNER = 'a[href], button, input, textarea, select, [tabindex]';
/** Marks a control taken out of the Tab order, keeping its own tabindex ('' for none). */
const TAKEN = 'data-roving-tabindex';

function setInnerStops(item: HTMLElement, inOrder: boolean): void {
  if (inOrder) {
    for (const control of item.querySelectorAll<HTMLElement>(`[${TAKEN}]`)) {
      const own = control.getAttribute(TAKEN) ?? '';
      control.removeAttribute(TAKEN);
      if (own === '') control.removeAttribute('tabindex');
      else control.setAttribute('tabindex', own);
    }
    return;
  }
  for (const control of item.querySelectorAll<HTMLElement>(INNER)) {
    if (control.hasAttribute(TAKEN)) {
      if (control.getAttribute('tabindex') !== '-1') control.setAttribute('tabindex', '-1');
      continue;
    }
    control.setAttribute(TAKEN, control.getAttribute('tabindex') ?? '');
    control.setAttribute('tabindex', '-1');
  }
}

const SELECTED = '[aria-current]:not([aria-current="false"]), [aria-selected="true"]';

function itemsOf(container: HTMLElement, selector: string): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(selector)).filter(
    (item) => !item.hasAttribute('disabled') && !item.closest('[hidden]'),
  );
}

/** Which item holds the tab stop. */
export function rovingStop(
  items: readonly HTMLElement[],
  focused: Element | null,
  previous: HTMLElement | null,
  start: 'first' | 'last' = 'first',
): HTMLElement | null {
  const holder = focused ? items.find((item) => item === focused || item.contains(focused)) : undefined;
  if (holder) return holder;
  const fallback = (start === 'last' ? items[items.length - 1] : items[0]) ?? null;
  return (
    items.find((item) => item.matches(SELECTED)) ?? (previous && items.includes(previous) ? previous : null) ?? fallback
  );
}

const lastStops = new WeakMap<HTMLElement, HTMLElement>();

function sync(container: HTMLElement, selector: string, start: 'first' | 'last', innerStops: boolean): void {
  const items = itemsOf(container, selector);
  const focused = container.ownerDocument.activeElement;
  const stop = rovingStop(items, focused, lastStops.get(container) ?? null, start);
  // Only an item that had the focus is remembered: until then the stop follows the list's start.
  if (stop && focused && stop.contains(focused)) lastStops.set(container, stop);
  for (const item of items) {
    const wanted = item === stop ? '0' : '-1';
    if (item.getAttribute('tabindex') !== wanted) item.setAttribute('tabindex', wanted);
    if (innerStops) setInnerStops(item, item === stop);
  }
}

/** Opens the context menu of `element` as a right-click in its middle would. */
export function openContextMenuOf(element: HTMLElement): void {
  const rect = element.getBoundingClientRect();
  element.dispatchEvent(
    new MouseEvent('contextmenu', {
      bubbles: true,
      cancelable: true,
      clientX: rect.left + Math.min(rect.width / 2, 40),
      clientY: rect.top + rect.height / 2,
      button: 2,
    }),
  );
}

/** True for the keys that ask for a context menu from the keyboard. */
export function isMenuKey(event: Pick<KeyboardEvent, 'key' | 'shiftKey'>): boolean {
  return event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
}

/** Keeps one tab stop among the container's items; spread the returned handler on the container. */
export function useRovingFocus(
  ref: RefObject<HTMLElement | null>,
  { items: selector, orientation = 'vertical', start = 'first', innerStops = false }: RovingOptions,
): (event: ReactKeyboardEvent<HTMLElement>) => void {
  // The container can come and go with what the view shows (a placeholder in place of the list).
  const [container, setContainer] = useState<HTMLElement | null>(null);
  // After every render on purpose: a ref's change renders nothing by itself. The state is set only on a change.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    if (ref.current !== container) setContainer(ref.current);
  });
  useEffect(() => {
    if (!container) return;
    const update = () => {
      sync(container, selector, start, innerStops);
      // The tab stops just set are no change to react to.
      observer.takeRecords();
    };
    const observer = new MutationObserver(update);
    update();
    observer.observe(container, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['aria-current', 'aria-selected', 'disabled', 'hidden', 'tabindex'],
    });
    container.addEventListener('focusin', update);
    container.addEventListener('focusout', update);
    return () => {
      observer.disconnect();
      container.removeEventListener('focusin', update);
      container.removeEventListener('focusout', update);
    };
  }, [container, selector, start, innerStops]);

  return useCallback(
    (event: ReactKeyboardEvent<HTMLElement>) => {
      const container = ref.current;
      if (!container || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
      const items = itemsOf(container, selector);
      // Only keys on an item itself: the controls and text fields inside an item keep their keys.
      const item = items.find((candidate) => candidate === event.target);
      if (!item) return;
      const index = items.indexOf(item);
      const next = orientation === 'vertical' ? 'ArrowDown' : 'ArrowRight';
      const back = orientation === 'vertical' ? 'ArrowUp' : 'ArrowLeft';
      let target: HTMLElement | undefined;
      if (isMenuKey(event)) {
        event.preventDefault();
        openContextMenuOf(item);
        return;
      }
      if (event.key === next) target = items[Math.min(items.length - 1, index + 1)];
      else if (event.key === back) target = items[Math.max(0, index - 1)];
      else if (event.key === 'Home') target = items[0];
      else if (event.key === 'End') target = items[items.length - 1];
      else if (
        (event.key === 'Enter' || event.key === ' ') &&
        item.matches('[role="button"], [role="option"], [role="link"]')
      ) {
        event.preventDefault();
        item.click();
        return;
      }
      if (!target) return;
      event.preventDefault();
      target.focus();
    },
    [ref, selector, orientation],
  );
}
