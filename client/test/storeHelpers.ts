// Store chores shared by client tests: emptying the stores a file fills, and reading the toasts.
import { useToastStore } from '../stores/toastStore';

/** Empties the stores a test file fills, through each store's own `reset`. */
export function resetStores(...stores: Array<{ getState(): { reset(): void } }>): void {
  for (const store of stores) store.getState().reset();
}

export function clearToasts(): void {
  useToastStore.setState({ toasts: [] });
}

/** The messages of the toasts on screen, oldest first. */
export function toastTexts(): string[] {
  return useToastStore.getState().toasts.map((toast) => toast.message);
}

/** The toasts on screen as "type: message", oldest first. */
export function toastLines(): string[] {
  return useToastStore.getState().toasts.map((toast) => `${toast.type}: ${toast.message}`);
}

/** Whether an error toast is on screen. */
export function errorToastShown(): boolean {
  return useToastStore.getState().toasts.some((toast) => toast.type === 'error');
}
