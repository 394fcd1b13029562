// Labelled text inputs, text areas and drop-down lists with an optional hint, error and character counter.
import {
  forwardRef,
  useId,
  type InputHTMLAttributes,
  type ReactNode,
  type SelectHTMLAttributes,
  type TextareaHTMLAttributes,
} from 'react';

interface FieldFrameProps {
  label: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  /** Shows "length/maxLength" under the field when `maxLength` is set. */
  showCounter?: boolean;
  /** The length the counter shows; the raw value's length otherwise. */
  counterValue?: number;
  className?: string;
}

export interface TextFieldProps extends FieldFrameProps, Omit<InputHTMLAttributes<HTMLInputElement>, 'id'> {}

export interface TextAreaFieldProps
  extends FieldFrameProps, Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'id' | 'className'> {
  /** Classes of the text area itself, next to the field's input class. */
  inputClassName?: string;
  /** A test id on the counter. */
  counterTestId?: string;
}

/** The label, hint, counter and error around one control; `control` receives its id and described-by. */
function FieldFrame({
  label,
  hint,
  error,
  showCounter = false,
  counterValue,
  className,
  maxLength,
  value,
  counterTestId,
  control,
}: FieldFrameProps & {
  maxLength?: number;
  value: unknown;
  counterTestId?: string;
  control: (id: string, describedBy: string | undefined) => ReactNode;
}) {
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
      {control(id, described)}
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
            <span className="ui-field__counter" data-testid={counterTestId}>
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
}

export const TextField = forwardRef<HTMLInputElement, TextFieldProps>(function TextField(
  { label, hint, error, showCounter, counterValue, className, maxLength, value, type = 'text', ...rest },
  ref,
) {
  return (
    <FieldFrame
      {...{ label, hint, error, showCounter, counterValue, className, maxLength, value }}
      control={(id, described) => (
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
      )}
    />
  );
});

export const TextAreaField = forwardRef<HTMLTextAreaElement, TextAreaFieldProps>(function TextAreaField(
  {
    label,
    hint,
    error,
    showCounter,
    counterValue,
    counterTestId,
    className,
    inputClassName,
    maxLength,
    value,
    ...rest
  },
  ref,
) {
  return (
    <FieldFrame
      {...{ label, hint, error, showCounter, counterValue, counterTestId, className, maxLength, value }}
      control={(id, described) => (
        <textarea
          ref={ref}
          id={id}
          className={['ui-field__input', inputClassName ?? ''].filter(Boolean).join(' ')}
          value={value}
          maxLength={maxLength}
          aria-invalid={error ? true : undefined}
          aria-describedby={described}
          {...rest}
        />
      )}
    />
  );
});

export interface SelectFieldProps extends Omit<SelectHTMLAttributes<HTMLSelectElement>, 'className'> {
  label: ReactNode;
  /** Classes of the field, next to its own. */
  className?: string;
  /** Classes of the select itself, next to the field's input class. */
  selectClassName?: string;
}

/** A labelled drop-down list; its options are the children. */
export function SelectField({ label, className, selectClassName, children, ...rest }: SelectFieldProps) {
  return (
    <label className={['ui-field', className ?? ''].filter(Boolean).join(' ')}>
      <span className="ui-field__label">{label}</span>
      <select className={['ui-field__input', selectClassName ?? ''].filter(Boolean).join(' ')} {...rest}>
        {children}
      </select>
    </label>
  );
}
