// Telling emoji from other text by whole user-perceived characters (graphemes), so that flags,
// keycaps, skin tones and joined sequences (👩‍💻) count as one emoji.

const PICTOGRAPH = /\p{Extended_Pictographic}/u;
const FLAG = /^\p{Regional_Indicator}{2}$/u;
const KEYCAP = /^[0-9#*]\uFE0F?\u20E3$/u;

const segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

/** The text's user-perceived characters (code points where the engine cannot segment). */
export function graphemes(text: string): string[] {
  if (!segmenter) return Array.from(text);
  return Array.from(segmenter.segment(text), (part) => part.segment);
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
