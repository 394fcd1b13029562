// A hover and focus tooltip for a single child. The child is described by the tooltip text for
// assistive technology; the bubble is drawn beside it on the chosen side.
import { cloneElement, useId, useState, type ReactElement, type ReactNode } from 'react';

export interface TooltipProps {
  text: ReactNode;
  side?: 'right' | 'top' | 'bottom' | 'left';
  children: ReactElement<Record<string, unknown>>;
  className?: string;
}

export function Tooltip({ text, side = 'top', children, className }: TooltipProps) {
  const id = useId();
  const [shown, setShown] = useState(false);
  const show = () => setShown(true);
  const hide = () => setShown(false);
  const child = cloneElement(children, { 'aria-describedby': id });
  return (
    <span
      className={['ui-tooltip-anchor', className ?? ''].filter(Boolean).join(' ')}
      onMouseEnter={show}
      onMouseLeave={hide}
      onFocus={show}
      onBlur={hide}
      onKeyDown={(event) => {
        if (event.key === 'Escape' && shown) hide();
      }}
    >
      {child}
      <span id={id} role="tooltip" className={`ui-tooltip ui-tooltip--${side}${shown ? ' is-shown' : ''}`}>
        {text}
      </span>
    </span>
  );
}
