// Applies the colour theme and the performance mode to the document root as `data-theme` and
// `data-performance`, which the style sheet keys on. With the system asking for reduced motion,
// the full mode is shown as balanced.
import { useLayoutEffect } from 'react';
import {
  PERFORMANCE_MODE_IDS,
  usePreferencesStore,
  type PerformanceMode,
  type Theme,
} from '../stores/preferencesStore';
import './themes.css';

export const REDUCED_MOTION_QUERY = '(prefers-reduced-motion: reduce)';

/** The performance mode written to the page for a chosen mode and the reduced-motion setting. */
export function effectivePerformanceMode(mode: PerformanceMode, reducedMotion: boolean): PerformanceMode {
  return mode === PERFORMANCE_MODE_IDS.full && reducedMotion ? PERFORMANCE_MODE_IDS.balanced : mode;
}

export function applyAppearance(root: HTMLElement, theme: Theme, mode: PerformanceMode, reducedMotion: boolean): void {
  if (root.getAttribute('data-theme') !== theme) root.setAttribute('data-theme', theme);
  const performance = effectivePerformanceMode(mode, reducedMotion);
  if (root.getAttribute('data-performance') !== performance) root.setAttribute('data-performance', performance);
}

function reducedMotionQuery(): MediaQueryList | null {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return null;
  try {
    return window.matchMedia(REDUCED_MOTION_QUERY);
  } catch {
    return null;
  }
}

/**
 * Applies the appearance at once and keeps it in step with the preferences and the system's
 * reduced-motion setting. Returns the function that stops following them.
 */
export function startAppearanceSync(root: HTMLElement = document.documentElement): () => void {
  const query = reducedMotionQuery();
  const apply = () => {
    const { theme, performanceMode } = usePreferencesStore.getState();
    applyAppearance(root, theme, performanceMode, query?.matches ?? false);
  };
  apply();
  const unsubscribe = usePreferencesStore.subscribe((state, previous) => {
    if (state.theme !== previous.theme || state.performanceMode !== previous.performanceMode) apply();
  });
  query?.addEventListener?.('change', apply);
  return () => {
    unsubscribe();
    query?.removeEventListener?.('change', apply);
  };
}

/** For the application's root view: keeps the document root's appearance attributes current. */
export function useAppearanceSync(): void {
  useLayoutEffect(() => startAppearanceSync(document.documentElement), []);
}
