// Loading the emoji data set on first use: a chunk of its own (so neither the sign-in screen nor
// the first signed-in screen carries it), loaded once; a failed load can be retried. Emoji newer
// than the platform's emoji font draws are left out.
import { useAuthStore } from '../../stores/authStore';
import { useEmojiStore } from '../../stores/emojiStore';
import { buildCatalog, type EmojiCatalog } from './emojiModel';

/** One emoji of each version, newest first, to find the newest one the platform draws. */
const VERSION_SAMPLES: readonly [number, string][] = [
  [17, '\u{1FAEA}'],
  [16, '\u{1FAE9}'],
  [15.1, '\u{1F642}\u200D\u2194\uFE0F'],
  [15, '\u{1FAE8}'],
  [14, '\u{1FAE0}'],
  [13.1, '\u{1F62E}\u200D\u{1F4A8}'],
  [13, '\u{1F972}'],
];
const OLDEST_CHECKED = 12;
/** The fonts the picker draws emoji with (emojiPicker.css). */
const EMOJI_FONTS = "'Apple Color Emoji', 'Segoe UI Emoji', 'Noto Color Emoji', sans-serif";

/**
 * The newest emoji version the platform's fonts draw as one coloured picture: a missing emoji is
 * drawn as a grey box (no colour) and a missing sequence as several pictures (too wide).
 */
export function supportedEmojiVersion(): number {
  let context: CanvasRenderingContext2D | null = null;
  try {
    context =
      typeof document === 'undefined'
        ? null
        : document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  } catch {
    context = null;
  }
  if (!context) return Number.POSITIVE_INFINITY;
  const size = 32;
  context.canvas.width = size * 3;
  context.canvas.height = size * 2;
  context.font = `${size}px ${EMOJI_FONTS}`;
  context.textBaseline = 'top';
  context.fillStyle = '#000';
  const reference = context.measureText('\u{1F600}').width;
  const draws = (text: string) => {
    if (context.measureText(text).width > reference * 1.5) return false;
    context.clearRect(0, 0, context.canvas.width, context.canvas.height);
    context.fillText(text, 0, 0);
    const pixels = context.getImageData(0, 0, context.canvas.width, context.canvas.height).data;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i + 3] > 0 && (pixels[i] !== pixels[i + 1] || pixels[i + 1] !== pixels[i + 2])) return true;
    }
    return false;
  };
  try {
    return VERSION_SAMPLES.find(([, sample]) => draws(sample))?.[0] ?? OLDEST_CHECKED;
  } catch {
    return Number.POSITIVE_INFINITY;
  }
}

let pending: Promise<EmojiCatalog> | null = null;

/** Loads the catalogue into the emoji store once; after a failure the next call tries again. */
export function loadEmojiCatalog(): Promise<EmojiCatalog> {
  const store = useEmojiStore.getState();
  if (store.catalog) return Promise.resolve(store.catalog);
  if (!pending) {
    store.setCatalogStatus('loading');
    pending = import('./emojiDataSet').then(({ default: raw }) => {
      const catalog = buildCatalog(raw, supportedEmojiVersion());
      useEmojiStore.getState().setCatalog(catalog);
      return catalog;
    });
    pending.catch((failure: unknown) => {
      console.warn('[app] the emoji data could not be loaded', failure);
      pending = null;
      useEmojiStore.getState().setCatalogStatus('error');
    });
  }
  return pending;
}

/** Opening a picker: the catalogue starts loading and the signed-in user's recent list is read. */
export function prepareEmojiPicker(): void {
  const userId = useAuthStore.getState().user?.id;
  if (userId) useEmojiStore.getState().loadRecent(userId);
  void loadEmojiCatalog().catch(() => undefined);
}

/** Remembers a pick as recently used by the signed-in user. */
export function recordEmojiUse(emoji: string): void {
  const userId = useAuthStore.getState().user?.id;
  if (userId) useEmojiStore.getState().recordEmoji(userId, emoji);
}
