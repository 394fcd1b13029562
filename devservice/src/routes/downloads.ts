// Desktop release downloads: the update manifest at /downloads/desktop/latest.json and the
// release archives beside it, served from a folder (`make package` writes one). A platform
// entry whose `url` is a bare file name is answered with this service's own address for it.
// With the test flag, /__test/downloads shapes the answers: another manifest version, a
// missing signature or platform entry, malformed JSON, a status, a slow answer, a missing or
// tampered archive, no Content-Length, and a transfer that stalls after some bytes.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import type { Socket } from 'node:net';
import type { FastifyInstance } from 'fastify';
import type { Context } from '../context.js';
import { notFound } from '../errors.js';
import { obj, bool, int, nullableInt, str, enumOf } from '../schema.js';

export const PLATFORM_KEY = 'linux-x86_64';
const ARCHIVE_NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*\.tar\.gz$/;
const CHUNK = 64 * 1024;

export interface DownloadControls {
  manifest: 'normal' | 'missingSignature' | 'missingPlatform' | 'malformed';
  /** Served in place of the manifest's own version. */
  version: string | null;
  manifestStatus: number | null;
  manifestDelayMs: number;
  archive: 'normal' | 'tampered' | 'missing';
  contentLength: boolean;
  /** Sends this many bytes of the archive, then nothing more while the connection stays open. */
  stallAfterBytes: number | null;
}

/**
 * A bare archive name, or an archive of this folder on a loopback address (a local package
 * names the local profile's port), is answered with this service's own address.
 */
export function localArchiveUrl(url: unknown, baseUrl: string): unknown {
  if (typeof url !== 'string') return url;
  if (ARCHIVE_NAME.test(url)) return `${baseUrl}/downloads/desktop/${url}`;
  try {
    const parsed = new URL(url);
    const name = parsed.pathname.slice('/downloads/desktop/'.length);
    if (
      /^(127\.0\.0\.1|localhost)$/.test(parsed.hostname) &&
      parsed.pathname.startsWith('/downloads/desktop/') &&
      ARCHIVE_NAME.test(name)
    ) {
      return `${baseUrl}/downloads/desktop/${name}`;
    }
  } catch {
    /* not an address: served as it stands */
  }
  return url;
}

export const defaultDownloadControls = (): DownloadControls => ({
  manifest: 'normal',
  version: null,
  manifestStatus: null,
  manifestDelayMs: 0,
  archive: 'normal',
  contentLength: true,
  stallAfterBytes: null,
});

export function registerDownloads(app: FastifyInstance, ctx: Context, folder: string) {
  let controls = defaultDownloadControls();
  const stalled = new Set<Socket>();
  const pub = { config: { public: true } };

  app.addHook('onClose', async () => {
    for (const socket of stalled) socket.destroy();
  });

  app.get('/downloads/desktop/latest.json', pub, async (_req, reply) => {
    if (controls.manifestDelayMs > 0) await new Promise((r) => setTimeout(r, controls.manifestDelayMs));
    if (controls.manifestStatus !== null) {
      return reply
        .code(controls.manifestStatus)
        .send({ code: 'devservice.injected_failure', message: 'Injected failure.' });
    }
    let manifest: Record<string, unknown>;
    try {
      manifest = JSON.parse(await readFile(path.join(folder, 'latest.json'), 'utf8'));
    } catch {
      throw notFound('common.not_found', 'No desktop release is published.');
    }
    if (controls.manifest === 'malformed')
      return reply.type('application/json').send('{"version": "0.2.0", "platforms": {');
    const platforms = { ...((manifest.platforms ?? {}) as Record<string, Record<string, unknown>>) };
    for (const [key, entry] of Object.entries(platforms)) {
      platforms[key] = { ...entry, url: localArchiveUrl(entry.url, ctx.baseUrl) };
      if (controls.manifest === 'missingSignature') delete platforms[key].signature;
    }
    if (controls.manifest === 'missingPlatform') delete platforms[PLATFORM_KEY];
    return { ...manifest, ...(controls.version ? { version: controls.version } : {}), platforms };
  });

  app.get('/downloads/desktop/:file', pub, async (req, reply) => {
    const { file } = req.params as { file: string };
    if (!ARCHIVE_NAME.test(file) || controls.archive === 'missing')
      throw notFound('common.not_found', 'No such download.');
    let bytes: Buffer;
    try {
      bytes = await readFile(path.join(folder, file));
    } catch {
      throw notFound('common.not_found', 'No such download.');
    }
    if (controls.archive === 'tampered') {
      bytes = Buffer.from(bytes);
      bytes[bytes.length >> 1] ^= 0xff;
    }
    const headers: Record<string, string | number> = { 'Content-Type': 'application/octet-stream' };
    if (controls.contentLength) headers['Content-Length'] = bytes.length;
    const stallAt = controls.stallAfterBytes;
    reply.hijack();
    const res = reply.raw;
    res.writeHead(200, headers);
    let sent = 0;
    const pump = () => {
      while (sent < bytes.length) {
        if (stallAt !== null && sent >= stallAt) {
          // Keep the connection open without sending more; the client gives up on its own.
          stalled.add(res.socket!);
          res.socket?.once('close', () => stalled.delete(res.socket!));
          return;
        }
        const end = Math.min(bytes.length, sent + CHUNK, stallAt ?? Infinity);
        const more = res.write(bytes.subarray(sent, end));
        sent = end;
        if (!more) return void res.once('drain', pump);
      }
      res.end();
    };
    pump();
  });

  if (!ctx.opts.testControls) return;
  app.put(
    '/__test/downloads',
    {
      ...pub,
      schema: {
        body: obj({
          manifest: enumOf(['normal', 'missingSignature', 'missingPlatform', 'malformed']),
          version: str(1, 64),
          manifestStatus: nullableInt(100, 599),
          manifestDelayMs: int(0, 120_000),
          archive: enumOf(['normal', 'tampered', 'missing']),
          contentLength: bool,
          stallAfterBytes: nullableInt(0, 1 << 30),
        }),
      },
    },
    async (req) => {
      controls = { ...defaultDownloadControls(), ...(req.body as Partial<DownloadControls>) };
      return controls;
    },
  );
  app.delete('/__test/downloads', pub, async (_req, reply) => {
    controls = defaultDownloadControls();
    for (const socket of stalled) socket.destroy();
    return reply.code(204).send();
  });
}
