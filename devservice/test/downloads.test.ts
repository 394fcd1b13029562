// Desktop release downloads: the manifest and archives served from a folder, and the test
// controls that shape them for the updater's tests.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import type { DevService } from '../src/index.js';
import { call, start } from './helpers.js';

let svc: DevService;
let folder: string;
const archive = Buffer.from(Array.from({ length: 200_000 }, (_, i) => i % 251));

before(async () => {
  folder = mkdtempSync(path.join(os.tmpdir(), 'corvane-downloads-'));
  writeFileSync(path.join(folder, 'corvane-0.2.0-linux-x86_64.tar.gz'), archive);
  writeFileSync(
    path.join(folder, 'latest.json'),
    JSON.stringify({
      version: '0.2.0',
      notes: 'Faster start',
      pub_date: '2026-12-01T09:30:00Z',
      platforms: {
        'linux-x86_64': {
          url: 'http://127.0.0.1:8787/downloads/desktop/corvane-0.2.0-linux-x86_64.tar.gz',
          signature: 'c2ln',
        },
        'darwin-aarch64': { url: 'https://example.invalid/x.tar.gz', signature: 'c2ln' },
      },
    }),
  );
  svc = await start({ downloadsDir: folder });
});
after(async () => {
  await svc.close();
  rmSync(folder, { recursive: true, force: true });
});

const controls = (body: Record<string, unknown>) => call(svc.url, 'PUT', '/__test/downloads', { body });
const manifest = () => call(svc.url, 'GET', '/downloads/desktop/latest.json');

/** Reads an archive answer as raw bytes; with `idleMs`, stops once nothing arrives for that long. */
function fetchArchive(
  idleMs?: number,
): Promise<{ status: number; headers: http.IncomingHttpHeaders; bytes: Buffer; ended: boolean }> {
  return new Promise((resolve, reject) => {
    const req = http.get(`${svc.url}/downloads/desktop/corvane-0.2.0-linux-x86_64.tar.gz`, (res) => {
      const parts: Buffer[] = [];
      let timer: NodeJS.Timeout | undefined;
      const finish = (ended: boolean) => {
        clearTimeout(timer);
        resolve({ status: res.statusCode ?? 0, headers: res.headers, bytes: Buffer.concat(parts), ended });
        if (!ended) req.destroy();
      };
      const arm = () => {
        if (idleMs === undefined) return;
        clearTimeout(timer);
        timer = setTimeout(() => finish(false), idleMs);
      };
      arm();
      res.on('data', (chunk: Buffer) => {
        parts.push(chunk);
        arm();
      });
      res.on('end', () => finish(true));
    });
    req.on('error', reject);
  });
}

test('the manifest names this service for local archives and keeps other entries', async () => {
  await call(svc.url, 'DELETE', '/__test/downloads');
  const r = await manifest();
  assert.equal(r.status, 200);
  assert.equal(r.body.version, '0.2.0');
  assert.equal(r.body.platforms['linux-x86_64'].url, `${svc.url}/downloads/desktop/corvane-0.2.0-linux-x86_64.tar.gz`);
  assert.equal(r.body.platforms['darwin-aarch64'].url, 'https://example.invalid/x.tar.gz');

  const full = await fetchArchive();
  assert.equal(full.status, 200);
  assert.equal(full.headers['content-type'], 'application/octet-stream');
  assert.equal(full.headers['content-length'], String(archive.length));
  assert.ok(full.bytes.equals(archive));
});

test('manifest controls: version, missing signature or platform, malformed JSON, a status, a delay', async () => {
  await controls({ version: '0.1.9' });
  assert.equal((await manifest()).body.version, '0.1.9');
  await controls({ manifest: 'missingSignature' });
  assert.equal((await manifest()).body.platforms['linux-x86_64'].signature, undefined);
  await controls({ manifest: 'missingPlatform' });
  assert.equal((await manifest()).body.platforms['linux-x86_64'], undefined);
  await controls({ manifest: 'malformed' });
  const malformed = await manifest();
  assert.equal(typeof malformed.body, 'string');
  assert.throws(() => JSON.parse(malformed.body));
  await controls({ manifestStatus: 500 });
  assert.equal((await manifest()).status, 500);
  await controls({ manifestDelayMs: 300 });
  const began = Date.now();
  assert.equal((await manifest()).status, 200);
  assert.ok(Date.now() - began >= 290, 'the answer waits for the delay');
  assert.equal((await controls({ manifest: 'other' })).status, 400);
});

test('archive controls: no Content-Length, tampered bytes, missing, a stall after some bytes', async () => {
  await controls({ contentLength: false });
  const chunked = await fetchArchive();
  assert.equal(chunked.headers['content-length'], undefined);
  assert.ok(chunked.bytes.equals(archive));

  await controls({ archive: 'tampered' });
  const tampered = await fetchArchive();
  assert.equal(tampered.bytes.length, archive.length);
  assert.equal(tampered.bytes.compare(archive) !== 0, true);

  await controls({ archive: 'missing' });
  assert.equal((await fetchArchive()).status, 404);

  await controls({ stallAfterBytes: 70_000 });
  const stalled = await fetchArchive(400);
  assert.equal(stalled.ended, false);
  assert.equal(stalled.bytes.length, 70_000);
  assert.equal(stalled.headers['content-length'], String(archive.length));

  await call(svc.url, 'DELETE', '/__test/downloads');
  assert.equal((await call(svc.url, 'GET', '/downloads/desktop/..%2Flatest.json')).status, 404);
});
