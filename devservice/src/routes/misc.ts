// Link previews (canned, never fetched from outside), the GIF provider configuration and a small
// local GIF provider.
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';
import { notFound } from '../errors.js';
import { obj, str } from '../schema.js';

/** Canned previews for a few local test addresses; devservice never requests an outside page. */
export function cannedPreviews(
  ctx: Context,
): Record<string, { title: string; description: string; siteName: string; imageUrl: string | null }> {
  return {
    [`${ctx.baseUrl}/fixtures/article`]: {
      title: 'Corvane release notes',
      description: 'What changed in the latest build.',
      siteName: 'Corvane',
      imageUrl: null,
    },
    [`${ctx.baseUrl}/fixtures/video`]: {
      title: 'Weekend raid highlights',
      description: 'Best moments from the Game Night raid.',
      siteName: 'Corvane Video',
      imageUrl: null,
    },
    'https://example.com/': {
      title: 'Example Domain',
      description: 'This domain is for use in illustrative examples.',
      siteName: 'example.com',
      imageUrl: null,
    },
    'https://corvane.test/blog/hello': {
      title: 'Merhaba Corvane',
      description: 'Yeni masaüstü istemcisi yayında.',
      siteName: 'Corvane Blog',
      imageUrl: null,
    },
  };
}

const GIF_API_KEY = 'devservice';
const GIF_CUSTOMER = 'devservice-local';
const GIF_TITLES = [
  'Happy dance',
  'Thumbs up',
  'Wave',
  'Applause',
  'Mind blown',
  'Cat typing',
  'High five',
  'Facepalm',
  'Party',
  'Coffee time',
  'Good night',
  'Let us go',
];
// A 2x2 GIF, the image behind every fake result.
const GIF_BYTES = Buffer.from('R0lGODlhAgACAIAAAP8AAAAAACH5BAAAAAAALAAAAAACAAIAAAICRAEAOw==', 'base64');

/** One result in the provider's answer shape, with small, medium and large variants. */
function gifItem(baseUrl: string, id: number, title: string) {
  const variant = (size: string, format: string) => ({
    url: `${baseUrl}/gif-provider/media/${id}-${size}.${format}`,
    width: 120,
    height: 90,
  });
  return {
    id,
    slug: `gif-${id}`,
    title,
    type: 'gif',
    file: {
      sm: { webp: variant('sm', 'webp'), gif: variant('sm', 'gif') },
      md: { webp: variant('md', 'webp'), gif: variant('md', 'gif') },
      hd: { gif: variant('hd', 'gif') },
    },
  };
}

export function registerMisc(app: FastifyInstance, ctx: Context) {
  app.post(
    '/api/link-previews/resolve',
    { config: { invalidCode: 'messages.request_invalid' }, schema: { body: obj({ url: str(1, 2048) }, ['url']) } },
    async (req) => {
      const raw = (req.body as { url: string }).url.trim();
      let url: URL;
      try {
        url = new URL(raw);
      } catch {
        throw notFound('link_previews.unavailable', 'No preview is available for this address.');
      }
      const canned = cannedPreviews(ctx)[url.href];
      if (!canned || !/^https?:$/.test(url.protocol))
        throw notFound('link_previews.unavailable', 'No preview is available for this address.');
      return { url: url.href, ...canned };
    },
  );

  // A small stand-in for the outside GIF provider, served by this process so the picker works in
  // local runs: the configuration points at the provider routes below.
  app.get('/api/gifs/config', async () => ({
    baseUrl: `${ctx.baseUrl}/gif-provider/`,
    apiKey: GIF_API_KEY,
    customerId: GIF_CUSTOMER,
  }));

  app.get('/gif-provider/:key/gifs/:kind', { config: { public: true } }, async (req, reply) => {
    const { key, kind } = req.params as { key: string; kind: string };
    const query = req.query as Record<string, string | undefined>;
    if (key !== GIF_API_KEY || (kind !== 'search' && kind !== 'trending') || query.customer_id !== GIF_CUSTOMER) {
      return reply.code(404).send({ result: false });
    }
    const page = Math.max(1, Math.min(50, Number.parseInt(query.page ?? '1', 10) || 1));
    const perPage = Math.max(1, Math.min(50, Number.parseInt(query.per_page ?? '24', 10) || 24));
    const q = (query.q ?? '').trim().slice(0, 100);
    const titles = kind === 'trending' ? GIF_TITLES : GIF_TITLES.map((title) => `${q} ${title.toLowerCase()}`.trim());
    const first = (page - 1) * perPage;
    const data = titles
      .slice(first, first + perPage)
      .map((title, index) => gifItem(ctx.baseUrl, first + index + (kind === 'search' ? 500 : 1), title));
    return {
      result: true,
      data: { data, current_page: page, per_page: perPage, has_next: first + perPage < titles.length },
    };
  });

  app.get('/gif-provider/media/:file', { config: { public: true } }, async (req, reply) => {
    const file = (req.params as { file: string }).file;
    if (!/^\d{1,6}-(sm|md|hd)\.(gif|webp)$/.test(file)) throw notFound('common.not_found', 'Not found.');
    return reply.type('image/gif').header('cache-control', 'public, max-age=86400').send(GIF_BYTES);
  });

  // Pages behind the canned preview addresses, so a link in a message opens something locally.
  app.get('/fixtures/:name', { config: { public: true } }, async (req, reply) => {
    const name = (req.params as { name: string }).name;
    const canned = cannedPreviews(ctx)[`${ctx.baseUrl}/fixtures/${name}`];
    if (!canned) throw notFound('common.not_found', 'Not found.');
    const esc = (s: string) => s.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
    return reply
      .type('text/html; charset=utf-8')
      .send(
        `<!doctype html><title>${esc(canned.title)}</title><h1>${esc(canned.title)}</h1><p>${esc(canned.description)}</p>`,
      );
  });
}
