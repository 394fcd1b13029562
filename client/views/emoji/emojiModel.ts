// The emoji catalogue behind the picker: entries built from the emoji data set, the categories,
// skin tones, search with ranking, and the grid the picker lays the emoji out in (rows of a
// section heading or up to `columns` emoji) with the arrow-key moves inside it.
import { foldForSearch, queryWords } from '../../i18n/textMatch';

/** The categories of the data set in its order; the data's group 2 (bare skin tone swatches) is left out. */
export const EMOJI_CATEGORIES = [
  { id: 'smileys', group: 0 },
  { id: 'people', group: 1 },
  { id: 'animals', group: 3 },
  { id: 'food', group: 4 },
  { id: 'travel', group: 5 },
  { id: 'activities', group: 6 },
  { id: 'objects', group: 7 },
  { id: 'symbols', group: 8 },
  { id: 'flags', group: 9 },
] as const;
export type EmojiCategoryId = (typeof EMOJI_CATEGORIES)[number]['id'];

/** 0 is the default (yellow) tone, 1 to 5 the light to dark modifiers. */
export const SKIN_TONES = [0, 1, 2, 3, 4, 5] as const;
export type SkinTone = (typeof SKIN_TONES)[number];
const TONE_MODIFIERS = ['', '\u{1F3FB}', '\u{1F3FC}', '\u{1F3FD}', '\u{1F3FE}', '\u{1F3FF}'] as const;

export function isSkinTone(value: unknown): value is SkinTone {
  return typeof value === 'number' && (SKIN_TONES as readonly number[]).includes(value);
}

/** One record of the data set, as far as the picker reads it. */
export interface RawEmoji {
  label?: string;
  emoji?: string;
  tags?: string[];
  group?: number;
  order?: number;
  version?: number;
  skins?: { emoji?: string; tone?: number | number[] }[];
}

export interface EmojiEntry {
  emoji: string;
  name: string;
  tags: readonly string[];
  category: EmojiCategoryId;
  /** The emoji in tones 1 to 5 (index 0 is tone 1), or null when it takes no skin tone. */
  skins: readonly string[] | null;
  foldedName: string;
  foldedTags: readonly string[];
}

export interface EmojiCatalog {
  entries: readonly EmojiEntry[];
  /** Every entry by its emoji in any of its tones. */
  byEmoji: ReadonlyMap<string, EmojiEntry>;
}

/**
 * The emoji as it is sent and compared: a variation selector after a character that is drawn as
 * an emoji anyway is dropped, so "👍" picked here is the same reaction as "👍" typed elsewhere.
 */
export function tidyEmoji(text: string): string {
  return text.replace(/(\p{Emoji_Presentation})\uFE0F/gu, '$1');
}

/** The emoji without skin tone modifiers. */
export function baseEmoji(text: string): string {
  return tidyEmoji(text.replace(/[\u{1F3FB}-\u{1F3FF}]/gu, ''));
}

const GROUP_TO_CATEGORY = new Map<number, EmojiCategoryId>(
  EMOJI_CATEGORIES.map((category) => [category.group, category.id]),
);

/**
 * The catalogue from the data set: entries of the known categories whose emoji version the
 * platform draws (`maxVersion`), in the data's order, with their single-tone variants.
 */
export function buildCatalog(raw: readonly RawEmoji[], maxVersion = Number.POSITIVE_INFINITY): EmojiCatalog {
  const sorted = raw.filter(
    (item) =>
      item.emoji &&
      item.label &&
      typeof item.group === 'number' &&
      GROUP_TO_CATEGORY.has(item.group) &&
      (item.version ?? 0) <= maxVersion,
  );
  sorted.sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
  const entries: EmojiEntry[] = [];
  const byEmoji = new Map<string, EmojiEntry>();
  for (const item of sorted) {
    const skins: string[] = [];
    for (const skin of item.skins ?? []) {
      const tones = Array.isArray(skin.tone) ? skin.tone : [skin.tone];
      const tone = tones[0];
      if (!skin.emoji || typeof tone !== 'number' || tone < 1 || tone > 5 || tones.some((other) => other !== tone))
        continue;
      skins[tone - 1] = tidyEmoji(skin.emoji);
    }
    const tags = (item.tags ?? []).filter((tag) => typeof tag === 'string');
    const entry: EmojiEntry = {
      emoji: tidyEmoji(item.emoji!),
      name: item.label!,
      tags,
      category: GROUP_TO_CATEGORY.get(item.group!)!,
      skins: skins.length === 5 && skins.every(Boolean) ? skins : null,
      foldedName: foldForSearch(item.label),
      foldedTags: tags.map((tag) => foldForSearch(tag)),
    };
    entries.push(entry);
    byEmoji.set(entry.emoji, entry);
    for (const skin of entry.skins ?? []) byEmoji.set(skin, entry);
  }
  return { entries, byEmoji };
}

/** The entry's emoji in the tone, or its default form when it takes no tone. */
export function withSkinTone(entry: Pick<EmojiEntry, 'emoji' | 'skins'>, tone: SkinTone): string {
  return tone === 0 || !entry.skins ? entry.emoji : (entry.skins[tone - 1] ?? entry.emoji);
}

/** A tone's modifier alone, for the chooser's swatches. */
export function toneSwatch(tone: SkinTone): string {
  return tone === 0 ? '✋' : `✋${TONE_MODIFIERS[tone]}`;
}

/** The emoji shown for something the user picked before: in the current tone when it takes one. */
export function displayEmoji(catalog: EmojiCatalog | null, emoji: string, tone: SkinTone): string {
  const entry = catalog?.byEmoji.get(emoji) ?? catalog?.byEmoji.get(baseEmoji(emoji));
  return entry ? withSkinTone(entry, tone) : emoji;
}

function wordScore(
  entry: EmojiEntry,
  word: string,
  categoryWords: ReadonlyMap<EmojiCategoryId, readonly string[]>,
): number {
  const name = entry.foldedName;
  if (name === word) return 100;
  if (name.startsWith(word)) return 80;
  if (name.split(/[\s:,-]+/u).some((part) => part.startsWith(word))) return 60;
  if (entry.foldedTags.includes(word)) return 50;
  if (entry.foldedTags.some((tag) => tag.startsWith(word))) return 40;
  if (name.includes(word)) return 20;
  if ((categoryWords.get(entry.category) ?? []).some((part) => part.startsWith(word))) return 5;
  return 0;
}

/**
 * The entries matching every word of the query, best first: a name equal to the word, then a
 * name starting with it, a word of the name starting with it, an equal keyword, a keyword starting
 * with it, a name containing it, and last a category whose name (in either language) has a word
 * starting with it. Ties keep the data's order. Case, accents and the Turkish i do not matter.
 */
export function searchEmoji(
  entries: readonly EmojiEntry[],
  query: string,
  categoryWords: ReadonlyMap<EmojiCategoryId, readonly string[]> = new Map(),
): EmojiEntry[] {
  const words = queryWords(query);
  if (words.length === 0) return [];
  const scored: { entry: EmojiEntry; score: number; index: number }[] = [];
  entries.forEach((entry, index) => {
    let score = 0;
    for (const word of words) {
      const one = wordScore(entry, word, categoryWords);
      if (one === 0) return;
      score += one;
    }
    scored.push({ entry, score, index });
  });
  scored.sort((a, b) => b.score - a.score || a.index - b.index);
  return scored.map((item) => item.entry);
}

/** The folded words of each category's names, for matching a query against them. */
export function foldCategoryWords(
  names: ReadonlyMap<EmojiCategoryId, readonly string[]>,
): Map<EmojiCategoryId, string[]> {
  const folded = new Map<EmojiCategoryId, string[]>();
  for (const [id, list] of names)
    folded.set(
      id,
      list.flatMap((name) =>
        foldForSearch(name)
          .split(/[\s&,]+/u)
          .filter(Boolean),
      ),
    );
  return folded;
}

// ---------------------------------------------------------------- recently used

export const RECENT_EMOJI_MAX = 32;

/** The list after using `emoji`: it moves to the front in its toneless form, the list stays short. */
export function withRecentEmoji(recent: readonly string[], emoji: string, max = RECENT_EMOJI_MAX): readonly string[] {
  const base = baseEmoji(emoji);
  if (!base) return recent;
  if (recent[0] === base) return recent;
  return [base, ...recent.filter((item) => item !== base)].slice(0, max);
}

/** A stored list made safe: strings only, toneless, no repeats, at most `max`. */
export function repairRecentEmoji(value: unknown, max = RECENT_EMOJI_MAX): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const item of value) {
    if (typeof item !== 'string' || item.length === 0 || item.length > 64) continue;
    const base = baseEmoji(item);
    if (base && !out.includes(base)) out.push(base);
    if (out.length === max) break;
  }
  return out;
}

// ---------------------------------------------------------------- grid

/** A row of the picker's grid: a section heading, or up to `columns` items from `start`. */
export type GridRow =
  { kind: 'heading'; section: number } | { kind: 'items'; section: number; start: number; count: number };

/** Lays sections of `sizes` items out in rows of `columns`; item indices run across all sections. */
export function layoutGrid(sizes: readonly number[], columns: number, headings = true): GridRow[] {
  const rows: GridRow[] = [];
  const width = Math.max(1, Math.floor(columns));
  let start = 0;
  sizes.forEach((size, section) => {
    if (size === 0) return;
    if (headings) rows.push({ kind: 'heading', section });
    for (let offset = 0; offset < size; offset += width)
      rows.push({ kind: 'items', section, start: start + offset, count: Math.min(width, size - offset) });
    start += size;
  });
  return rows;
}

/** The row index holding item `index`, or -1. */
export function rowOfItem(rows: readonly GridRow[], index: number): number {
  return rows.findIndex((row) => row.kind === 'items' && index >= row.start && index < row.start + row.count);
}

/**
 * Where a key moves the focus from item `index`: Left and Right step through all items, Up and
 * Down go to the same column of the row above or below (its last item when that row is shorter),
 * Home and End to the first and last item. Null for other keys; the same index at an edge.
 */
export function moveInGrid(rows: readonly GridRow[], index: number, key: string): number | null {
  const itemRows = rows.filter(
    (row): row is Extract<GridRow, { kind: 'items' }> => row.kind === 'items' && row.count > 0,
  );
  if (itemRows.length === 0) return null;
  const last = itemRows[itemRows.length - 1];
  const total = last.start + last.count;
  const at = itemRows.findIndex((row) => index >= row.start && index < row.start + row.count);
  if (at === -1) return key.startsWith('Arrow') || key === 'Home' || key === 'End' ? 0 : null;
  const column = index - itemRows[at].start;
  switch (key) {
    case 'ArrowLeft':
      return Math.max(0, index - 1);
    case 'ArrowRight':
      return Math.min(total - 1, index + 1);
    case 'ArrowUp': {
      const row = itemRows[at - 1];
      return row ? row.start + Math.min(column, row.count - 1) : index;
    }
    case 'ArrowDown': {
      const row = itemRows[at + 1];
      return row ? row.start + Math.min(column, row.count - 1) : index;
    }
    case 'Home':
      return 0;
    case 'End':
      return total - 1;
    default:
      return null;
  }
}
