// The footer most dialogs share: Cancel on the left of one confirming action. While the action
// runs, Cancel is disabled and the action shows its busy label.
import type { ReactNode } from 'react';
import { useTranslation } from '../../i18n';
import { Button } from './Button';

export interface DialogActionsProps {
  onCancel: () => void;
  onConfirm: () => void;
  confirmLabel: ReactNode;
  /** "Processing" unless given. */
  busyLabel?: ReactNode;
  /** "Cancel" unless given. */
  cancelLabel?: ReactNode;
  busy?: boolean;
  /** The look of Cancel: `ghost` unless given. */
  cancelVariant?: 'ghost' | 'secondary';
  danger?: boolean;
  confirmDisabled?: boolean;
  confirmClassName?: string;
  /** Names the confirming button (`data-action`) for the end-to-end runs. */
  action?: string;
}

export function DialogActions({
  onCancel,
  onConfirm,
  confirmLabel,
  busyLabel,
  cancelLabel,
  busy = false,
  cancelVariant = 'ghost',
  danger = false,
  confirmDisabled = false,
  confirmClassName,
  action,
}: DialogActionsProps) {
  const { t } = useTranslation();
  return (
    <>
      <Button variant={cancelVariant} onClick={onCancel} disabled={busy}>
        {cancelLabel ?? t('common.cancel')}
      </Button>
      <Button
        variant={danger ? 'danger' : 'primary'}
        onClick={onConfirm}
        busy={busy}
        busyLabel={busyLabel ?? t('common.processing')}
        disabled={confirmDisabled}
        className={confirmClassName}
        data-action={action}
      >
        {confirmLabel}
      </Button>
    </>
  );
}
