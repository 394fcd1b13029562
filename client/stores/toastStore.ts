// Short-lived messages in the corner of the window: what succeeded and what failed.
import { create } from 'zustand';

export type ToastType = 'success' | 'error' | 'info';

/** A button on a toast: running it also dismisses the toast. */
export interface ToastAction {
  label: string;
  run: () => void;
  /** The main choice, drawn as the primary button. */
  primary?: boolean;
}

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  /** Buttons of a toast that asks for a choice (an incoming call); absent for plain toasts. */
  actions?: ToastAction[];
}

export interface ToastOptions {
  actions?: ToastAction[];
  /** How long it stays; plain toasts stay `TOAST_LIFETIME_MS`. */
  lifetimeMs?: number;
}

/** How long a toast stays, unless the user clicks it away first. */
export const TOAST_LIFETIME_MS = 4000;

interface ToastState {
  /** Oldest first. */
  toasts: Toast[];
  add: (message: string, type?: ToastType, options?: ToastOptions) => string;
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
  add: (message, type = 'info', options = {}) => {
    const id = newToastId(get().toasts);
    const toast: Toast =
      options.actions && options.actions.length > 0
        ? { id, message, type, actions: options.actions }
        : { id, message, type };
    set((state) => ({ toasts: [...state.toasts, toast] }));
    setTimeout(() => get().remove(id), options.lifetimeMs ?? TOAST_LIFETIME_MS);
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
