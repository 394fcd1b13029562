// Translation and locale-aware formatting for the whole client.
//   t('chat.sendFailed')                      → text in the current interface language
//   t('errors.api.common.rate_limited', { retryAfterSeconds: 7 })
import { useCallback, useEffect, useSyncExternalStore } from 'react';
import {
  localeTag,
  resolveLocale,
  resolveSystemLanguage,
  systemLanguageTag,
  usePreferencesStore,
  type Language,
  type LocalePreference,
} from '../stores/preferencesStore';
import { translate, translateIn } from './translate';
import type { TranslationParams } from './types';

export { translate, translateIn, hasTranslation, loadAllDictionaries } from './translate';
export { currentLocale } from './locale';
export {
  compareText,
  formatByteSize,
  formatDate,
  formatDateTime,
  formatNumber,
  formatPercent,
  formatRelativeTime,
  formatTime,
  toLocaleLowerCase,
  toLocaleUpperCase,
} from './format';
export { foldForSearch, matchesQuery, matchRanges } from './textMatch';
export type { MatchRange } from './textMatch';
export { localeTag, resolveLocale, resolveSystemLanguage };
export type { Language, LocalePreference };
export type { TranslationParams } from './types';

/** Shorthand for `translate`: the text of a key in the current interface language. */
export function t(key: string, params?: TranslationParams): string {
  return translate(key, params);
}

function subscribeToSystemLanguage(onChange: () => void): () => void {
  if (typeof window === 'undefined') return () => {};
  window.addEventListener('languagechange', onChange);
  return () => window.removeEventListener('languagechange', onChange);
}

function snapshotSystemLanguage(): string {
  return systemLanguageTag() ?? '';
}

export interface TranslationApi {
  locale: Language;
  localePreference: LocalePreference;
  setLocalePreference: (preference: LocalePreference) => void;
  t: (key: string, params?: TranslationParams) => string;
}

/**
 * The views' accessor: the interface language, the preference and its setter, and `t` bound to
 * the language. The view is drawn again when the preference or the system language changes.
 */
export function useTranslation(): TranslationApi {
  const localePreference = usePreferencesStore((s) => s.localePreference);
  const setLocalePreference = usePreferencesStore((s) => s.setLocalePreference);
  const systemTag = useSyncExternalStore(subscribeToSystemLanguage, snapshotSystemLanguage, snapshotSystemLanguage);
  const locale = resolveLocale(localePreference, systemTag);
  const bound = useCallback((key: string, params?: TranslationParams) => translateIn(locale, key, params), [locale]);
  return { locale, localePreference, setLocalePreference, t: bound };
}

/**
 * Keeps the page's `lang` attribute on the interface language, so the engine's own text handling
 * (upper-casing with Turkish dotted and dotless i, hyphenation, screen readers) follows it.
 */
export function useDocumentLanguage(root: HTMLElement = document.documentElement): void {
  const { locale } = useTranslation();
  useEffect(() => {
    root.lang = locale;
  }, [root, locale]);
}
