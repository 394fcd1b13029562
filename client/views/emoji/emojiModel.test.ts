import { describe, expect, it } from 'vitest';
import { translateIn } from '../../i18n';
import { loadAllDictionaries } from '../../i18n/translate';
import { realEmojiCatalog, realEmojiData } from '../../test/emojiCatalog';
import { placePicker } from './EmojiPicker';
import {
  buildCatalog,
  displayEmoji,
  EMOJI_CATEGORIES,
  foldCategoryWords,
  layoutGrid,
  moveInGrid,
  repairRecentEmoji,
  searchEmoji,
  tidyEmoji,
  withRecentEmoji,
  withSkinTone,
  type EmojiCategoryId,
} from './emojiModel';

// The data set the picker loads, as it ships.
const catalog = realEmojiCatalog();

await loadAllDictionaries();
const categoryWords = foldCategoryWords(
  new Map<EmojiCategoryId, string[]>(
    EMOJI_CATEGORIES.map(({ id }) => [
      id,
      [translateIn('en', `chat.emojiPicker.category.${id}`), translateIn('tr', `chat.emojiPicker.category.${id}`)],
    ]),
  ),
);

describe('emoji search', () => {
  it.each([
    ['thumbs', ['👍', '👎']],
    ['THUMBS up', ['👍']],
    ['  grinning   face ', ['😀']],
    ['dog', ['🐕', '🐶']],
    ['+1', ['👍']],
  ])('"%s" ranks %j first', (query, first) => {
    expect(
      searchEmoji(catalog.entries, query, categoryWords)
        .slice(0, first.length)
        .map((entry) => entry.emoji),
    ).toEqual(first);
  });

  it.each([
    ['hayvan', 'animals'],
    ['yiyecek', 'food'],
    ['İNSAN', 'people'],
    ['bayrak', 'flags'],
  ])('the Turkish category word "%s" finds the %s category', (query, category) => {
    const found = searchEmoji(catalog.entries, query, categoryWords);
    expect(found.length).toBeGreaterThan(20);
    expect(found.every((entry) => entry.category === category)).toBe(true);
  });

  it('a name match ranks above a category match, and nonsense or nothing finds nothing', () => {
    // "smil" starts names and the category "Smileys & emotion": the names come first.
    expect(searchEmoji(catalog.entries, 'smil', categoryWords)[0].name).toMatch(/^smil/);
    expect(searchEmoji(catalog.entries, 'zqxjv', categoryWords)).toEqual([]);
    expect(searchEmoji(catalog.entries, '   ', categoryWords)).toEqual([]);
  });
});

describe('the catalogue from the data set', () => {
  it('sends the forms people type, with the five skin tones of an emoji that takes them', () => {
    const thumbs = catalog.byEmoji.get('👍')!;
    expect(thumbs.name).toBe('thumbs up');
    expect(catalog.byEmoji.get('👍🏽')).toBe(thumbs);
    expect([0, 1, 3, 5].map((tone) => withSkinTone(thumbs, tone as 0 | 1 | 3 | 5))).toEqual(['👍', '👍🏻', '👍🏽', '👍🏿']);
    const grinning = catalog.byEmoji.get('😀')!;
    expect(grinning.skins).toBeNull();
    expect(withSkinTone(grinning, 4)).toBe('😀');
    // The component swatches are no category of their own.
    expect(catalog.byEmoji.has('🏽')).toBe(false);
  });

  it.each([
    ['👍\uFE0F', '👍'],
    ['❤\uFE0F', '❤\uFE0F'],
    ['#\uFE0F\u20E3', '#\uFE0F\u20E3'],
    ['🏳\uFE0F\u200D🌈', '🏳\uFE0F\u200D🌈'],
  ])('tidies %s to %s', (text, tidy) => {
    expect(tidyEmoji(text)).toBe(tidy);
  });

  it('leaves out emoji newer than the platform draws', () => {
    const older = buildCatalog(realEmojiData(), 15);
    expect(catalog.byEmoji.has('🫩')).toBe(true);
    expect(older.byEmoji.has('🫩')).toBe(false);
    expect(older.byEmoji.has('🫨')).toBe(true);
  });

  it('shows a recent emoji in the chosen tone, and an unknown one as it is', () => {
    expect(displayEmoji(catalog, '👍', 5)).toBe('👍🏿');
    expect(displayEmoji(catalog, '👍🏻', 0)).toBe('👍');
    expect(displayEmoji(catalog, '🦄', 3)).toBe('🦄');
    expect(displayEmoji(null, '👍', 3)).toBe('👍');
  });
});

describe('recently used', () => {
  const full = Array.from({ length: 32 }, (_, index) => String.fromCodePoint(0x1f400 + index));
  it.each([
    ['a first pick, without its tone', [], '👍🏽', ['👍']],
    ['a pick moves to the front', ['🎉', '👍'], '👍🏾', ['👍', '🎉']],
    ['a full list drops its oldest', full, '🎉', ['🎉', ...full.slice(0, 31)]],
  ])('%s', (_, recent, emoji, expected) => {
    expect(withRecentEmoji(recent, emoji)).toEqual(expected);
  });

  it('keeps the same list when the pick is already first', () => {
    const recent = ['👍', '🎉'];
    expect(withRecentEmoji(recent, '👍🏻')).toBe(recent);
  });

  it.each([
    ['not a list', { '👍': 1 }, []],
    ['junk among emoji', ['👍🏽', 3, null, '', 'x'.repeat(100), '👍', '🎉'], ['👍', '🎉']],
  ])('a stored list that is %s is repaired', (_, stored, expected) => {
    expect(repairRecentEmoji(stored)).toEqual(expected);
  });
});

describe('the grid', () => {
  // Two sections of 3 and 5 emoji, 4 to a row: [0 1 2] / [3 4 5 6] [7]
  const rows = layoutGrid([3, 5], 4);
  it.each([
    [2, 'ArrowDown', 5],
    [6, 'ArrowDown', 7],
    [7, 'ArrowDown', 7],
    [7, 'ArrowUp', 3],
    [5, 'ArrowUp', 2],
    [0, 'ArrowUp', 0],
    [2, 'ArrowRight', 3],
    [7, 'ArrowRight', 7],
    [3, 'ArrowLeft', 2],
    [0, 'ArrowLeft', 0],
    [5, 'Home', 0],
    [1, 'End', 7],
    [1, 'a', null],
  ])('from %i, %s goes to %s', (from, key, to) => {
    expect(moveInGrid(rows, from, key)).toBe(to);
  });

  it('lays sections out under their headings and skips empty ones', () => {
    expect(layoutGrid([2, 0, 3], 2)).toEqual([
      { kind: 'heading', section: 0 },
      { kind: 'items', section: 0, start: 0, count: 2 },
      { kind: 'heading', section: 2 },
      { kind: 'items', section: 2, start: 2, count: 2 },
      { kind: 'items', section: 2, start: 4, count: 1 },
    ]);
  });
});

describe('placing the picker', () => {
  const window = { width: 900, height: 600 };
  it.each([
    [
      'above an opener low in the window, its right edges lined up',
      { top: 560, bottom: 590, left: 700, right: 740 },
      'end',
      { top: 114, left: 372 },
    ],
    [
      'below an opener high in the window',
      { top: 40, bottom: 70, left: 100, right: 140 },
      'start',
      { top: 76, left: 100 },
    ],
    [
      'inside the window when the opener is near its left edge',
      { top: 560, bottom: 590, left: 0, right: 30 },
      'end',
      { top: 114, left: 8 },
    ],
    [
      'inside the window when the opener is near its right edge',
      { top: 300, bottom: 330, left: 880, right: 900 },
      'start',
      { top: 8, left: 524 },
    ],
  ] as const)('%s', (_, anchor, align, expected) => {
    const place = placePicker(anchor, window, align);
    expect({ top: place.top, left: place.left }).toEqual(expected);
    expect(place.top + place.height).toBeLessThanOrEqual(window.height - 8);
    expect(place.left + place.width).toBeLessThanOrEqual(window.width - 8);
  });

  it('shrinks to a window smaller than itself', () => {
    expect(placePicker({ top: 100, bottom: 120, left: 10, right: 40 }, { width: 320, height: 300 }, 'start')).toEqual({
      top: 8,
      left: 8,
      width: 304,
      height: 284,
    });
  });
});
