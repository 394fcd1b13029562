// One choice of a radio group drawn as a button (theme tiles, chips, segmented options): it says
// whether it is the chosen one, and the chosen one carries `selectedClass`.
import type { ButtonHTMLAttributes } from 'react';

export interface RadioButtonProps extends Omit<
  ButtonHTMLAttributes<HTMLButtonElement>,
  'type' | 'role' | 'aria-checked'
> {
  checked: boolean;
  /** The class the chosen button adds; `is-active` unless given. */
  selectedClass?: string;
}

export function RadioButton({ checked, selectedClass = 'is-active', className, children, ...rest }: RadioButtonProps) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={checked}
      className={[className ?? '', checked ? selectedClass : ''].filter(Boolean).join(' ') || undefined}
      {...rest}
    >
      {children}
    </button>
  );
}
