// Matching what the user typed against names and messages the way people type: case, accents and
// the Turkish dotted and dotless i do not matter ("kulub" finds "Kulüp", "istanbul" finds
// "İSTANBUL", "ılık" finds "Ilık"), and the matched words can be marked in the original text.

const MARKS = /\p{M}/gu;

function foldPiece(piece: string): string {
  return piece.normalize('NFD').replace(MARKS, '').replace(/ı/g, 'i').toLowerCase();
}

/** The text as search compares it: lower case, accents dropped, ı and i alike. */
export function foldForSearch(text: string | null | undefined): string {
  return foldPiece(text ?? '');
}

/**
 * The folded text with, for each of its characters, the index in `text` of the character it came
 * from (one more entry at the end for the text's length), so a match in the folded text can be
 * marked in the original one.
 */
function foldWithOrigins(text: string): { folded: string; origins: number[] } {
  let folded = '';
  const origins: number[] = [];
  let index = 0;
  for (const character of text) {
    const piece = foldPiece(character);
    for (let i = 0; i < piece.length; i++) origins.push(index);
    folded += piece;
    index += character.length;
  }
  origins.push(text.length);
  return { folded, origins };
}

/** The words of a query, folded, without empty ones and without repeats. */
export function queryWords(query: string): string[] {
  return [
    ...new Set(
      foldForSearch(query)
        .split(/\s+/u)
        .filter((word) => word !== ''),
    ),
  ];
}

/** Whether every word of the query stands somewhere in the text (an empty query matches all). */
export function matchesQuery(text: string | null | undefined, query: string): boolean {
  const haystack = foldForSearch(text);
  return queryWords(query).every((word) => haystack.includes(word));
}

export interface MatchRange {
  start: number;
  end: number;
}

/**
 * Where the query's words stand in `text`, as ranges of the original text in order, overlapping
 * and touching ranges merged. A range never ends inside a character made of several code units.
 */
export function matchRanges(text: string | null | undefined, query: string): MatchRange[] {
  const source = text ?? '';
  const words = queryWords(query);
  if (source === '' || words.length === 0) return [];
  const { folded, origins } = foldWithOrigins(source);
  const found: MatchRange[] = [];
  for (const word of words) {
    for (let at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + word.length)) {
      // The range ends after the source character of the last matched folded character, even
      // when that character folded into several.
      const last = origins[at + word.length - 1];
      let next = at + word.length;
      while (origins[next] <= last) next++;
      found.push({ start: origins[at], end: origins[next] });
    }
  }
  found.sort((a, b) => a.start - b.start || b.end - a.end);
  const merged: MatchRange[] = [];
  for (const range of found) {
    const last = merged[merged.length - 1];
    if (last && range.start <= last.end) last.end = Math.max(last.end, range.end);
    else merged.push({ ...range });
  }
  return merged;
}
