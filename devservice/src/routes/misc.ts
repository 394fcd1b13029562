// Link previews (canned, never fetched from outside) and the GIF provider configuration.
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';
import { notFound } from '../errors.js';
import { obj, str } from '../schema.js';

/** Canned previews for a few local test addresses; devservice never requests an outside page. */
export function cannedPreviews(ctx: Context): Record<string, { title: string; description: string; siteName: string; imageUrl: string | null }> {
  return {
    [`${ctx.baseUrl}/fixtures/article`]: { title: 'Corvane release notes', description: 'What changed in the latest build.', siteName: 'Corvane', imageUrl: null },
    [`${ctx.baseUrl}/fixtures/video`]: { title: 'Weekend raid highlights', description: 'Best moments from the Game Night raid.', siteName: 'Corvane Video', imageUrl: null },
    'https://example.com/': { title: 'Example Domain', description: 'This domain is for use in illustrative examples.', siteName: 'example.com', imageUrl: null },
    'https://corvane.test/blog/hello': { title: 'Merhaba Corvane', description: 'Yeni masaüstü istemcisi yayında.', siteName: 'Corvane Blog', imageUrl: null },
  };
}

export function registerMisc(app: FastifyInstance, ctx: Context) {
  app.post('/api/link-previews/resolve', { config: { invalidCode: 'messages.request_invalid' }, schema: { body: obj({ url: str(1, 2048) }, ['url']) } }, async (req) => {
    const raw = (req.body as { url: string }).url.trim();
    let url: URL;
    try {
      url = new URL(raw);
    } catch {
      throw notFound('link_previews.unavailable', 'No preview is available for this address.');
    }
    const canned = cannedPreviews(ctx)[url.href];
    if (!canned || !/^https?:$/.test(url.protocol)) throw notFound('link_previews.unavailable', 'No preview is available for this address.');
    return { url: url.href, ...canned };
  });

  // No GIF provider is configured for local runs: 204 tells the client the picker is unavailable.
  app.get('/api/gifs/config', async (_req, reply) => reply.code(204).send());

  // Pages behind the canned preview addresses, so a link in a message opens something locally.
  app.get('/fixtures/:name', { config: { public: true } }, async (req, reply) => {
    const name = (req.params as { name: string }).name;
    const canned = cannedPreviews(ctx)[`${ctx.baseUrl}/fixtures/${name}`];
    if (!canned) throw notFound('common.not_found', 'Not found.');
    const esc = (s: string) => s.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
    return reply.type('text/html; charset=utf-8').send(`<!doctype html><title>${esc(canned.title)}</title><h1>${esc(canned.title)}</h1><p>${esc(canned.description)}</p>`);
  });
}
