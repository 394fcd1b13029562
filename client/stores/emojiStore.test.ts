import { beforeEach, describe, expect, it, vi } from 'vitest';
import { readRecentEmoji, readSkinTone, RECENT_EMOJI_KEY, SKIN_TONE_KEY, useEmojiStore } from './emojiStore';

beforeEach(() => {
  localStorage.clear();
  useEmojiStore.setState({ recentUserId: null, recent: [], skinTone: 0 });
});

describe('recently used emoji', () => {
  it('are kept per user across reloads, and sign-out forgets only whose list is shown', () => {
    const store = () => useEmojiStore.getState();
    store().recordEmoji('ayse', '🎉');
    store().recordEmoji('ayse', '👍🏽');
    store().recordEmoji('mert', '🚀');
    expect(store().recent).toEqual(['🚀']);
    // A reload reads what was written.
    expect(readRecentEmoji('ayse')).toEqual(['👍', '🎉']);
    store().loadRecent('ayse');
    expect(store().recent).toEqual(['👍', '🎉']);
    store().reset();
    expect(store().recent).toEqual([]);
    expect(readRecentEmoji('ayse')).toEqual(['👍', '🎉']);
  });

  it.each([
    ['damaged text', '{not json'],
    ['a list in place of the record', '["👍"]'],
  ])('a stored record that is %s reads as empty and is replaced on the next pick', (_, stored) => {
    localStorage.setItem(RECENT_EMOJI_KEY, stored);
    expect(readRecentEmoji('ayse')).toEqual([]);
    useEmojiStore.getState().recordEmoji('ayse', '🎉');
    expect(JSON.parse(localStorage.getItem(RECENT_EMOJI_KEY)!)).toEqual({ ayse: ['🎉'] });
  });

  it('a full storage keeps the list for this run', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    try {
      useEmojiStore.getState().recordEmoji('ayse', '🎉');
      expect(useEmojiStore.getState().recent).toEqual(['🎉']);
    } finally {
      setItem.mockRestore();
    }
  });
});

describe('the skin tone', () => {
  it.each([
    [null, 0],
    ['3', 3],
    ['9', 0],
    ['-1', 0],
    ['dark', 0],
  ])('stored as %s reads as %i', (stored, tone) => {
    if (stored !== null) localStorage.setItem(SKIN_TONE_KEY, stored);
    expect(readSkinTone()).toBe(tone);
  });

  it('is kept as a preference of the device, through sign-out', () => {
    useEmojiStore.getState().setSkinTone(4);
    expect(localStorage.getItem(SKIN_TONE_KEY)).toBe('4');
    useEmojiStore.getState().reset();
    expect(useEmojiStore.getState().skinTone).toBe(4);
    // Not a tone: nothing changes.
    useEmojiStore.getState().setSkinTone(7 as never);
    expect(useEmojiStore.getState().skinTone).toBe(4);
  });
});
