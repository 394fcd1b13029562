import { describe, expect, it } from 'vitest';
import { mergeNewestPage } from './messageLists';

/** Messages named by letter, one minute apart in alphabetical order; `edited` marks a changed copy. */
const at = (id: string, edited = false) => ({
  id,
  createdAt: new Date(Date.UTC(2026, 0, 1, 12, id.charCodeAt(0) - 97)).toISOString(),
  edited,
});
const list = (ids: string) => [...ids].map((id) => at(id));

describe('bringing a loaded list up to date with the newest page', () => {
  it.each([
    // stored, page, page has more, expected ids, paging restarts
    ['missed messages join in order, before a live arrival that came first', 'abcf', 'bcde', true, 'abcdef', false],
    ['a message deleted meanwhile inside the page goes', 'abcd', 'bd', true, 'abd', false],
    ['a page holding the whole history still keeps live arrivals after it', 'abc', 'ab', false, 'abc', false],
    ['more missed than one page holds: the page alone, paging from it', 'ab', 'xyz', true, 'xyz', true],
    ['nothing loaded: the page', '', 'ab', false, 'ab', true],
    ['an empty page changes nothing', 'ab', '', false, 'ab', false],
  ])('%s', (_label, stored, page, hasMore, expected, restart) => {
    const result = mergeNewestPage(list(stored), list(page), hasMore);
    expect(result.messages.map((message) => message.id).join('')).toBe(expected);
    expect(result.restart).toBe(restart);
  });

  it('keeps the stored objects where nothing changed, takes edits, and hands back the same list when nothing did', () => {
    const stored = list('abc');
    expect(mergeNewestPage(stored, list('bc'), true).messages).toBe(stored);
    const merged = mergeNewestPage(stored, [at('b'), at('c', true)], true).messages;
    expect(merged[1]).toBe(stored[1]);
    expect(merged[2]).toEqual(at('c', true));
  });
});
