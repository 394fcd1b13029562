// Modal focus handling: on open, focus moves to the first focusable element inside the container
// (or the container itself); Tab and Shift+Tab wrap around inside it; Escape closes it and stops
// there; on close, focus returns to the element that had it before (unless something inside moved
// it elsewhere on purpose).
import { useEffect, useRef, type RefObject } from 'react';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'textarea:not([disabled])',
  'select:not([disabled])',
  '[tabindex]',
].join(',');

function isHidden(element: HTMLElement): boolean {
  if (element.hidden || element.closest('[hidden]')) return true;
  if (element.getAttribute('aria-hidden') === 'true') return true;
  const style = element.ownerDocument.defaultView?.getComputedStyle(element);
  return style?.display === 'none' || style?.visibility === 'hidden';
}

/** The focusable elements inside a container, in document order. */
export function focusableElements(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((element) => {
    const tabIndex = element.getAttribute('tabindex');
    if (tabIndex !== null && Number(tabIndex) === -1) return false;
    if (element.hasAttribute('disabled')) return false;
    return !isHidden(element);
  });
}

/** The open modals, innermost last: keys go to the innermost one only. */
const openModals: HTMLElement[] = [];

/**
 * Keeps focus inside `ref` while `active`; Escape calls `onEscape`. The keys are watched on the
 * whole document, so they still work when the focused element went away (a button that turned
 * busy, a removed row) and focus fell back to the page.
 */
export function useModalFocus(
  ref: RefObject<HTMLElement | null>,
  active: boolean,
  onEscape: () => void,
  initialFocus?: RefObject<HTMLElement | null>,
): void {
  const escapeRef = useRef(onEscape);
  escapeRef.current = onEscape;

  useEffect(() => {
    if (!active) return;
    const container = ref.current;
    if (!container) return;
    const previous = container.ownerDocument.activeElement as HTMLElement | null;

    const target = initialFocus?.current ?? focusableElements(container)[0] ?? container;
    if (target === container && !container.hasAttribute('tabindex')) container.setAttribute('tabindex', '-1');
    target.focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        escapeRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusableElements(container);
      if (items.length === 0) {
        event.preventDefault();
        container.focus();
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      const current = container.ownerDocument.activeElement;
      if (event.shiftKey && (current === first || !container.contains(current))) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (current === last || !container.contains(current))) {
        event.preventDefault();
        first.focus();
      }
    };
    const onDocumentKeyDown = (event: KeyboardEvent) => {
      if (openModals[openModals.length - 1] !== container) return;
      onKeyDown(event);
    };
    openModals.push(container);
    const doc = container.ownerDocument;
    doc.addEventListener('keydown', onDocumentKeyDown);
    return () => {
      doc.removeEventListener('keydown', onDocumentKeyDown);
      const index = openModals.lastIndexOf(container);
      if (index !== -1) openModals.splice(index, 1);
      // Focus that an action inside moved elsewhere on purpose stays there.
      const focused = doc.activeElement;
      const lost = !focused || focused === doc.body || container.contains(focused);
      if (lost && previous && typeof previous.focus === 'function' && previous.isConnected) previous.focus();
    };
    // The container and initial focus are read once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active]);
}
