// A modal dialog drawn over the window: labelled by its title, focus kept inside (see focus.ts),
// Escape and (unless busy) a press on the backdrop close it.
import { useId, useRef, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useModalFocus } from './focus';

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  /** A small line above the title. */
  kicker?: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  /** Buttons at the bottom, right-aligned. */
  footer?: ReactNode;
  className?: string;
  /** While true, neither Escape nor the backdrop closes the dialog. */
  locked?: boolean;
  closeOnBackdrop?: boolean;
  initialFocus?: RefObject<HTMLElement | null>;
  size?: 's' | 'm' | 'l';
  role?: 'dialog' | 'alertdialog';
}

export function Dialog({
  open,
  onClose,
  title,
  kicker,
  description,
  children,
  footer,
  className,
  locked = false,
  closeOnBackdrop = true,
  initialFocus,
  size = 'm',
  role = 'dialog',
}: DialogProps) {
  if (!open) return null;
  return createPortal(
    <DialogBody
      onClose={onClose}
      title={title}
      kicker={kicker}
      description={description}
      footer={footer}
      className={className}
      locked={locked}
      closeOnBackdrop={closeOnBackdrop}
      initialFocus={initialFocus}
      size={size}
      role={role}
    >
      {children}
    </DialogBody>,
    document.body,
  );
}

function DialogBody({
  onClose,
  title,
  kicker,
  description,
  children,
  footer,
  className,
  locked,
  closeOnBackdrop,
  initialFocus,
  size,
  role,
}: Omit<DialogProps, 'open'>) {
  const ref = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  useModalFocus(
    ref,
    true,
    () => {
      if (!locked) onClose();
    },
    initialFocus,
  );
  return (
    <div
      className="ui-dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget && closeOnBackdrop && !locked) onClose();
      }}
    >
      <div
        ref={ref}
        className={['ui-dialog', `ui-dialog--${size}`, className ?? ''].filter(Boolean).join(' ')}
        role={role}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description ? descriptionId : undefined}
      >
        <div className="ui-dialog__header">
          {kicker ? <span className="ui-kicker ui-dialog__kicker">{kicker}</span> : null}
          <h2 id={titleId} className="ui-dialog__title">
            {title}
          </h2>
          {description ? (
            <p id={descriptionId} className="ui-dialog__description">
              {description}
            </p>
          ) : null}
        </div>
        {children ? <div className="ui-dialog__body">{children}</div> : null}
        {footer ? <footer className="ui-dialog__footer">{footer}</footer> : null}
      </div>
    </div>
  );
}
