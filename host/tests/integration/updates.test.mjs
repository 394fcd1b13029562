// Updates of a user-installed copy of the real host against the local service: a 0.1.9 install
// sees 0.2.0 at start-up, downloads it with "started", "progress" and "finished" in order,
// verifies it, exchanges its app folder and starts again as 0.2.0. Every failure on the way (a
// tampered archive, a missing archive, a stalled transfer, a copy that is not installed) ends
// in "error" with the start-up screen offering Retry and Skip, and leaves the installed copy
// running and unchanged. The two commands' answers to broken manifests, an equal version, a
// slow endpoint and a second installation at the same time.
//
// The hosts under test are build/host's objects linked with other build settings (version and a
// throwaway update key made here with the minisign command); see variant.mjs.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { Desktop, handBackWorkingTexts, launchHost, PageSession, repoRoot, waitFor } from './harness.mjs';
import { buildHostVariant } from './variant.mjs';
import { buildAppFolder, buildRelease } from '../../../tools/package.mjs';
import { loadSettings } from '../../../tools/settings.mjs';

const PORT = 8787;
const SERVICE = `http://127.0.0.1:${PORT}`;
const EVENT = 'corvane://updater-progress';
const INSTALL_FAILED = 'Güncelleme indirilemedi veya kurulamadı.';
const STALL_LIMIT_MS = 30000;

const settings = loadSettings('local');
const sha256 = (file) => createHash('sha256').update(readFileSync(file)).digest('hex');

async function controls(body) {
  const response = await fetch(`${SERVICE}/__test/downloads`, {
    method: 'PUT',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
  });
  assert.equal(response.status, 200, await response.clone().text());
}

/** Follows a host's page: its progress events arrive here as they happen, through the console. */
async function watchPage(page) {
  const events = [];
  page.socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.method !== 'Runtime.consoleAPICalled') return;
    const text = message.params.args?.[0]?.value;
    if (typeof text === 'string' && text.startsWith('update-event ')) events.push(JSON.parse(text.slice('update-event '.length)));
  });
  await page.send('Runtime.enable');
  await page.evaluate(`window.corvane.listen(${JSON.stringify(EVENT)}, (e) => console.log('update-event ' + JSON.stringify(e.payload))).then(() => true)`);
  return events;
}

const screen = (page) =>
  page.evaluate(`(() => {
    const root = document.querySelector('[data-testid="startup-update"]');
    if (!root) return { phase: 'idle' };
    return {
      phase: ['checking', 'downloading', 'error'].find((p) => root.classList.contains('is-' + p)),
      retry: root.querySelector('.startup-update__retry') !== null,
      skip: root.querySelector('.startup-update__skip') !== null,
    };
  })()`);

describe('updates of an installed copy', { timeout: 420000 }, () => {
  let work;
  let desktop;
  let installed;
  let installedBinary;
  let originalHash;
  let sourceTreeBinary;

  const kinds = (events) => events.map((e) => e.kind);
  const assertUnchanged = () => {
    assert.equal(JSON.parse(readFileSync(path.join(installed, 'corvane-app.json'), 'utf8')).version, '0.1.9');
    assert.equal(sha256(installedBinary), originalHash);
    assert.deepEqual(readdirSync(path.dirname(installed)), ['Corvane'], 'no staging folder is left behind');
  };

  before(async () => {
    desktop = await Desktop.start();
    work = path.join(desktop.dir, 'updates');
    mkdirSync(work, { recursive: true });
    const key = path.join(work, 'release.key');
    execFileSync('minisign', ['-G', '-W', '-p', `${key}.pub`, '-s', key], { stdio: 'ignore' });
    const publicKey = readFileSync(`${key}.pub`).toString('base64');

    sourceTreeBinary = buildHostVariant({ version: '0.1.9', updatePublicKey: publicKey, dir: path.join(work, 'v0.1.9') });
    const next = buildHostVariant({ version: '0.2.0', updatePublicKey: publicKey, dir: path.join(work, 'v0.2.0') });

    // The copy a user installed, and the signed 0.2.0 release the service offers.
    const lib = path.join(desktop.dir, 'home/.local/lib');
    mkdirSync(lib, { recursive: true });
    installed = buildAppFolder(sourceTreeBinary, lib, { ...settings, version: '0.1.9' });
    installedBinary = path.join(installed, 'corvane');
    originalHash = sha256(installedBinary);
    const release = path.join(work, 'release');
    mkdirSync(release, { recursive: true });
    buildAppFolder(next, release, { ...settings, version: '0.2.0' });
    buildRelease(release, { ...settings, version: '0.2.0' }, key, 'Faster start');

    const service = desktop.spawn('devservice', path.join(repoRoot, 'node_modules/.bin/tsx'), [path.join(repoRoot, 'devservice/src/main.ts')], {
      DEVSERVICE_PORT: String(PORT),
      DEVSERVICE_TEST_CONTROLS: '1',
      DEVSERVICE_DOWNLOADS_DIR: release,
    });
    await waitFor('the local service', async () => {
      if (!service.running) {
        const error = new Error(`the local service ended (is port ${PORT} taken?): ${service.output}`);
        error.fatal = true;
        throw error;
      }
      return (await fetch(`${SERVICE}/downloads/desktop/latest.json`).catch(() => null))?.ok === true;
    }, { timeoutMs: 60000 });
  });

  after(async () => {
    await desktop?.close();
  });

  test('failed installations end in "error", offer Retry and Skip and leave the installed copy as it was', async () => {
    // The manifest answers late (within the 12 s limit), so the test listens before the start-up
    // flow's installation begins.
    await controls({ archive: 'tampered', manifestDelayMs: 10000 });
    const { host, page } = await launchHost(desktop, { binary: installedBinary });
    try {
      const events = await watchPage(page);

      await waitFor('the error phase after a tampered archive', async () => (await screen(page)).phase === 'error', { timeoutMs: 40000 });
      assert.deepEqual(await screen(page), { phase: 'error', retry: true, skip: true });
      const sequence = kinds(events);
      assert.equal(sequence[0], 'started');
      assert.ok(sequence.filter((k) => k === 'progress').length >= 1);
      assert.deepEqual(sequence.slice(-2), ['finished', 'error'], sequence.join(','));
      assert.equal(events[0].version, '0.2.0');
      assert.equal(events.at(-3).downloadedBytes, events[0].contentLength, 'the whole archive arrived');
      assert.match(host.output, /updater download\/install failed: signature check failed: signature does not match the file/);
      assertUnchanged();
      assert.ok(host.running);

      // A missing archive: no download starts.
      await controls({ archive: 'missing' });
      events.length = 0;
      await page.evaluate(`document.querySelector('.startup-update__retry').click(), true`);
      await waitFor('the error phase after a missing archive', async () => (await screen(page)).phase === 'error' && events.length > 0, { timeoutMs: 30000 });
      assert.deepEqual(kinds(events), ['error']);
      assertUnchanged();

      // A transfer that stops delivering fails on its own within the stall limit.
      await controls({ stallAfterBytes: 65536, contentLength: false });
      events.length = 0;
      await page.evaluate(`document.querySelector('.startup-update__retry').click(), true`);
      await waitFor('the download to start', async () => kinds(events).includes('progress'), { timeoutMs: 20000 });
      const stalledAt = Date.now();
      await waitFor('the error phase after a stall', async () => (await screen(page)).phase === 'error', { timeoutMs: STALL_LIMIT_MS + 15000 });
      assert.ok(Date.now() - stalledAt >= STALL_LIMIT_MS - 1000, 'the transfer was given the whole stall limit');
      const stalled = kinds(events);
      assert.equal(stalled.at(-1), 'error');
      assert.ok(!stalled.includes('finished'));
      assert.equal(events.find((e) => e.kind === 'started').contentLength, null);
      assert.match(host.output, /the download stalled/);
      assertUnchanged();

      // Skip lets the user into the application.
      await page.evaluate(`document.querySelector('.startup-update__skip').click(), true`);
      await waitFor('the sign-in page', async () => (await screen(page)).phase === 'idle' && page.evaluate(`document.querySelector('.login-stage') !== null`));
    } finally {
      page.close();
      await host.stop();
    }
  });

  test('the commands answer broken manifests, an equal version, a slow endpoint and a second installation', async () => {
    await controls({ version: '0.1.9' });
    const { host, page } = await launchHost(desktop, { binary: installedBinary });
    try {
      const invoke = (name) =>
        page.evaluate(`window.corvane.invoke(${JSON.stringify(name)}).then((value) => ({ value }), (error) => ({ error }))`, 30000);
      await waitFor('the start-up flow to let the user in', async () => (await screen(page)).phase === 'idle');
      await handBackWorkingTexts(page);  // the messages below are the Turkish ones

      assert.deepEqual(await invoke('check_for_app_update'), { value: null });
      assert.deepEqual(await invoke('install_app_update'), { error: 'Şu anda yeni bir güncelleme bulunamadı.' });

      for (const broken of [{ manifest: 'missingSignature' }, { manifest: 'missingPlatform' }, { manifest: 'malformed' }, { manifestStatus: 500 }]) {
        await controls(broken);
        assert.deepEqual(await invoke('check_for_app_update'), { error: 'Güncelleme kontrolü yapılamadı.' }, JSON.stringify(broken));
        assert.deepEqual(await invoke('install_app_update'), { error: 'Güncelleme bilgisi alınamadı.' }, JSON.stringify(broken));
      }
      assert.match(host.output, /updater check failed: platform entry linux-x86_64 has no `signature`/);
      assert.match(host.output, /updater install lookup failed: the endpoint answered HTTP 500/);

      await controls({ manifestDelayMs: 14000 });
      assert.deepEqual(await invoke('check_for_app_update'), { error: 'Güncelleme kontrolü zaman aşımına uğradı.' });
      assert.match(host.output, /updater check timed out: no answer within 12 s/);

      // A second installation while one runs is refused at once; the first goes on to its own end.
      await controls({ manifestDelayMs: 1500, archive: 'tampered' });
      const both = await page.evaluate(`(async () => {
        const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
        const first = settle(window.corvane.invoke('install_app_update'));
        const second = await settle(window.corvane.invoke('install_app_update'));
        return { second, first: await first };
      })()`, 30000);
      assert.deepEqual(both, { second: { error: INSTALL_FAILED }, first: { error: INSTALL_FAILED } });
      assert.match(host.output, /another installation is already running/);
      assertUnchanged();

      await controls({});
      const info = await invoke('check_for_app_update');
      assert.equal(info.value.version, '0.2.0');
      assert.equal(info.value.currentVersion, '0.1.9');
      assert.equal(info.value.notes, 'Faster start');
      assert.match(info.value.pubDate, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \+00:00$/);
    } finally {
      page.close();
      await host.stop();
    }
  });

  test('a copy run from outside an installed app folder reports that it cannot be replaced', async () => {
    await controls({ manifestDelayMs: 10000 });
    const { host, page } = await launchHost(desktop, { binary: sourceTreeBinary });
    try {
      const events = await watchPage(page);
      await waitFor('the error phase', async () => (await screen(page)).phase === 'error', { timeoutMs: 30000 });
      assert.deepEqual(kinds(events), ['error']);
      assert.match(host.output, /is not an installed app folder and cannot be replaced/);
    } finally {
      page.close();
      await host.stop();
    }
  });

  test('a 0.1.9 install sees 0.2.0, downloads, verifies, exchanges its folder and starts again as 0.2.0', async () => {
    await controls({ manifestDelayMs: 10000 });
    const { host, page } = await launchHost(desktop, { binary: installedBinary, args: ['--kept-argument'] });
    try {
      const port = Number(new URL(page.target.webSocketDebuggerUrl).port);
      const firstPage = page.target.id;
      const events = await watchPage(page);
      // A loopback download is quick, and the restart can end the page before its last console lines
      // reach DevTools: the new page is as good a sign as the "finished" event. (The event order up to
      // "finished" is checked in full by the failing installations above, which do not restart.)
      const restartedPage = async () => {
        const targets = await fetch(`http://127.0.0.1:${port}/json/list`).then((r) => r.json()).catch(() => []);
        return targets.some((t) => t.type === 'page' && t.id !== firstPage);
      };
      await waitFor('the finished download', async () => kinds(events).includes('finished') || (await restartedPage()), { timeoutMs: 40000 }).catch((error) => {
        error.message += `\nevents: ${kinds(events).join(',')}\n--- host output ---\n${host.output}`;
        throw error;
      });
      const sequence = kinds(events);
      assert.equal(sequence[0], 'started');
      const finished = sequence.at(-1) === 'finished';
      const middle = finished ? sequence.slice(1, -1) : sequence.slice(1);
      assert.deepEqual(middle, middle.map(() => 'progress'));
      assert.deepEqual(Object.keys(events[0]), ['kind', 'version', 'contentLength', 'chunkLength', 'downloadedBytes']);
      if (finished) assert.equal(events.at(-2).downloadedBytes, events[0].contentLength);
      page.close();

      // The same process, now the new executable, with the same arguments and a new page.
      const restarted = await PageSession.connect(port, { timeoutMs: 60000, process: host, accept: (t) => t.id !== firstPage });
      try {
        await waitFor('the restarted host to report 0.2.0', async () =>
          (await restarted.evaluate(`window.corvane?.invoke('app.getVersion').catch(() => null) ?? null`)) === '0.2.0', { timeoutMs: 60000 });
        assert.ok(host.running);
        const cmdline = readFileSync(`/proc/${host.pid}/cmdline`, 'utf8').split('\0');
        assert.equal(cmdline[0], installedBinary);
        assert.ok(cmdline.includes('--kept-argument'));
        assert.equal(JSON.parse(readFileSync(path.join(installed, 'corvane-app.json'), 'utf8')).version, '0.2.0');
        assert.notEqual(sha256(installedBinary), originalHash);
        assert.deepEqual(readdirSync(path.dirname(installed)), ['Corvane']);
        // The new version finds nothing newer and lets the user in.
        await waitFor('the sign-in page of 0.2.0', async () => (await screen(restarted)).phase === 'idle');
      } finally {
        restarted.close();
      }
    } finally {
      await host.stop();
      rmSync(path.join(work, 'release'), { recursive: true, force: true });
    }
  });
});
