// Key lookup in the interface language. A key missing in English falls back to Turkish; a key
// found nowhere shows the key itself.
import type { Language } from '../stores/preferencesStore';
import { en, tr } from './dictionaries/index';
import { currentLocale } from './locale';
import { renderEntry } from './render';
import type { Dictionary, TranslationParams } from './types';

const dictionaries: Readonly<Record<Language, Dictionary>> = { en, tr };

export function hasTranslation(key: string, language: Language = currentLocale()): boolean {
  return Object.prototype.hasOwnProperty.call(dictionaries[language] ?? tr, key) || Object.prototype.hasOwnProperty.call(tr, key);
}

export function translateIn(language: Language, key: string, params?: TranslationParams): string {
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
