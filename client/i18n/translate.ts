// Key lookup in the interface language. A key missing in English falls back to Turkish; a key
// found nowhere shows the key itself. Until the signed-in session layer loads the rest, only the
// families of the pages shown before sign-in are known (./dictionaries/core).
import type { Language } from '../stores/preferencesStore';
import { coreEn, coreTr } from './dictionaries/core';
import { currentLocale } from './locale';
import { renderEntry } from './render';
import type { Dictionary, TranslationParams } from './types';

let dictionaries: Readonly<Record<Language, Dictionary>> = { en: coreEn, tr: coreTr };
let loading: Promise<void> | null = null;

/** Loads every dictionary family (once; later calls share the first load). */
export function loadAllDictionaries(): Promise<void> {
  loading ??= import('./dictionaries/index').then(
    ({ en, tr }) => {
      dictionaries = { en, tr };
    },
    (failure: unknown) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}

export function hasTranslation(key: string, language: Language = currentLocale()): boolean {
  const { tr } = dictionaries;
  return Object.prototype.hasOwnProperty.call(dictionaries[language] ?? tr, key) || Object.prototype.hasOwnProperty.call(tr, key);
}

export function translateIn(language: Language, key: string, params?: TranslationParams): string {
  const { tr } = dictionaries;
  const dictionary = dictionaries[language] ?? tr;
  const entry = Object.prototype.hasOwnProperty.call(dictionary, key)
    ? dictionary[key]
    : Object.prototype.hasOwnProperty.call(tr, key)
      ? tr[key]
      : undefined;
  if (entry === undefined) return key;
  return renderEntry(entry, params);
}

/** The text of a key in the current interface language, evaluated at call time. */
export function translate(key: string, params?: TranslationParams): string {
  return translateIn(currentLocale(), key, params);
}
