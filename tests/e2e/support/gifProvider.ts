// A small stand-in for the outside GIF provider on loopback: trending and search pages in the
// provider's answer shape, with tiny GIF images it serves itself. Requests are recorded.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

// A 2x2 GIF.
const GIF_BYTES = Buffer.from('R0lGODlhAgACAIAAAP8AAAAAACH5BAAAAAAALAAAAAACAAIAAAICRAEAOw==', 'base64');

export interface FakeGifProvider {
  /** The configuration the service would hand out for this provider. */
  config: { baseUrl: string; apiKey: string; customerId: string };
  requests: URL[];
  close(): Promise<void>;
}

export async function startFakeGifProvider(): Promise<FakeGifProvider> {
  const requests: URL[] = [];
  let origin = '';
  const item = (id: number, title: string) => {
    const variant = (size: string, format: string) => ({ url: `${origin}/media/${id}-${size}.${format}`, width: 120, height: 90 });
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
  };
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', origin);
    requests.push(url);
    res.setHeader('access-control-allow-origin', '*');
    if (url.pathname.startsWith('/media/')) {
      res.writeHead(200, { 'content-type': url.pathname.endsWith('.webp') ? 'image/gif' : 'image/gif' });
      res.end(GIF_BYTES);
      return;
    }
    const match = /^\/test-key\/gifs\/(search|trending)$/.exec(url.pathname);
    if (!match || url.searchParams.get('customer_id') !== 'e2e-customer') {
      res.writeHead(404, { 'content-type': 'application/json' });
      res.end('{"result":false}');
      return;
    }
    const query = url.searchParams.get('q') ?? '';
    const page = Number(url.searchParams.get('page') ?? '1');
    const titles = match[1] === 'trending' ? ['Happy dance', 'Thumbs up', 'Wave'] : [`${query} one`, `${query} two`];
    const data = titles.map((title, index) => item(page * 100 + index + (match[1] === 'search' ? 50 : 0), title));
    res.writeHead(200, { 'content-type': 'application/json' });
    res.end(JSON.stringify({ result: true, data: { data, current_page: page, per_page: Number(url.searchParams.get('per_page')), has_next: false } }));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    config: { baseUrl: `${origin}/`, apiKey: 'test-key', customerId: 'e2e-customer' },
    requests,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
