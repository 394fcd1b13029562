// Searching the GIF provider with the configuration the service hands out.
import type { GifProviderConfig } from '../../api/types';
import type { Language } from '../../i18n';

export const GIF_PAGE_SIZE = 24;
export const GIF_SEARCH_DELAY_MS = 300;

export interface GifResult {
  id: string;
  title: string;
  previewUrl: string;
  fullUrl: string;
  width: number;
  height: number;
  type: string;
}

export interface GifPage {
  items: GifResult[];
  page: number;
  hasNext: boolean;
}

export type GifFailure = 'rateLimited' | 'loadFailed';

export class GifRequestError extends Error {
  constructor(readonly reason: GifFailure) {
    super(reason);
  }
}

/** The provider address of a search (non-empty query) or of the trending list. */
export function gifRequestUrl(config: GifProviderConfig, query: string, page: number, language: Language): string {
  const base = config.baseUrl.replace(/\/+$/, '');
  const kind = query === '' ? 'trending' : 'search';
  const params = new URLSearchParams();
  if (query !== '') params.set('q', query);
  params.set('page', String(page));
  params.set('per_page', String(GIF_PAGE_SIZE));
  params.set('locale', language === 'tr' ? 'tr_TR' : 'en_US');
  params.set('customer_id', config.customerId);
  return `${base}/${encodeURIComponent(config.apiKey)}/gifs/${kind}?${params.toString()}`;
}

interface Variant {
  url?: unknown;
  width?: unknown;
  height?: unknown;
}

function variant(file: unknown, size: string, format: string): Variant | null {
  if (!file || typeof file !== 'object') return null;
  const bySize = (file as Record<string, unknown>)[size];
  if (!bySize || typeof bySize !== 'object') return null;
  const entry = (bySize as Record<string, unknown>)[format];
  if (!entry || typeof entry !== 'object') return null;
  const url = (entry as Variant).url;
  return typeof url === 'string' && /^https?:\/\//i.test(url) ? (entry as Variant) : null;
}

function first(file: unknown, choices: readonly [string, string][]): Variant | null {
  for (const [size, format] of choices) {
    const found = variant(file, size, format);
    if (found) return found;
  }
  return null;
}

const GRID: readonly [string, string][] = [
  ['sm', 'webp'],
  ['sm', 'gif'],
  ['xs', 'webp'],
  ['xs', 'gif'],
  ['md', 'webp'],
  ['md', 'gif'],
];
const SENT: readonly [string, string][] = [
  ['md', 'gif'],
  ['hd', 'gif'],
  ['sm', 'gif'],
];

/** The items of a provider answer that have both a grid image and a sendable address. */
export function parseGifPage(answer: unknown): GifPage {
  const root = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  // The items sit in `data`, itself either the list or a page object holding it.
  const container =
    root.data && typeof root.data === 'object' && !Array.isArray(root.data)
      ? (root.data as Record<string, unknown>)
      : root;
  const list = Array.isArray(root.data) ? root.data : Array.isArray(container.data) ? container.data : [];
  const items: GifResult[] = [];
  for (const raw of list as unknown[]) {
    if (!raw || typeof raw !== 'object') continue;
    const item = raw as Record<string, unknown>;
    const grid = first(item.file, GRID);
    const sent = first(item.file, SENT);
    if (!grid || !sent) continue;
    items.push({
      id: String(item.id ?? item.slug ?? sent.url),
      title: typeof item.title === 'string' ? item.title : '',
      previewUrl: grid.url as string,
      fullUrl: sent.url as string,
      width: Number(grid.width) || 0,
      height: Number(grid.height) || 0,
      type: typeof item.type === 'string' ? item.type : 'gif',
    });
  }
  const page = Number(container.current_page ?? root.current_page) || 1;
  const hasNext = Boolean(container.has_next ?? root.has_next);
  return { items, page, hasNext };
}

/** One page from the provider; rejects with a `GifRequestError` (or an AbortError when aborted). */
export async function fetchGifPage(
  config: GifProviderConfig,
  query: string,
  page: number,
  language: Language,
  signal?: AbortSignal,
): Promise<GifPage> {
  let answer: Response;
  try {
    answer = await fetch(gifRequestUrl(config, query, page, language), { signal, credentials: 'omit' });
  } catch (error) {
    if (signal?.aborted) throw error;
    throw new GifRequestError('loadFailed');
  }
  if (answer.status === 429) throw new GifRequestError('rateLimited');
  if (!answer.ok) throw new GifRequestError('loadFailed');
  try {
    return parseGifPage(await answer.json());
  } catch {
    throw new GifRequestError('loadFailed');
  }
}
