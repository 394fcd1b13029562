// Shapes of dictionary entries. A text has its `{placeholders}` replaced; a template declares its
// parameters and renders itself (plural forms, defaults, conditional parts).

export type TranslationParams = Record<string, string | number | null | undefined>;

export interface Template {
  readonly kind: 'template';
  /** Every parameter name the template reads. */
  readonly params: readonly string[];
  readonly render: (params: TranslationParams) => string;
}

export type Entry = string | Template;
export type Dictionary = Readonly<Record<string, Entry>>;

/** One key's entries in both languages: [English, Turkish]. */
export type EntryPair = readonly [en: Entry, tr: Entry];
export type PairTable = Readonly<Record<string, EntryPair>>;
