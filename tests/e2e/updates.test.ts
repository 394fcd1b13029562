// Application updates in Chromium with a replayed desktop host: the start-up update screen through
// checking, downloading (with and without a known size), finishing, the error phase with Retry
// and Skip, and the way into the application; the settings section checking, showing and
// installing a release, its toasts, and what it says without a host. The bundle is built here
// with a throwaway update key from the minisign command, as a release build would carry one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { openSignedIn, signInDemo } from './support/session.ts';
import { serveBundle, type StaticServer } from './support/staticServer.ts';
import { updaterProgress as progress } from '../../client/host/testHost.ts';
import { answerHeld, emitHostEvent, hostCalls, installReplayedHost, type ReplaySeed } from './support/replayedHost.ts';

const ROOT = path.resolve(import.meta.dirname, '../..');
const EVENT = 'corvane://updater-progress';
const RELEASE = {
  version: '0.2.0',
  currentVersion: '0.1.9',
  notes: 'Faster start and calmer reconnects.',
  pubDate: '2026-12-01 09:30:00 +00:00',
};

const e2e = setUpE2E();
let work: string;
let bundle: StaticServer;
const contexts: BrowserContext[] = [];

before(async () => {
  work = mkdtempSync(path.join(os.tmpdir(), 'corvane-e2e-updates-'));
  const key = path.join(work, 'update.key');
  execFileSync('minisign', ['-G', '-W', '-p', `${key}.pub`, '-s', key], { stdio: 'ignore' });
  execFileSync('npx', ['vite', 'build', '--logLevel', 'warn', '--outDir', path.join(work, 'client'), '--emptyOutDir'], {
    cwd: ROOT,
    stdio: ['ignore', 'ignore', 'inherit'],
    env: { ...process.env, CORVANE_UPDATE_PUBLIC_KEY: readFileSync(`${key}.pub`).toString('base64') },
  });
  bundle = await serveBundle(path.join(work, 'client'));
});

after(async () => {
  for (const context of contexts) await context.close().catch(() => undefined);
  await bundle?.close();
  rmSync(work, { recursive: true, force: true });
});

interface OpenOptions {
  seed?: ReplaySeed;
  /** Without the replayed host: a plain browser, signed in as this demo user when given. */
  host?: boolean;
  signedInAs?: string;
  locale?: string;
  viewport?: { width: number; height: number };
}

async function open(options: OpenOptions = {}): Promise<Page> {
  await e2e.start();
  const context = await e2e.browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 800 },
    locale: options.locale ?? 'en-US',
  });
  contexts.push(context);
  if (options.host !== false) await installReplayedHost(context, options.seed);
  const page = await context.newPage();
  page.on('pageerror', (error) => e2e.pageErrors.push(String(error)));
  if (options.signedInAs) await openSignedIn(page, bundle.url + '/', options.signedInAs);
  else await page.goto(bundle.url + '/', { waitUntil: 'load' });
  return page;
}

async function shot(page: Page, name: string) {
  // The bar's fill eases to its new width.
  await page.waitForTimeout(250);
  await e2e.screenshot(page, name);
}

const screen = (page: Page): Locator => page.locator('[data-testid="startup-update"]');
const text = async (locator: Locator) => (await locator.textContent())?.trim() ?? '';
const barWidth = (page: Page) =>
  page.locator('.startup-update__fill').evaluate((fill) => (fill as HTMLElement).style.width);

test('the start-up screen checks, downloads with progress, finishes, and offers Retry and Skip after a failure', async () => {
  const page = await open();
  await screen(page).waitFor();
  assert.equal(await text(page.locator('.startup-update__title')), 'Preparing Corvane');
  assert.equal(await text(page.locator('.startup-update__detail')), 'Checking for a new release...');
  assert.equal(await text(page.locator('.startup-update__meta')), 'Checking the update service');
  assert.equal(
    await page.locator('.startup-update__bar').getAttribute('class'),
    'startup-update__bar is-indeterminate',
  );
  assert.deepEqual(await page.locator('.startup-update button').allTextContents(), ['Skip and continue to the app']);
  assert.equal(await page.locator('.login-stage form').count(), 0, 'nothing else shows while checking');
  await shot(page, 'updates-startup-checking-en-1280x800');

  await answerHeld(page, 'check_for_app_update', { value: RELEASE });
  await page.locator('.startup-update.is-downloading').waitFor();
  assert.equal(await text(page.locator('.startup-update__title')), 'Updating Corvane · v0.2.0');
  assert.equal(await text(page.locator('.startup-update__detail')), 'Faster start and calmer reconnects.');
  assert.equal(await page.locator('.startup-update button').count(), 0, 'no button while downloading');

  await emitHostEvent(page, EVENT, progress('started', { contentLength: 3 * 1024 * 1024, downloadedBytes: 0 }));
  await emitHostEvent(
    page,
    EVENT,
    progress('progress', { contentLength: 3 * 1024 * 1024, chunkLength: 65536, downloadedBytes: 65536 }),
  );
  assert.equal(await text(page.locator('.startup-update__meta')), '2% completed');
  assert.equal(await barWidth(page), '8%', 'a barely started bar stays visible');
  await emitHostEvent(
    page,
    EVENT,
    progress('progress', { contentLength: 3 * 1024 * 1024, chunkLength: 983040, downloadedBytes: 1048576 }),
  );
  assert.equal(await text(page.locator('.startup-update__detail')), '1.0 MB / 3.0 MB downloaded');
  assert.equal(await text(page.locator('.startup-update__meta')), '33% completed');
  assert.equal(await barWidth(page), '33%');
  await shot(page, 'updates-startup-downloading-en-1280x800');
  await page.setViewportSize({ width: 900, height: 600 });
  await shot(page, 'updates-startup-downloading-en-900x600');

  await emitHostEvent(page, EVENT, progress('finished'));
  assert.equal(
    await text(page.locator('.startup-update__detail')),
    'Finishing installation. The app will restart shortly.',
  );
  assert.equal(await text(page.locator('.startup-update__meta')), '100% completed');

  await emitHostEvent(page, EVENT, progress('error'));
  await answerHeld(page, 'install_app_update', { error: 'Güncelleme indirilemedi veya kurulamadı.' });
  await page.locator('.startup-update.is-error').waitFor();
  assert.equal(await text(page.locator('.startup-update__title')), 'The update could not be completed');
  assert.equal(
    await text(page.locator('.startup-update__detail')),
    'There was a problem downloading the update. Please try again.',
  );
  assert.equal(
    await text(page.locator('.startup-update__meta')),
    'A newer release is mandatory, so it needs to be retried before continuing.',
  );
  assert.deepEqual(await page.locator('.startup-update button').allTextContents(), [
    'Retry',
    'Skip and continue to the app',
  ]);
  await shot(page, 'updates-startup-error-en-900x600');
  await page.setViewportSize({ width: 1280, height: 800 });

  // Retry runs the whole flow again; this time there is nothing newer and the sign-in page opens.
  await page.getByRole('button', { name: 'Retry' }).click();
  await page.locator('.startup-update.is-checking').waitFor();
  await answerHeld(page, 'check_for_app_update', { value: null });
  await screen(page).waitFor({ state: 'detached' });
  await page.locator('.login-stage form').waitFor();
  const calls = await hostCalls(page);
  assert.equal(calls.filter((c) => c === 'check_for_app_update').length, 2);
  assert.equal(calls.filter((c) => c === 'install_app_update').length, 1);
});

test('without a size the bar stays indeterminate; in Turkish; Skip lets the user in during a check', async () => {
  const page = await open({ locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  await answerHeld(page, 'check_for_app_update', { value: { ...RELEASE, notes: '   ' } });
  await page.locator('.startup-update.is-downloading').waitFor();
  assert.equal(await text(page.locator('.startup-update__detail')), 'Yeni bir sürüm bulundu. İndirme başlıyor...');
  await emitHostEvent(page, EVENT, progress('started', { downloadedBytes: 0 }));
  await emitHostEvent(page, EVENT, progress('progress', { chunkLength: 1536, downloadedBytes: 1536 }));
  assert.equal(await text(page.locator('.startup-update__detail')), '1,5 KB indirildi');
  assert.equal(await text(page.locator('.startup-update__meta')), 'İndirme ilerlemesi hazırlanıyor');
  assert.match((await page.locator('.startup-update__bar').getAttribute('class')) ?? '', /is-indeterminate/);
  await shot(page, 'updates-startup-unknown-size-tr-900x600');
  await emitHostEvent(page, EVENT, progress('finished'));
  assert.equal(await barWidth(page), '100%');
  assert.equal(await text(page.locator('.startup-update__meta')), '%100 tamamlandı');
  await answerHeld(page, 'install_app_update', { error: 'Güncelleme indirilemedi veya kurulamadı.' });
  await page.getByRole('button', { name: 'Atla ve uygulamaya devam et' }).click();
  await page.locator('.login-stage form').waitFor();

  // A download of unknown size that fails leaves a still bar behind, not one that looks busy.
  const stalled = await open({ locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  await answerHeld(stalled, 'check_for_app_update', { value: RELEASE });
  await emitHostEvent(stalled, EVENT, progress('started', { downloadedBytes: 0 }));
  await emitHostEvent(stalled, EVENT, progress('progress', { chunkLength: 65536, downloadedBytes: 65536 }));
  await emitHostEvent(stalled, EVENT, progress('error'));
  await answerHeld(stalled, 'install_app_update', { error: 'Güncelleme indirilemedi veya kurulamadı.' });
  await stalled.locator('.startup-update.is-error').waitFor();
  assert.equal(await text(stalled.locator('.startup-update__title')), 'Güncelleme tamamlanamadı');
  assert.equal(
    await stalled.locator('.startup-update__fill').evaluate((fill) => getComputedStyle(fill).animationName),
    'none',
  );
  await shot(stalled, 'updates-startup-error-tr-900x600');

  // A check that fails lets the user in without a word.
  const second = await open();
  await answerHeld(second, 'check_for_app_update', { error: 'Güncelleme kontrolü zaman aşımına uğradı.' });
  await second.locator('.login-stage form').waitFor();
  assert.equal(await screen(second).count(), 0);
  assert.equal(await second.locator('.toast-card').count(), 0);
});

async function openUpdatesSection(page: Page): Promise<Locator> {
  await page.locator('.user-panel').waitFor({ timeout: 30_000 });
  await page
    .locator('.user-panel')
    .getByRole('button', { name: /^(Settings|Ayarlar)$/ })
    .click();
  await page
    .locator('.user-settings')
    .getByRole('button', { name: /^(Application|Uygulama)$/ })
    .click();
  const section = page.locator('.settings-updates');
  await section.scrollIntoViewIfNeeded();
  return section;
}

test('the settings check, show and install a release, with their toasts', async () => {
  const session = await signInDemo('deniz');
  const page = await open({
    seed: {
      credentials: {
        accessToken: session.accessToken,
        refreshToken: session.refreshToken,
        user: JSON.stringify(session.user),
      },
    },
  });
  await answerHeld(page, 'check_for_app_update', { value: null });
  const section = await openUpdatesSection(page);
  assert.match(
    await text(section),
    /Current version v0\.1\.9\. You can check for and install new releases from here\./,
  );
  const check = section.getByRole('button', { name: 'Check for updates' });

  await check.click();
  assert.equal(await text(section.locator('.settings-updates__check')), 'Checking...');
  assert.equal(await section.locator('.settings-updates__check').isDisabled(), true);
  await answerHeld(page, 'check_for_app_update', { value: null });
  await page.locator('.toast-card', { hasText: 'You are already using the latest version.' }).waitFor();

  await check.click();
  await answerHeld(page, 'check_for_app_update', { error: 'Güncelleme kontrolü yapılamadı.' });
  await page.locator('.toast-card', { hasText: 'Update check failed' }).waitFor();

  await check.click();
  await answerHeld(page, 'check_for_app_update', { error: 'Updater yapılandırması okunamadı.' });
  await page.locator('.toast-card', { hasText: 'The updater is not configured yet.' }).waitFor();

  await check.click();
  await answerHeld(page, 'check_for_app_update', { value: RELEASE });
  await page.locator('.toast-card', { hasText: 'v0.2.0 is ready. You can download and install it now.' }).waitFor();
  await section.getByText('Update available: v0.2.0').waitFor();
  assert.equal(
    await text(section.locator('.settings-updates__release .settings-note')),
    'Published on December 01, 2026. Faster start and calmer reconnects.',
  );
  await page.waitForFunction(() => document.querySelector('.toast-card') === null, undefined, { timeout: 15_000 });
  await section.evaluate((element) => element.scrollIntoView({ block: 'end' }));
  await shot(page, 'updates-settings-available-en-1280x800');

  const install = section.getByRole('button', { name: 'Install v0.2.0' });
  await install.click();
  await page
    .locator('.toast-card', { hasText: 'Downloading v0.2.0. The app will restart after installation.' })
    .waitFor();
  assert.equal(await text(section.locator('.settings-updates__install')), 'Downloading...');
  assert.equal(await check.isDisabled(), true, 'no check while installing');
  // The start-up screen stays away while the settings install.
  await emitHostEvent(page, EVENT, progress('started', { contentLength: 100, downloadedBytes: 0 }));
  assert.equal(await screen(page).count(), 0);
  await page.setViewportSize({ width: 900, height: 600 });
  await section.evaluate((element) => element.scrollIntoView({ block: 'start' }));
  await shot(page, 'updates-settings-installing-en-900x600');
  await answerHeld(page, 'install_app_update', { error: 'Güncelleme indirilemedi veya kurulamadı.' });
  await page.locator('.toast-card', { hasText: 'Update installation failed' }).waitFor();
  assert.equal(await section.locator('.settings-updates__install').isDisabled(), false);
  assert.deepEqual(e2e.pageErrors, []);
});

test('outside the host the section says the updater is not set up and calls nothing', async () => {
  const page = await open({ host: false, signedInAs: 'mert', locale: 'tr-TR' });
  assert.equal(await screen(page).count(), 0);
  const section = await openUpdatesSection(page);
  assert.match(
    await text(section),
    /Güncelleme adresi ve genel anahtar ayarlandığında güncellemeler burada görünecek\./,
  );
  await section.getByRole('button', { name: 'Güncellemeleri denetle' }).click();
  await page.locator('.toast-card', { hasText: 'Güncelleyici henüz ayarlanmadı.' }).waitFor();
  await section.evaluate((element) => element.scrollIntoView({ block: 'end' }));
  await shot(page, 'updates-settings-browser-tr-1280x800');
});
