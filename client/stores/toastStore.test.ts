import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { toast, useToastStore } from './toastStore';

beforeEach(() => {
  vi.useFakeTimers();
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.useRealTimers();
});

describe('useToastStore', () => {
  it('two toasts added a second apart disappear 4 and 5 seconds after the first', () => {
    toast.error('first');
    vi.advanceTimersByTime(1000);
    toast.success('second');
    expect(useToastStore.getState().toasts.map((t) => [t.message, t.type])).toEqual([
      ['first', 'error'],
      ['second', 'success'],
    ]);
    vi.advanceTimersByTime(2999);
    expect(useToastStore.getState().toasts).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(useToastStore.getState().toasts.map((t) => t.message)).toEqual(['second']);
    vi.advanceTimersByTime(1000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it('removes a clicked toast at once and leaves the state alone for an unknown id', () => {
    const id = useToastStore.getState().add('hello');
    expect(useToastStore.getState().toasts[0]).toEqual({ id, message: 'hello', type: 'info' });
    const before = useToastStore.getState();
    before.remove('no-such-id');
    expect(useToastStore.getState()).toBe(before);
    useToastStore.getState().remove(id);
    expect(useToastStore.getState().toasts).toEqual([]);
    vi.advanceTimersByTime(4000);
    expect(useToastStore.getState().toasts).toEqual([]);
  });
});
