// A hover and keyboard-focus tooltip for a single child. The child is described by the tooltip
// text for assistive technology (a hidden copy next to it, inside the child's landmark); the bubble
// is drawn in a layer above the page beside the child, so scrolling or clipping containers never
// cut it off. A mouse click does not leave it showing.
import { cloneElement, useId, useLayoutEffect, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { createPortal } from 'react-dom';

export type TooltipSide = 'right' | 'top' | 'bottom' | 'left';

export interface TooltipProps {
  text: ReactNode;
  side?: TooltipSide;
  children: ReactElement<Record<string, unknown>>;
  className?: string;
}

const GAP = 10;

/** Where the bubble's anchor point goes for a side of the child's rectangle. */
export function tooltipPoint(
  rect: { left: number; top: number; width: number; height: number },
  side: TooltipSide,
): { x: number; y: number } {
  switch (side) {
    case 'right':
      return { x: rect.left + rect.width + GAP, y: rect.top + rect.height / 2 };
    case 'left':
      return { x: rect.left - GAP, y: rect.top + rect.height / 2 };
    case 'bottom':
      return { x: rect.left + rect.width / 2, y: rect.top + rect.height + GAP };
    default:
      return { x: rect.left + rect.width / 2, y: rect.top - GAP };
  }
}

function focusVisible(element: Element): boolean {
  try {
    return element.matches(':focus-visible');
  } catch {
    return true;
  }
}

export function Tooltip({ text, side = 'top', children, className }: TooltipProps) {
  const id = useId();
  const anchor = useRef<HTMLSpanElement>(null);
  const [shown, setShown] = useState(false);
  const [point, setPoint] = useState<{ x: number; y: number } | null>(null);

  useLayoutEffect(() => {
    if (!shown || !anchor.current) return;
    setPoint(tooltipPoint(anchor.current.getBoundingClientRect(), side));
  }, [shown, side]);

  const child = cloneElement(children, { 'aria-describedby': id });
  return (
    <span
      ref={anchor}
      className={['ui-tooltip-anchor', className ?? ''].filter(Boolean).join(' ')}
      onMouseEnter={() => setShown(true)}
      onMouseLeave={() => setShown(false)}
      onMouseDown={() => setShown(false)}
      onFocus={(event) => {
        if (focusVisible(event.target)) setShown(true);
      }}
      onBlur={() => setShown(false)}
      onKeyDown={(event) => {
        if (event.key === 'Escape' && shown) setShown(false);
      }}
    >
      {child}
      {/* The description stays beside the child, inside its landmark; the bubble above the page is only drawn. */}
      <span id={id} hidden>
        {text}
      </span>
      {createPortal(
        <span
          aria-hidden="true"
          className={`ui-tooltip ui-tooltip--${side}${shown && point ? ' is-shown' : ''}`}
          style={point ? { left: point.x, top: point.y } : undefined}
        >
          {text}
        </span>,
        document.body,
      )}
    </span>
  );
}
