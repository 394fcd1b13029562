import { describe, expect, it } from 'vitest';
import { customStatusLine } from '../../presence/status';
import { isEmojiOnly, lastEmoji } from './emoji';

describe('emoji in text', () => {
  it.each([
    ['🎉', 3, true],
    ['🎉 🎉  🎉', 3, true],
    ['🎉🎉🎉🎉', 3, false],
    ['👩‍💻', 1, true],
    ['👍🏽', 1, true],
    ['🇹🇷', 1, true],
    ['1️⃣', 1, true],
    ['ok 🎉', 3, false],
    ['1', 3, false],
    ['   ', 3, false],
    [':)', 3, false],
  ])('"%s" is only emoji (at most %i): %s', (text, max, expected) => {
    expect(isEmojiOnly(text, max)).toBe(expected);
  });

  it('an emoji field keeps the emoji typed last, whole, and never words', () => {
    expect(lastEmoji('happy')).toBe('');
    expect(lastEmoji('🎧 and 🎉')).toBe('🎉');
    expect(lastEmoji('👨‍👩‍👧')).toBe('👨‍👩‍👧');
    expect(lastEmoji('👨‍👩‍👧‍👦', 4)).toBe('');
  });

  it('a custom status reads emoji first, and others see none of someone offline', () => {
    expect(customStatusLine('online', ' 🎧 ', ' Focusing ')).toBe('🎧 Focusing');
    expect(customStatusLine('dnd', null, 'Busy')).toBe('Busy');
    expect(customStatusLine('idle', '', '')).toBeNull();
    expect(customStatusLine('offline', '🎧', 'Focusing')).toBeNull();
  });
});
