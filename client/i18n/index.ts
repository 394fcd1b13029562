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
import { currentLocale } from './locale';
import {
  dictionaryRevision,
  hasLanguage,
  loadLanguage,
  subscribeToDictionaries,
  translate,
  translateIn,
} from './translate';
import type { TranslationParams } from './types';

export { translate, translateIn, hasTranslation, loadAllDictionaries, loadLanguage } from './translate';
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

function loadCurrentLanguage(): void {
  loadLanguage(currentLocale()).catch((failure: unknown) =>
    console.warn('[app] loading the interface language failed', failure),
  );
}

// A language chosen elsewhere (another window's settings, the system's language) is loaded as it
// becomes the interface language; the views draw again once its texts are in.
usePreferencesStore.subscribe((state, previous) => {
  if (state.localePreference !== previous.localePreference) loadCurrentLanguage();
});
if (typeof window !== 'undefined') window.addEventListener('languagechange', loadCurrentLanguage);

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
  const setPreference = usePreferencesStore((s) => s.setLocalePreference);
  const systemTag = useSyncExternalStore(subscribeToSystemLanguage, snapshotSystemLanguage, snapshotSystemLanguage);
  const revision = useSyncExternalStore(subscribeToDictionaries, dictionaryRevision, dictionaryRevision);
  const locale = resolveLocale(localePreference, systemTag);
  const bound = useCallback(
    (key: string, params?: TranslationParams) => translateIn(locale, key, params),
    // `revision` changes when a language's texts arrive: `t` is new then, so views draw again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [locale, revision],
  );
  // A language whose texts are not in yet is chosen once they are, so no view shows a key meanwhile.
  const setLocalePreference = useCallback(
    (preference: LocalePreference) => {
      const language = resolveLocale(preference, systemLanguageTag());
      if (hasLanguage(language)) return setPreference(preference);
      loadLanguage(language)
        .catch((failure: unknown) => console.warn('[app] loading the interface language failed', failure))
        .finally(() => setPreference(preference));
    },
    [setPreference],
  );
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
