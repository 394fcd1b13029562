// Attachment transfer and external links through the real host: form uploads
// to devservice's storage (and to a small recording storage for the exact
// form), downloads through the save-dialog test seam, and the browser opener
// replaced by a recorder that writes down its arguments.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createServer as createTlsServer } from 'node:https';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { chmod, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { tsImport } from 'tsx/esm/api';
import { Desktop, freePort, handBackWorkingTexts, launchHost, repoRoot, waitFor } from './harness.mjs';

const { startDevService } = await tsImport(path.join(repoRoot, 'devservice/src/index.ts'), import.meta.url);

/** A storage stand-in that records each form post and can break a download off mid-body. */
async function startRecordingStorage() {
  const posts = [];
  const server = createServer((req, res) => {
    if (req.method === 'GET' && req.url === '/truncated') {
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': '100000' });
      res.write(Buffer.alloc(10, 7));
      setTimeout(() => req.socket.destroy(), 50);
      return;
    }
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      posts.push({ method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks) });
      res.writeHead(204).end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, posts, close: () => new Promise((r) => server.close(r)) };
}

/** The parts of a multipart/form-data body, in order. */
function parseForm(contentType, body) {
  const boundary = /boundary=([^;]+)/.exec(contentType)?.[1];
  assert.ok(boundary, `a boundary in ${contentType}`);
  const text = body.toString('latin1');
  const sections = text.split(`--${boundary}`);
  assert.equal(sections.at(-1), '--\r\n', 'the body ends with the closing delimiter');
  return sections.slice(1, -1).map((section) => {
    assert.ok(section.startsWith('\r\n') && section.endsWith('\r\n'));
    const inner = section.slice(2, -2);
    const split = inner.indexOf('\r\n\r\n');
    const headers = Object.fromEntries(
      inner.slice(0, split).split('\r\n').map((line) => {
        const at = line.indexOf(':');
        return [line.slice(0, at).toLowerCase(), line.slice(at + 1).trim()];
      }),
    );
    const disposition = headers['content-disposition'];
    return {
      name: /\bname="([^"]*)"/.exec(disposition)?.[1],
      filename: /\bfilename="([^"]*)"/.exec(disposition)?.[1] ?? null,
      contentType: headers['content-type'] ?? null,
      data: Buffer.from(inner.slice(split + 4), 'latin1'),
    };
  });
}

const invoke = (page, name, args) =>
  page.evaluate(
    `window.corvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }))`,
    60000,
  );

const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0xff, 0x00, 0x7f, 0x80]);

describe('attachment transfer and external links', { timeout: 240000 }, () => {
  let svc;
  let storage;
  let desktop;
  let dir;
  let recorder;
  let recordFile;
  let token;

  const api = async (method, urlPath, body) => {
    const response = await fetch(`${svc.url}${urlPath}`, {
      method,
      headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    return { status: response.status, json: text ? JSON.parse(text) : null };
  };
  const requests = async () => (await api('GET', '/__test/requests')).json;
  const clearRequests = () => api('DELETE', '/__test/requests');
  const uploadSession = async (fileName, contentType, size) => {
    const { status, json } = await api('POST', '/api/users/me/avatar/upload-session', { fileName, contentType, size });
    assert.equal(status, 200, JSON.stringify(json));
    return json;
  };

  /** Starts a host in the shared desktop; `seams: false` leaves the real save dialog and opener in place. */
  async function launch(env, { seams = true } = {}) {
    Object.assign(desktop.env, { CORVANE_TEST_SEAMS: '1', CORVANE_TEST_BROWSER: recorder, RECORD_FILE: recordFile }, env);
    for (const key of ['CORVANE_TEST_SAVE_PATH', 'CORVANE_TEST_SAVE_CANCEL']) if (!(key in env)) delete desktop.env[key];
    if (!seams) delete desktop.env.CORVANE_TEST_SEAMS;
    const session = await launchHost(desktop);
    await handBackWorkingTexts(session.page);  // the messages below are the Turkish ones
    return session;
  }

  before(async () => {
    svc = await startDevService({ port: 0, testControls: true, quiet: true });
    storage = await startRecordingStorage();
    const login = await api('POST', '/api/auth/login', { identifier: 'deniz', password: 'corvane-demo' });
    assert.equal(login.status, 200);
    token = login.json.accessToken;
    desktop = await Desktop.start();
    dir = path.join(desktop.dir, 'transfers');
    await mkdir(path.join(dir, 'downloads'), { recursive: true });
    // The browser stand-in: appends its argument list as one JSON line.
    recorder = path.join(dir, 'browser-recorder.mjs');
    recordFile = path.join(dir, 'browser-calls.jsonl');
    await writeFile(
      recorder,
      `#!${process.execPath}\nimport { appendFileSync } from 'node:fs';\nappendFileSync(process.env.RECORD_FILE, JSON.stringify(process.argv.slice(2)) + '\\n');\n`,
    );
    await chmod(recorder, 0o755);
  });

  after(async () => {
    await desktop?.close();
    await storage?.close();
    await svc?.close();
  });

  describe('with a save path', () => {
    let session;
    let savePath;
    before(async () => {
      savePath = path.join(dir, 'downloads', 'saved.bin');
      session = await launch({ CORVANE_TEST_SAVE_PATH: savePath });
    });
    after(async () => {
      session?.page.close();
      await session?.host.stop();
    });

    test('an upload reaches storage with the issued fields and the file, and the bytes come back', async () => {
      const upload = await uploadSession('avatar.png', 'image/png', PNG.length);
      await clearRequests();
      const result = await invoke(session.page, 'upload_presigned_post', {
        url: upload.uploadUrl,
        fields: upload.fields,
        fileName: 'avatar.png',
        fileBytes: Buffer.from(PNG).toString('base64'),
      });
      assert.deepEqual(result, { ok: true, value: null });
      const log = (await requests()).filter((r) => r.path === '/storage/upload');
      assert.deepEqual(log.map((r) => [r.method, r.status]), [['POST', 204]]);
      const served = await fetch(upload.publicUrl);
      assert.equal(served.status, 200);
      assert.deepEqual(Buffer.from(await served.arrayBuffer()), PNG);
    });

    test('storage refusals map to their messages', async () => {
      const cases = [
        { status: 404, message: 'Dosya depolama alanı hazır değil.' },
        { status: 413, message: 'Dosya boyutu izin verilen sınırı aşıyor.' },
      ];
      for (const { status, message } of cases) {
        const upload = await uploadSession('a.png', 'image/png', PNG.length);
        assert.equal((await api('POST', '/__test/storage/failures', { objectKey: upload.objectKey, status })).status < 300, true);
        const result = await invoke(session.page, 'upload_presigned_post', {
          url: upload.uploadUrl, fields: upload.fields, fileName: 'a.png', fileBytes: Buffer.from(PNG).toString('base64'),
        });
        assert.deepEqual(result, { ok: false, error: message }, `status ${status}`);
      }
      // A tampered policy is refused with 403, which carries its status.
      const upload = await uploadSession('b.png', 'image/png', PNG.length);
      const tampered = await invoke(session.page, 'upload_presigned_post', {
        url: upload.uploadUrl, fields: { ...upload.fields, policy: 'forged' }, fileName: 'b.png', fileBytes: Buffer.from(PNG).toString('base64'),
      });
      assert.deepEqual(tampered, { ok: false, error: 'Dosya yüklenemedi (403).' });
      // Nobody listening: no response at all.
      const closedPort = await freePort();
      const refused = await invoke(session.page, 'upload_presigned_post', {
        url: `http://127.0.0.1:${closedPort}/upload`, fields: {}, fileName: 'b.png', fileBytes: 'AQ==',
      });
      assert.deepEqual(refused, { ok: false, error: 'Dosya depolama servisine güvenli bağlantı kurulamadı.' });
    });

    test('the form holds every field once and the file part last, typed from the exact field names', async () => {
      const bytes = [...Buffer.from('hello\r\n--not-a-boundary\r\n'), 0, 255];
      const cases = [
        { fields: { key: 'k1', 'Content-Type': 'image/png', 'content-type': 'text/plain' }, type: 'image/png' },
        { fields: { key: 'k2', 'content-type': 'text/plain; charset=utf-8' }, type: 'text/plain; charset=utf-8' },
        { fields: { key: 'k3', 'CONTENT-TYPE': 'text/plain' }, type: null },
        { fields: {}, type: null },
      ];
      for (const { fields, type } of cases) {
        storage.posts.length = 0;
        const result = await invoke(session.page, 'upload_presigned_post', {
          url: `${storage.url}/upload?x=1`, fields, fileName: 'notes "v2".txt', fileBytes: Buffer.from(bytes).toString('base64'),
        });
        assert.deepEqual(result, { ok: true, value: null });
        assert.equal(storage.posts.length, 1);
        const [post] = storage.posts;
        assert.equal(post.method, 'POST');
        assert.equal(post.url, '/upload?x=1');
        const parts = parseForm(post.headers['content-type'], post.body);
        const file = parts.at(-1);
        assert.deepEqual(
          { name: file.name, filename: file.filename, contentType: file.contentType, data: [...file.data] },
          { name: 'file', filename: 'notes %22v2%22.txt', contentType: type, data: bytes },
        );
        const textParts = parts.slice(0, -1);
        assert.deepEqual(
          Object.fromEntries(textParts.map((p) => [p.name, p.data.toString('utf8')])),
          fields,
        );
        assert.equal(textParts.length, Object.keys(fields).length);
        assert.ok(textParts.every((p) => p.filename === null && p.contentType === null));
      }
      // A content type that is not a media type stops the upload before any request.
      storage.posts.length = 0;
      const bad = await invoke(session.page, 'upload_presigned_post', {
        url: `${storage.url}/upload`, fields: { 'Content-Type': 'image/png\r\nX-Evil: 1' }, fileName: 'a', fileBytes: 'AQ==',
      });
      assert.deepEqual(bad, { ok: false, error: 'Dosya türü yükleme isteğine eklenemedi.' });
      assert.equal(storage.posts.length, 0);
    });

    test('bad addresses and bad arguments are refused without a request', async () => {
      await clearRequests();
      storage.posts.length = 0;
      const port = new URL(svc.url).port;
      const cases = [
        ['upload_presigned_post', 'ftp', `ftp://127.0.0.1:${port}/storage/upload`, 'Yalnızca http veya https yükleme bağlantıları desteklenir.'],
        ['upload_presigned_post', 'file', 'file:///etc/passwd', 'Yalnızca http veya https yükleme bağlantıları desteklenir.'],
        ['upload_presigned_post', 'text', 'storage upload', 'Geçersiz yükleme bağlantısı.'],
        ['download_attachment_to_path', 'ftp', `ftp://127.0.0.1:${port}/storage/objects/x`, 'Yalnızca http veya https dosyaları indirilebilir.'],
        ['download_attachment_to_path', 'file', 'file:///etc/passwd', 'Yalnızca http veya https dosyaları indirilebilir.'],
        ['download_attachment_to_path', 'text', '/storage/objects/x', 'Geçersiz dosya bağlantısı.'],
        ['open_external_url', 'ftp', 'ftp://example.com/', 'Yalnızca http veya https bağlantıları açılabilir.'],
        ['open_external_url', 'file', 'file:///etc/passwd', 'Yalnızca http veya https bağlantıları açılabilir.'],
        ['open_external_url', 'text', 'example dot com', 'Geçersiz bağlantı.'],
      ];
      for (const [name, kind, url, message] of cases) {
        const args =
          name === 'upload_presigned_post' ? { url, fields: {}, fileName: 'a', fileBytes: 'AQ==' } :
          name === 'download_attachment_to_path' ? { url, fileName: 'a.txt' } : { url };
        assert.deepEqual(await invoke(session.page, name, args), { ok: false, error: message }, `${name} ${kind}`);
      }
      const badArgs = [
        [{ fileBytes: [1, 2] }, 'fileBytes must be Base64 text, got an array'],
        [{ fileBytes: 'AQ' }, 'fileBytes must be Base64 text, got a string'],
        [{ fileBytes: 'A=A=' }, 'fileBytes must be Base64 text'],
        [{ fields: { key: 5 } }, 'fields.key must be a string, got an integer'],
      ];
      for (const [override, fragment] of badArgs) {
        const result = await invoke(session.page, 'upload_presigned_post', {
          url: `${storage.url}/upload`, fields: {}, fileName: 'a', fileBytes: 'AQ==', ...override,
        });
        assert.equal(result.ok, false);
        assert.ok(result.error.includes(fragment), `${result.error} names ${fragment}`);
      }
      assert.deepEqual(await requests(), []);
      assert.equal(storage.posts.length, 0);
      assert.equal(existsSync(recordFile), false, 'the browser was never started');
      assert.deepEqual(await readdir(path.join(dir, 'downloads')), []);
    });

    test('a download lands at the chosen path; a failed one leaves the file there byte-identical', async () => {
      const bytes = Buffer.from(Array.from({ length: 70000 }, (_, i) => (i * 31) % 256));
      const upload = await uploadSession('doc.png', 'image/png', bytes.length);
      const put = await invoke(session.page, 'upload_presigned_post', {
        url: upload.uploadUrl, fields: upload.fields, fileName: 'doc.png', fileBytes: Buffer.from(bytes).toString('base64'),
      });
      assert.deepEqual(put, { ok: true, value: null });

      const saved = await invoke(session.page, 'download_attachment_to_path', { url: upload.publicUrl, fileName: 'doc.png' });
      assert.deepEqual(saved, { ok: true, value: savePath });
      assert.deepEqual(await readFile(savePath), bytes);

      const failures = [
        ['a 500', async () => {
          await api('POST', '/__test/failures', { method: 'GET', path: '/storage/objects/*', status: 500 });
          return upload.publicUrl;
        }, 'Dosya indirilemedi.'],
        ['a 404', async () => `${svc.url}/storage/objects/missing/none.png`, 'Dosya indirilemedi.'],
        ['a body that breaks off', async () => `${storage.url}/truncated`, 'Dosya verisi okunamadı.'],
        ['no server', async () => `http://127.0.0.1:${await freePort()}/x`, 'Dosya indirilemedi.'],
      ];
      for (const [what, arrange, message] of failures) {
        const url = await arrange();
        const result = await invoke(session.page, 'download_attachment_to_path', { url, fileName: 'doc.png' });
        await api('DELETE', '/__test/failures');
        assert.deepEqual(result, { ok: false, error: message }, what);
        assert.deepEqual(await readFile(savePath), bytes, `${what} leaves the saved file as it was`);
        assert.deepEqual(await readdir(path.join(dir, 'downloads')), ['saved.bin'], `${what} leaves no temporary file`);
      }
    });

    test('a loopback server with a self-signed certificate is not trusted', async () => {
      const key = path.join(dir, 'tls-key.pem');
      const cert = path.join(dir, 'tls-cert.pem');
      await promisify(execFile)('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert,
        '-days', '1', '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost']);
      let served = 0;
      const server = createTlsServer({ key: await readFile(key), cert: await readFile(cert) }, (req, res) => {
        served += 1;
        req.resume();
        res.writeHead(200).end('secret');
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      const before = await readFile(savePath).catch(() => null);
      try {
        const base = `https://127.0.0.1:${server.address().port}`;
        const upload = await invoke(session.page, 'upload_presigned_post', {
          url: `${base}/upload`, fields: {}, fileName: 'a', fileBytes: 'AQ==',
        });
        assert.deepEqual(upload, { ok: false, error: 'Dosya depolama servisine güvenli bağlantı kurulamadı.' });
        const download = await invoke(session.page, 'download_attachment_to_path', { url: `${base}/a.bin`, fileName: 'a.bin' });
        assert.deepEqual(download, { ok: false, error: 'Dosya indirilemedi.' });
        assert.equal(served, 0, 'no request got past the handshake');
        assert.deepEqual(await readFile(savePath).catch(() => null), before);
      } finally {
        server.closeAllConnections?.();
        await new Promise((resolve) => server.close(resolve));
      }
    });

    test('an external link reaches the browser normalized, as one argument', async () => {
      await rm(recordFile, { force: true });
      const cases = [
        ['HTTPS://Example.COM', 'https://example.com/'],
        ['https://example.com/a b?q=$(touch /tmp/x)&r=`id`;ls', 'https://example.com/a%20b?q=$(touch%20/tmp/x)&r=%60id%60;ls'],
        ['http://bücher.example/ç', 'http://xn--bcher-kva.example/%C3%A7'],
      ];
      for (const [url, normalized] of cases) {
        await rm(recordFile, { force: true });
        assert.deepEqual(await invoke(session.page, 'open_external_url', { url }), { ok: true, value: null });
        const calls = await waitFor('the browser recorder', async () =>
          existsSync(recordFile) ? (await readFile(recordFile, 'utf8')).trim().split('\n').map((l) => JSON.parse(l)) : null,
        );
        assert.deepEqual(calls, [[normalized]], url);
      }
    });
  });

  test('the real save dialog suggests the cleaned name, saves where chosen, and Escape cancels without a request', async () => {
    // The save path would be answered by the seam if seams were on: it must be ignored.
    const session = await launch({ CORVANE_TEST_SAVE_PATH: path.join(dir, 'seam-only.bin') }, { seams: false });
    try {
      const bytes = Buffer.from('saved through the dialog\n');
      const upload = await uploadSession('dialog.png', 'image/png', bytes.length);
      const put = await invoke(session.page, 'upload_presigned_post', {
        url: upload.uploadUrl, fields: upload.fields, fileName: 'dialog.png', fileBytes: Buffer.from(bytes).toString('base64'),
      });
      assert.deepEqual(put, { ok: true, value: null });
      const target = path.join(dir, 'chosen');
      await mkdir(target);

      const start = (fileName) =>
        session.page.evaluate(
          `(window.__download = window.corvane.invoke('download_attachment_to_path', ${JSON.stringify({ url: upload.publicUrl, fileName })})
            .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })), true)`,
        );
      const dialog = () => waitFor('the save dialog', async () => (await desktop.visibleWindows('Save As'))[0]);

      await clearRequests();
      await start('  ..-report?v2.png. ');
      const id = await dialog();
      assert.deepEqual((await requests()).filter((r) => r.path.startsWith('/storage/')), [], 'nothing is requested before the choice');
      // The name field holds the cleaned suggestion; put the chosen folder in front of it.
      await desktop.xdotool('windowactivate', '--sync', id);
      await desktop.xdotool('key', '--clearmodifiers', 'Home');
      await desktop.xdotool('type', '--delay', '10', `${target}/`);
      await desktop.xdotool('key', 'Return');
      const saved = await waitFor('the download to settle', () => session.page.evaluate('window.__download'));
      assert.deepEqual(saved, { ok: true, value: path.join(target, 'report_v2.png') });
      assert.deepEqual(await readFile(path.join(target, 'report_v2.png')), bytes);

      await clearRequests();
      await start('other.png');
      const second = await dialog();
      await desktop.xdotool('windowactivate', '--sync', second);
      await desktop.xdotool('key', 'Escape');
      const cancelled = await waitFor('the cancelled download to settle', () => session.page.evaluate('window.__download'));
      assert.deepEqual(cancelled, { ok: true, value: null });
      assert.deepEqual(await requests(), []);
      assert.deepEqual(await readdir(target), ['report_v2.png']);
      assert.equal(existsSync(path.join(dir, 'seam-only.bin')), false, 'the seam is off without CORVANE_TEST_SEAMS');
    } finally {
      session.page.close();
      await session.host.stop();
    }
  });

  test('a cancelled save dialog resolves null and requests nothing', async () => {
    const session = await launch({ CORVANE_TEST_SAVE_CANCEL: '1' });
    try {
      await clearRequests();
      const result = await invoke(session.page, 'download_attachment_to_path', {
        url: `${svc.url}/storage/objects/anything/x.png`, fileName: 'x.png',
      });
      assert.deepEqual(result, { ok: true, value: null });
      assert.deepEqual(await requests(), []);
    } finally {
      session.page.close();
      await session.host.stop();
    }
  });

  test('an unwritable place and a missing opener fail with their messages', async () => {
    const savePath = path.join(dir, 'no-such-dir', 'x.png');
    const session = await launch({ CORVANE_TEST_SAVE_PATH: savePath, CORVANE_TEST_BROWSER: path.join(dir, 'no-such-opener') });
    try {
      const upload = await uploadSession('w.png', 'image/png', PNG.length);
      const put = await invoke(session.page, 'upload_presigned_post', {
        url: upload.uploadUrl, fields: upload.fields, fileName: 'w.png', fileBytes: Buffer.from(PNG).toString('base64'),
      });
      assert.deepEqual(put, { ok: true, value: null });
      const result = await invoke(session.page, 'download_attachment_to_path', { url: upload.publicUrl, fileName: 'w.png' });
      assert.deepEqual(result, { ok: false, error: 'Dosya diske yazılamadı.' });
      assert.equal(existsSync(path.dirname(savePath)), false);
      const opened = await invoke(session.page, 'open_external_url', { url: 'https://example.com/' });
      assert.deepEqual(opened, { ok: false, error: 'Varsayılan tarayıcı başlatılamadı.' });
    } finally {
      session.page.close();
      await session.host.stop();
    }
  });
});
