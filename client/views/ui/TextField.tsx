// A labelled text input with an optional hint, error and character counter.
import { forwardRef, useId, type InputHTMLAttributes, type ReactNode } from 'react';

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  /** Shows "length/maxLength" under the field when `maxLength` is set. */
  showCounter?: boolean;
  /** The length the counter shows; the raw value's length otherwise. */
  counterValue?: number;
  className?: string;
}

export const TextField = forwardRef<HTMLInputElement, TextFieldProps>(function TextField(
  { label, hint, error, showCounter = false, counterValue, className, maxLength, value, type = 'text', ...rest },
  ref,
) {
  const id = useId();
  const hintId = hint ? `${id}-hint` : undefined;
  const errorId = error ? `${id}-error` : undefined;
  const described = [hintId, errorId].filter(Boolean).join(' ') || undefined;
  const length = counterValue ?? (typeof value === 'string' ? value.length : 0);
  return (
    <div className={['ui-field', error ? 'has-error' : '', className ?? ''].filter(Boolean).join(' ')}>
      <label className="ui-field__label" htmlFor={id}>
        {label}
      </label>
      <input
        ref={ref}
        id={id}
        type={type}
        className="ui-field__input"
        value={value}
        maxLength={maxLength}
        aria-invalid={error ? true : undefined}
        aria-describedby={described}
        {...rest}
      />
      {(hint || (showCounter && maxLength !== undefined)) && (
        <div className="ui-field__meta">
          {hint ? (
            <span id={hintId} className="ui-field__hint">
              {hint}
            </span>
          ) : (
            <span />
          )}
          {showCounter && maxLength !== undefined ? (
            <span className="ui-field__counter">
              {length}/{maxLength}
            </span>
          ) : null}
        </div>
      )}
      {error ? (
        <p id={errorId} className="ui-field__error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
});
