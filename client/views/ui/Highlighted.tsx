// A text with the words of a search query marked, matched as search matches them (case, accents
// and the Turkish dotted and dotless i aside).
import { Fragment, useMemo } from 'react';
import { matchRanges } from '../../i18n';

export function Highlighted({ text, query }: { text: string; query: string }) {
  const parts = useMemo(() => {
    const out: { text: string; marked: boolean }[] = [];
    let at = 0;
    for (const range of matchRanges(text, query)) {
      if (range.start > at) out.push({ text: text.slice(at, range.start), marked: false });
      out.push({ text: text.slice(range.start, range.end), marked: true });
      at = range.end;
    }
    if (at < text.length) out.push({ text: text.slice(at), marked: false });
    return out;
  }, [text, query]);
  return (
    <>
      {parts.map((part, index) =>
        part.marked ? (
          <mark key={index} className="search-match">
            {part.text}
          </mark>
        ) : (
          <Fragment key={index}>{part.text}</Fragment>
        ),
      )}
    </>
  );
}
