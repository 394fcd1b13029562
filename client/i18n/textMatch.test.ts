import { describe, expect, it } from 'vitest';
import { foldForSearch, matchesQuery, matchRanges } from './textMatch';

const marked = (text: string, query: string) => {
  let out = '';
  let at = 0;
  for (const { start, end } of matchRanges(text, query)) {
    out += `${text.slice(at, start)}[${text.slice(start, end)}]`;
    at = end;
  }
  return out + text.slice(at);
};

describe('search matching', () => {
  it.each([
    // typed, text, whether it is found
    ['kulub', 'Kitap Kulübü', true],
    ['calisma', 'Çalışma Odası', true],
    ['donecegim', 'Yarın döneceğim', true],
    ['DÖNECEĞİM', 'yarin donecegim', true],
    ['istanbul', 'İSTANBUL', true],
    ['ISTANBUL', 'istanbul', true],
    ['ilik', 'Ilık', true],
    ['ılık', 'ILIK', true],
    ['information', 'INFORMATİON', true],
    ['cafe', 'Café', true],
    ['kulub kitap', 'Kitap Kulübü', true],
    ['kulub film', 'Kitap Kulübü', false],
    ['KULÜBÜ', 'kitap kulubu', true],
    ['klub', 'Kitap Kulübü', false],
    ['', 'anything', true],
  ])('"%s" in "%s": %s', (typed, text, found) => {
    expect(matchesQuery(text, typed)).toBe(found);
  });

  it('folds to one form whatever the case, accents or kind of i', () => {
    expect(foldForSearch('İIıi Çç Ğğ Öö Şş Üü')).toBe('iiii cc gg oo ss uu');
    expect(foldForSearch(null)).toBe('');
  });

  it.each([
    ['Kitap Kulübü toplantısı', 'kulub', 'Kitap [Kulüb]ü toplantısı'],
    ['Yarın döneceğim, söz', 'DONECEGIM', 'Yarın [döneceğim], söz'],
    ['İstanbul ve Izmir', 'istanbul izmir', '[İstanbul] ve [Izmir]'],
    ['aaaa', 'aa', '[aaaa]'],
    ['abcabc', 'abc bca', '[abcabc]'],
    // A letter written with a combining accent is marked whole.
    ['Cafe\u0301 au lait', 'cafe', '[Cafe\u0301] au lait'],
    ['party 🎉 time', 'time', 'party 🎉 [time]'],
    ['<b>bold</b>', 'b', '<[b]>[b]old</[b]>'],
    ['no match here', 'xyz', 'no match here'],
  ])('marks the matched words of "%s" for "%s"', (text, query, expected) => {
    expect(marked(text, query)).toBe(expected);
  });
});
