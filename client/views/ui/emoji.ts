// Text by whole user-perceived characters (graphemes): telling emoji from other text, so that
// flags, keycaps, skin tones and joined sequences (👩‍💻) count as one emoji, and cutting text to a
// length without splitting a character.

const PICTOGRAPH = /\p{Extended_Pictographic}/u;
const FLAG = /^\p{Regional_Indicator}{2}$/u;
const KEYCAP = /^[0-9#*]\uFE0F?\u20E3$/u;

const segmenter =
  typeof Intl !== 'undefined' && 'Segmenter' in Intl
    ? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
    : null;

/** The text's user-perceived characters (code points where the engine cannot segment). */
export function graphemes(text: string): string[] {
  if (!segmenter) return Array.from(text);
  return Array.from(segmenter.segment(text), (part) => part.segment);
}

/**
 * The text cut to at most `maxUnits` UTF-16 code units (the measure services count lengths in),
 * never inside a character: an emoji that would not fit whole is left out whole.
 */
export function cutWhole(text: string, maxUnits: number): string {
  if (text.length <= maxUnits) return text;
  let out = '';
  for (const part of graphemes(text)) {
    if (out.length + part.length > maxUnits) break;
    out += part;
  }
  return out;
}

export function isEmojiGrapheme(grapheme: string): boolean {
  return PICTOGRAPH.test(grapheme) || FLAG.test(grapheme) || KEYCAP.test(grapheme);
}

/**
 * The last emoji in the text, or empty text when there is none or it is longer than
 * `maxCodePoints`: an emoji field keeps the emoji typed or pasted last and nothing else.
 */
export function lastEmoji(text: string, maxCodePoints = Number.POSITIVE_INFINITY): string {
  const found = graphemes(text).filter(isEmojiGrapheme).pop() ?? '';
  return Array.from(found).length <= maxCodePoints ? found : '';
}

/** True when the text holds between 1 and `max` emoji and, apart from spaces, nothing else. */
export function isEmojiOnly(text: string, max: number): boolean {
  const parts = graphemes(text.trim()).filter((part) => part.trim() !== '');
  return parts.length > 0 && parts.length <= max && parts.every(isEmojiGrapheme);
}
