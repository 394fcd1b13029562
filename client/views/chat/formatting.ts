// Message formatting: a small, safe subset of Markdown read from plain message text.
//
// Blocks: fenced code (``` on its own line, with an optional language word, up to a line that
// ends with ```) and quotes (consecutive lines starting with "> "). Everything else is running
// text whose line breaks and spaces are kept as typed.
// Inline: `code` (any run of backticks up to a run of the same length), **bold**, *italic* and
// _italic_, ***both***, ~~strike~~ and ||spoiler||; a backslash before one of * _ ~ | ` > makes
// it literal. Mentions, web addresses and @everyone/@here keep their own rules (content.ts) and
// formatting may wrap them. Nothing here produces markup from text: the result is a tree of
// plain values that the view renders as elements, so the text can never become HTML.
//
// Every step is linear in the input: closing fences and backtick runs are found through tables
// built once, and delimiters pair through a stack that only shrinks when it is searched.
import { ADDRESS_AT, BROADCAST_AT, MENTION_AT, type ContentSegment, isWebAddress, trimAddress } from './content';

export type SpanKind = 'strong' | 'em' | 'strongEm' | 'strike' | 'spoiler';

export type InlineNode = ContentSegment | { kind: 'code'; text: string } | { kind: SpanKind; children: InlineNode[] };

export type BlockNode =
  | { kind: 'text'; children: InlineNode[] }
  | { kind: 'quote'; children: InlineNode[] }
  | { kind: 'codeblock'; language: string; text: string };

/** Spans nest at most this deep; delimiters further in stay literal text. */
export const MAX_SPAN_DEPTH = 6;

const FENCE_OPEN = /^```([A-Za-z0-9_+#.-]*)\s*$/;
const QUOTE = /^> /;
const ESCAPABLE = new Set(['*', '_', '~', '|', '`', '>']);
const DELIMITER_CHARS = new Set(['*', '_', '~', '|']);
const ALNUM = /[\p{L}\p{N}]/u;
const SPACE = /\s/u;

// ---- blocks ----

export function parseFormatted(content: string): BlockNode[] {
  const lines = content.split('\n');
  // closesAt[i]: the first line at or after i that ends a fence, or -1.
  const closesAt = new Array<number>(lines.length + 1).fill(-1);
  for (let i = lines.length - 1; i >= 0; i -= 1) closesAt[i] = lines[i].trimEnd().endsWith('```') ? i : closesAt[i + 1];

  const blocks: BlockNode[] = [];
  let textLines: string[] = [];
  const flushText = () => {
    if (textLines.length > 0) blocks.push({ kind: 'text', children: parseInline(textLines.join('\n')) });
    textLines = [];
  };

  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const fence = FENCE_OPEN.exec(line);
    const close = fence ? closesAt[i + 1] : -1;
    if (fence && close !== -1) {
      flushText();
      const body = lines.slice(i + 1, close);
      const last = lines[close].trimEnd().slice(0, -3);
      if (last !== '') body.push(last);
      blocks.push({ kind: 'codeblock', language: fence[1], text: body.join('\n') });
      i = close + 1;
      continue;
    }
    if (QUOTE.test(line)) {
      flushText();
      const quoted: string[] = [];
      while (i < lines.length && QUOTE.test(lines[i])) {
        quoted.push(lines[i].slice(2));
        i += 1;
      }
      blocks.push({ kind: 'quote', children: parseInline(quoted.join('\n')) });
      continue;
    }
    textLines.push(line);
    i += 1;
  }
  flushText();
  return blocks;
}

// ---- inline ----

type Delimiter = { kind: 'delimiter'; text: string; canOpen: boolean; canClose: boolean; closer?: number };
type Item = InlineNode | Delimiter;

function spanKindOf(text: string): SpanKind {
  if (text === '~~') return 'strike';
  if (text === '||') return 'spoiler';
  if (text.length === 3) return 'strongEm';
  return text.length === 2 ? 'strong' : 'em';
}

function pushText(items: Item[], text: string): void {
  if (text === '') return;
  const last = items[items.length - 1];
  if (last && last.kind === 'text') items[items.length - 1] = { kind: 'text', text: last.text + text };
  else items.push({ kind: 'text', text });
}

/** For each backtick run, the index of the next run of the same length, or -1. */
function backtickRuns(text: string): {
  starts: Map<number, number>;
  runs: { start: number; length: number; next: number }[];
} {
  const runs: { start: number; length: number; next: number }[] = [];
  for (let at = 0; at < text.length;) {
    if (text[at] !== '`') {
      at += 1;
      continue;
    }
    let end = at;
    while (end < text.length && text[end] === '`') end += 1;
    runs.push({ start: at, length: end - at, next: -1 });
    at = end;
  }
  const latest = new Map<number, number>();
  for (let k = runs.length - 1; k >= 0; k -= 1) {
    runs[k].next = latest.get(runs[k].length) ?? -1;
    latest.set(runs[k].length, k);
  }
  return { starts: new Map(runs.map((run, k) => [run.start, k])), runs };
}

/** An address starting at `at`, without sentence punctuation or formatting marks after it. */
function addressAt(text: string, at: number): { raw: string; url: string | null } | null {
  ADDRESS_AT.lastIndex = at;
  const match = ADDRESS_AT.exec(text);
  if (!match) return null;
  let url = match[0];
  for (;;) {
    const next = trimAddress(url.replace(/[*_~|]+$/, ''));
    if (next === url) break;
    url = next;
  }
  return { raw: match[0], url: isWebAddress(url) ? url : null };
}

function scan(text: string): Item[] {
  const items: Item[] = [];
  const { starts, runs } = backtickRuns(text);
  let plain = '';
  const flush = () => {
    pushText(items, plain);
    plain = '';
  };

  let at = 0;
  while (at < text.length) {
    const char = text[at];
    const before = at > 0 ? text[at - 1] : ' ';

    if (char === '\\' && at + 1 < text.length && ESCAPABLE.has(text[at + 1])) {
      plain += text[at + 1];
      at += 2;
      continue;
    }

    if (char === '`') {
      const run = runs[starts.get(at)!];
      const close = run.next;
      if (before !== '\\' && close !== -1) {
        flush();
        let code = text.slice(at + run.length, runs[close].start);
        if (code.length >= 2 && code.startsWith(' ') && code.endsWith(' ') && code.trim() !== '')
          code = code.slice(1, -1);
        items.push({ kind: 'code', text: code });
        at = runs[close].start + run.length;
      } else {
        plain += '`'.repeat(run.length);
        at += run.length;
      }
      continue;
    }

    if (DELIMITER_CHARS.has(char)) {
      let end = at;
      while (end < text.length && text[end] === char) end += 1;
      const length = end - at;
      const run = text.slice(at, end);
      const usable = char === '~' || char === '|' ? length === 2 : length <= 3;
      if (!usable) {
        plain += run;
        at = end;
        continue;
      }
      const after = end < text.length ? text[end] : ' ';
      let canOpen = !SPACE.test(after);
      let canClose = !SPACE.test(before);
      if (char === '_') {
        // snake_case_names stay as they are
        canOpen = canOpen && !ALNUM.test(before);
        canClose = canClose && !ALNUM.test(after);
      }
      if (!canOpen && !canClose) {
        plain += run;
      } else {
        flush();
        items.push({ kind: 'delimiter', text: run, canOpen, canClose });
      }
      at = end;
      continue;
    }

    if (char === '<') {
      MENTION_AT.lastIndex = at;
      const mention = MENTION_AT.exec(text);
      if (mention) {
        flush();
        items.push(mention[1] === '&' ? { kind: 'role', roleId: mention[2] } : { kind: 'user', userId: mention[2] });
        at += mention[0].length;
        continue;
      }
    }

    if ((char === 'h' || char === 'H') && !/[A-Za-z0-9]/.test(before)) {
      const address = addressAt(text, at);
      if (address) {
        if (address.url) {
          flush();
          items.push({ kind: 'link', url: address.url });
          at += address.url.length;
        } else {
          // Not an address: the whole run stays text, so it is never scanned again.
          plain += address.raw;
          at += address.raw.length;
        }
        continue;
      }
    }

    if (char === '@' && !/[\w@]/.test(before)) {
      BROADCAST_AT.lastIndex = at;
      const broadcast = BROADCAST_AT.exec(text);
      if (broadcast) {
        flush();
        items.push({ kind: 'broadcast', text: broadcast[0] });
        at += broadcast[0].length;
        continue;
      }
    }

    plain += char;
    at += 1;
  }
  flush();
  return items;
}

/** Pairs openers with closers of the same mark; openers passed over by a closer stay literal. */
function pair(items: Item[]): void {
  const stack: number[] = [];
  const open = new Map<string, number>();
  items.forEach((item, index) => {
    if (item.kind !== 'delimiter') return;
    if (item.canClose && (open.get(item.text) ?? 0) > 0) {
      let k = stack.length - 1;
      while ((items[stack[k]] as Delimiter).text !== item.text) k -= 1;
      for (let drop = stack.length - 1; drop >= k; drop -= 1) {
        const text = (items[stack[drop]] as Delimiter).text;
        open.set(text, open.get(text)! - 1);
      }
      (items[stack[k]] as Delimiter).closer = index;
      stack.length = k;
      return;
    }
    if (item.canOpen) {
      stack.push(index);
      open.set(item.text, (open.get(item.text) ?? 0) + 1);
    }
  });
}

function build(items: Item[], from: number, to: number, depth: number): InlineNode[] {
  const out: Item[] = [];
  for (let index = from; index < to; index += 1) {
    const item = items[index];
    if (item.kind !== 'delimiter') {
      if (item.kind === 'text') pushText(out, item.text);
      else out.push(item);
      continue;
    }
    if (item.closer !== undefined && depth < MAX_SPAN_DEPTH) {
      out.push({ kind: spanKindOf(item.text), children: build(items, index + 1, item.closer, depth + 1) });
      index = item.closer;
    } else {
      pushText(out, item.text);
    }
  }
  return out as InlineNode[];
}

export function parseInline(text: string): InlineNode[] {
  const items = scan(text);
  pair(items);
  return build(items, 0, items.length, 0);
}
