// The toasts, oldest first, in a polite live region. A click on a plain card dismisses that toast;
// a toast that asks for a choice (an incoming call) carries its buttons, and each dismisses it.
import { useToastStore, type Toast, type ToastType } from '../../stores/toastStore';

const ICONS: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

function ToastIcon({ type }: { type: ToastType }) {
  return (
    <span className="toast-card__icon" aria-hidden="true">
      {ICONS[type]}
    </span>
  );
}

function ActionToast({ toast, onDone }: { toast: Toast; onDone: () => void }) {
  return (
    <div className={`toast-card is-${toast.type} has-actions`} role="group" aria-label={toast.message}>
      <ToastIcon type={toast.type} />
      <span className="toast-card__message">{toast.message}</span>
      <span className="toast-card__actions">
        {toast.actions!.map((action) => (
          <button
            key={action.label}
            type="button"
            className={`ui-button ui-button--small ${action.primary ? 'ui-button--primary' : 'ui-button--ghost'} toast-card__action`}
            onClick={() => {
              onDone();
              action.run();
            }}
          >
            {action.label}
          </button>
        ))}
      </span>
    </div>
  );
}

export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const remove = useToastStore((state) => state.remove);
  return (
    <div className="toast-stack" role="status" aria-live="polite" aria-relevant="additions">
      {toasts.map((toast) =>
        toast.actions ? (
          <ActionToast key={toast.id} toast={toast} onDone={() => remove(toast.id)} />
        ) : (
          <button
            key={toast.id}
            type="button"
            className={`toast-card is-${toast.type}`}
            onClick={() => remove(toast.id)}
          >
            <ToastIcon type={toast.type} />
            <span className="toast-card__message">{toast.message}</span>
          </button>
        ),
      )}
    </div>
  );
}
