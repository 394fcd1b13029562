// Short-lived messages in the corner of the window: what succeeded and what failed.
import { create } from 'zustand';

export type ToastType = 'success' | 'error' | 'info';

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

/** How long a toast stays, unless the user clicks it away first. */
export const TOAST_LIFETIME_MS = 4000;

interface ToastState {
  /** Oldest first. */
  toasts: Toast[];
  add: (message: string, type?: ToastType) => string;
  remove: (id: string) => void;
}

function newToastId(existing: readonly Toast[]): string {
  for (;;) {
    const id = Math.random().toString(36).slice(2);
    if (id !== '' && !existing.some((toast) => toast.id === id)) return id;
  }
}

export const useToastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  add: (message, type = 'info') => {
    const id = newToastId(get().toasts);
    set((state) => ({ toasts: [...state.toasts, { id, message, type }] }));
    setTimeout(() => get().remove(id), TOAST_LIFETIME_MS);
    return id;
  },
  remove: (id) => {
    set((state) => {
      if (!state.toasts.some((toast) => toast.id === id)) return state;
      return { toasts: state.toasts.filter((toast) => toast.id !== id) };
    });
  },
}));

export function success(message: string): string {
  return useToastStore.getState().add(message, 'success');
}

export function error(message: string): string {
  return useToastStore.getState().add(message, 'error');
}

export function info(message: string): string {
  return useToastStore.getState().add(message, 'info');
}

/** The shortcuts every view and hub handler reports through. */
export const toast = { success, error, info } as const;
