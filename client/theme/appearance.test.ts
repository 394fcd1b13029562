import { afterEach, describe, expect, it, vi } from 'vitest';
import { usePreferencesStore } from '../stores/preferencesStore';
import { startAppearanceSync } from './appearance';

function mockReducedMotion(initial: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    matches: initial,
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  };
  vi.spyOn(window, 'matchMedia').mockImplementation(() => query as unknown as MediaQueryList);
  return {
    set(matches: boolean) {
      query.matches = matches;
      listeners.forEach((fn) => fn());
    },
    listeners,
  };
}

describe('appearance on the document root', () => {
  afterEach(() => {
    usePreferencesStore.setState({ theme: 'amber', performanceMode: 'tam' });
  });

  it('writes the theme and mode at once and follows changes', () => {
    mockReducedMotion(false);
    const root = document.createElement('html');
    const stop = startAppearanceSync(root);
    expect(root.getAttribute('data-theme')).toBe('amber');
    expect(root.getAttribute('data-performance')).toBe('tam');
    usePreferencesStore.getState().setTheme('gunisigi');
    usePreferencesStore.getState().setPerformanceMode('performans');
    expect(root.getAttribute('data-theme')).toBe('gunisigi');
    expect(root.getAttribute('data-performance')).toBe('performans');
    stop();
    usePreferencesStore.getState().setTheme('mor');
    expect(root.getAttribute('data-theme')).toBe('gunisigi');
  });

  it('shows the full mode as balanced while the system asks for reduced motion', () => {
    const motion = mockReducedMotion(true);
    const root = document.createElement('html');
    const stop = startAppearanceSync(root);
    expect(root.getAttribute('data-performance')).toBe('dengeli');
    motion.set(false);
    expect(root.getAttribute('data-performance')).toBe('tam');
    usePreferencesStore.getState().setPerformanceMode('performans');
    motion.set(true);
    expect(root.getAttribute('data-performance')).toBe('performans');
    stop();
    expect(motion.listeners.size).toBe(0);
  });
});
