// The toasts, oldest first, in a polite live region. A click on a card dismisses that toast.
import { useToastStore, type ToastType } from '../../stores/toastStore';

const ICONS: Record<ToastType, string> = { success: 'OK', error: '!', info: 'i' };

export function ToastStack() {
  const toasts = useToastStore((state) => state.toasts);
  const remove = useToastStore((state) => state.remove);
  return (
    <div className="toast-stack" role="status" aria-live="polite" aria-relevant="additions">
      {toasts.map((toast) => (
        <button key={toast.id} type="button" className={`toast-card is-${toast.type}`} onClick={() => remove(toast.id)}>
          <span className="toast-card__icon" aria-hidden="true">
            {ICONS[toast.type]}
          </span>
          <span className="toast-card__message">{toast.message}</span>
        </button>
      ))}
    </div>
  );
}
