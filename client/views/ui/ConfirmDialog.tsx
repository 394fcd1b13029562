// A yes-or-no dialog for actions that need a second look. The confirm button shows its busy
// label while the action runs; the dialog cannot be dismissed meanwhile.
import type { ReactNode, RefObject } from 'react';
import { Dialog } from './Dialog';
import { DialogActions } from './DialogActions';

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  kicker?: ReactNode;
  description?: ReactNode;
  children?: ReactNode;
  confirmLabel: ReactNode;
  busyLabel?: ReactNode;
  cancelLabel?: ReactNode;
  danger?: boolean;
  busy?: boolean;
  confirmDisabled?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  className?: string;
  initialFocus?: RefObject<HTMLElement | null>;
}

export function ConfirmDialog({
  open,
  title,
  kicker,
  description,
  children,
  confirmLabel,
  busyLabel,
  cancelLabel,
  danger = false,
  busy = false,
  confirmDisabled = false,
  onConfirm,
  onCancel,
  className,
  initialFocus,
}: ConfirmDialogProps) {
  return (
    <Dialog
      open={open}
      onClose={onCancel}
      title={title}
      kicker={kicker}
      description={description}
      className={['ui-confirm', className ?? ''].filter(Boolean).join(' ')}
      locked={busy}
      role="alertdialog"
      size="s"
      initialFocus={initialFocus}
      footer={
        <DialogActions
          onCancel={onCancel}
          onConfirm={onConfirm}
          confirmLabel={confirmLabel}
          busyLabel={busyLabel}
          cancelLabel={cancelLabel}
          busy={busy}
          danger={danger}
          confirmDisabled={confirmDisabled}
          confirmClassName="ui-confirm__confirm"
        />
      }
    >
      {children}
    </Dialog>
  );
}
