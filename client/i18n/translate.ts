// Key lookup in the interface language. A key missing in English falls back to Turkish; a key
// found nowhere shows the key itself. Before sign-in only the interface language's share of the
// families shown there is loaded (./dictionaries/core); another language is loaded when chosen,
// and its texts show once it is in (until then the loaded language stands in). The signed-in
// session layer loads every family in both languages.
import type { Language } from '../stores/preferencesStore';
import { currentLocale } from './locale';
import { renderEntry } from './render';
import type { Dictionary, TranslationParams } from './types';

const EMPTY: Dictionary = Object.freeze({});
const CORE_LOADERS: Readonly<Record<Language, () => Promise<Dictionary>>> = {
  en: () => import('./dictionaries/core?lang=en').then(({ coreDictionary }) => coreDictionary('en')),
  tr: () => import('./dictionaries/core?lang=tr').then(({ coreDictionary }) => coreDictionary('tr')),
};

let dictionaries: Readonly<Partial<Record<Language, Dictionary>>> = {};
let loading: Promise<void> | null = null;
const languageLoads: Partial<Record<Language, Promise<void>>> = {};
let revision = 0;
const listeners = new Set<() => void>();

function replaceDictionaries(next: Partial<Record<Language, Dictionary>>): void {
  dictionaries = next;
  revision += 1;
  for (const listener of [...listeners]) listener();
}

/** Calls `listener` whenever texts arrive; returns the unsubscribe. */
export function subscribeToDictionaries(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Raised whenever texts arrive. */
export function dictionaryRevision(): number {
  return revision;
}

/** Whether the texts of `language` shown before sign-in are in. */
export function hasLanguage(language: Language): boolean {
  return dictionaries[language] !== undefined;
}

/** Loads the texts shown before sign-in in `language` (once; nothing when it is in). */
export function loadLanguage(language: Language): Promise<void> {
  if (hasLanguage(language)) return Promise.resolve();
  languageLoads[language] ??= CORE_LOADERS[language]().then(
    (dictionary) => {
      // Every family may have come meanwhile: it is kept.
      if (!hasLanguage(language)) replaceDictionaries({ ...dictionaries, [language]: dictionary });
    },
    (failure: unknown) => {
      delete languageLoads[language];
      throw failure;
    },
  );
  return languageLoads[language];
}

/** Loads every dictionary family in both languages (once; later calls share the first load). */
export function loadAllDictionaries(): Promise<void> {
  loading ??= import('./dictionaries/index').then(
    ({ en, tr }) => replaceDictionaries({ en, tr }),
    (failure: unknown) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}

/** The loaded dictionary of `language`, or while it loads the one of the other language. */
function dictionaryOf(language: Language): Dictionary {
  return dictionaries[language] ?? dictionaries.tr ?? dictionaries.en ?? EMPTY;
}

const has = (dictionary: Dictionary, key: string) => Object.prototype.hasOwnProperty.call(dictionary, key);

export function hasTranslation(key: string, language: Language = currentLocale()): boolean {
  return has(dictionaryOf(language), key) || has(dictionaryOf('tr'), key);
}

export function translateIn(language: Language, key: string, params?: TranslationParams): string {
  const dictionary = dictionaryOf(language);
  const fallback = dictionaryOf('tr');
  const entry = has(dictionary, key) ? dictionary[key] : has(fallback, key) ? fallback[key] : undefined;
  if (entry === undefined) return key;
  return renderEntry(entry, params);
}

/** The text of a key in the current interface language, evaluated at call time. */
export function translate(key: string, params?: TranslationParams): string {
  return translateIn(currentLocale(), key, params);
}
