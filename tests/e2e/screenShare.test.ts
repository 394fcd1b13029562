// Screen share and camera end to end: the browser build in Chromium (fake screen and camera, the
// capture prompt answered by the fake UI) against devservice and a real media server. One user
// shares; the other sees the LIVE badge and the stream view with the right labels; a profile
// change while live restarts the capture with the new size and the new encoder limits; the end of
// the share reaches both; a camera turned on and off is seen by the other user.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchBrowser } from './support/browser.ts';
import { MEDIA_BROWSER_ARGS, setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { openSignedIn, type DemoSession } from './support/session.ts';
import { installVoiceProbes } from './support/voiceProbe.ts';

const MEDIA_ARGS = [...MEDIA_BROWSER_ARGS, '--auto-select-desktop-capture-source=Entire screen'];
const e2e = setUpE2E({ media: true, browserArgs: MEDIA_ARGS });
let browserB: Browser;
const contexts: BrowserContext[] = [];

interface Side {
  page: Page;
  session: DemoSession;
}

/** A signed-in window that records every display capture it asks for. */
async function side(
  browser: Browser,
  username: string,
  locale: string,
  viewport: { width: number; height: number },
): Promise<Side> {
  const context = await browser.newContext({ viewport, locale });
  contexts.push(context);
  await installVoiceProbes(context);
  await context.addInitScript(`
    localStorage.setItem('corvane-settings', JSON.stringify({ state: { noiseSuppressionEnabled: false, roomSoundEffectsVolume: 0 }, version: 1 }));
    window.__displayCaptures = [];
    const original = navigator.mediaDevices.getDisplayMedia.bind(navigator.mediaDevices);
    navigator.mediaDevices.getDisplayMedia = (constraints) => {
      window.__displayCaptures.push(JSON.parse(JSON.stringify(constraints ?? {})));
      return original(constraints);
    };
  `);
  const page = await context.newPage();
  page.on('pageerror', (error) => e2e.pageErrors.push(String(error)));
  const session = await openSignedIn(page, e2e.baseUrl + '/', username);
  await waitForWorkspace(page);
  await page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
  await page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
  return { page, session };
}

/** The encoder limits of the page's outgoing video (the screen share is its only one). */
async function videoEncoding(page: Page): Promise<{ maxBitrate?: number; maxFramerate?: number }[]> {
  return page.evaluate(() => {
    const w = window as unknown as { __pcs: RTCPeerConnection[] };
    const out: { maxBitrate?: number; maxFramerate?: number }[] = [];
    for (const pc of w.__pcs) {
      if (pc.connectionState === 'closed') continue;
      for (const sender of pc.getSenders()) {
        if (sender.track?.kind !== 'video' || sender.track.readyState !== 'live') continue;
        for (const encoding of sender.getParameters().encodings ?? [])
          out.push({ maxBitrate: encoding.maxBitrate, maxFramerate: encoding.maxFramerate });
      }
    }
    return out;
  });
}

/** The stream view's video really plays frames. */
async function playing(page: Page): Promise<void> {
  await page.waitForFunction(
    () => {
      const video = document.querySelector<HTMLVideoElement>('.stream-view__video video');
      return video !== null && video.videoWidth > 0 && video.currentTime > 0;
    },
    null,
    { timeout: 20_000 },
  );
}

let a: Side;
let b: Side;

before(async () => {
  await e2e.start();
  browserB = await launchBrowser(MEDIA_ARGS);
});

after(async () => {
  for (const context of contexts) await context.close().catch(() => undefined);
  await browserB?.close();
});

test('a screen share is seen live by the other user with its labels, restarts with a new profile, and ends for both', async () => {
  a = await side(e2e.browser, 'deniz', 'en-US', { width: 1280, height: 800 });
  b = await side(browserB, 'john', 'tr-TR', { width: 900, height: 600 });
  await b.page.waitForFunction(() => document.querySelectorAll('.voice-view.is-live .voice-card').length === 2, null, {
    timeout: 20_000,
  });

  // deniz opens the dialog from the user panel and starts with the default profile.
  await a.page.locator('.user-voice__button.is-share').click();
  const dialog = a.page.locator('.share-dialog');
  await dialog.waitFor();
  assert.match(await dialog.innerText(), /Connected channel: Lounge/);
  assert.match(await dialog.innerText(), /1080p • 30 FPS/);
  await e2e.screenshot(a.page, 'share-dialog-1280');
  await dialog.getByRole('button', { name: 'Start stream' }).click();
  await dialog.waitFor({ state: 'detached', timeout: 20_000 });
  await a.page.locator('.stream-view[data-local="true"]').waitFor({ timeout: 20_000 });
  assert.equal(await a.page.locator('.stream-view h1').innerText(), 'You are live');
  const [first] = await a.page.evaluate(
    () => (window as unknown as { __displayCaptures: unknown[] }).__displayCaptures,
  );
  assert.deepEqual((first as { video: Record<string, unknown> }).video.width, { ideal: 1920 });
  assert.deepEqual((first as { video: Record<string, unknown> }).video.height, { ideal: 1080 });
  assert.equal((first as { audio: unknown }).audio, false);
  await a.page.waitForFunction(() => document.querySelector('.user-voice__button.is-share.is-live') !== null);

  // john sees the LIVE badge next to deniz and opens the stream from it.
  const badge = b.page.locator(`.voice-participants [data-user-id="${a.session.user.id}"] .live-badge`);
  await badge.waitFor({ timeout: 20_000 });
  assert.equal(await badge.innerText(), 'CANLI');
  await badge.click();
  const view = b.page.locator(`.stream-view[data-user-id="${a.session.user.id}"]`);
  await view.waitFor();
  assert.equal(await view.locator('h1').innerText(), `${a.session.user.displayName} yayında`);
  const subtitle = await view.locator('.stream-view__subtitle').innerText();
  assert.match(subtitle, /· Lounge$/);
  assert.equal(await view.locator('.stream-view__live').innerText(), 'Canlı');
  assert.equal(await view.locator('.stream-view__people').innerText(), 'Ses kanalı: 2 kişi');
  await playing(b.page);
  await playing(a.page);
  await e2e.screenshot(a.page, 'share-live-local-1280');
  await e2e.screenshot(b.page, 'share-live-remote-tr-900');

  // The sender's encoder follows the 1080p/30 profile.
  const before720 = await videoEncoding(a.page);
  assert.ok(
    before720.some((e) => e.maxBitrate === 5_000_000 && e.maxFramerate === 30),
    JSON.stringify(before720),
  );

  // 720p at 60 fps while live: the capture restarts with the new size and the encoder with its limits.
  await a.page.locator('.stream-view__settings').click();
  await dialog.waitFor();
  await dialog.locator('[data-resolution="720p"]').click();
  await a.page.waitForFunction(
    () => (window as unknown as { __displayCaptures: unknown[] }).__displayCaptures.length === 2,
    null,
    { timeout: 20_000 },
  );
  await dialog.locator('[data-frame-rate="60"]').click();
  await a.page.waitForFunction(
    () => (window as unknown as { __displayCaptures: unknown[] }).__displayCaptures.length === 3,
    null,
    { timeout: 20_000 },
  );
  await dialog.locator('.share-dialog__chip.is-live').waitFor({ timeout: 20_000 });
  assert.match(await dialog.innerText(), /720p • 60 FPS/);
  const captures = await a.page.evaluate(
    () => (window as unknown as { __displayCaptures: { video: Record<string, unknown> }[] }).__displayCaptures,
  );
  assert.deepEqual(
    [captures[2].video.width, captures[2].video.height, captures[2].video.frameRate],
    [{ ideal: 1280 }, { ideal: 720 }, 60],
  );
  await a.page.waitForFunction(
    () => {
      const w = window as unknown as { __pcs: RTCPeerConnection[] };
      return w.__pcs.some((pc) =>
        pc
          .getSenders()
          .some(
            (s) =>
              s.track?.kind === 'video' &&
              s.track.readyState === 'live' &&
              (s.getParameters().encodings ?? []).some((e) => e.maxBitrate === 4_000_000 && e.maxFramerate === 60),
          ),
      );
    },
    null,
    { timeout: 20_000 },
  );
  const settings = await a.page.evaluate(() => {
    const w = window as unknown as { __pcs: RTCPeerConnection[] };
    for (const pc of w.__pcs)
      for (const s of pc.getSenders())
        if (s.track?.kind === 'video' && s.track.readyState === 'live')
          return { hint: s.track.contentHint, ...s.track.getSettings() };
    return null;
  });
  assert.equal(settings?.hint, 'motion');
  await a.page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  // The restarted share reaches john again (its badge opens it).
  await badge.waitFor({ timeout: 20_000 });
  if ((await view.count()) === 0) await badge.click();
  await view.waitFor();
  await playing(b.page);

  // deniz ends the stream: both views return to the channel, and the badge goes.
  await a.page.locator('.stream-view__stop').click();
  await a.page.locator('.stream-view').waitFor({ state: 'detached', timeout: 10_000 });
  await a.page.locator('.voice-view.is-live').waitFor();
  await b.page.locator('.stream-view').waitFor({ state: 'detached', timeout: 10_000 });
  await b.page.locator('.voice-view.is-live').waitFor();
  await badge.waitFor({ state: 'detached' });
  await a.page.locator('.toast-card', { hasText: 'The stream ended.' }).waitFor();

  // john's dialog, in Turkish on the small window: ready to stream with the default profile.
  await b.page.locator('.user-voice__button.is-share').click();
  const tr = b.page.locator('.share-dialog');
  await tr.waitFor();
  assert.match(await tr.innerText(), /Bağlı kanal: Lounge/);
  assert.match(await tr.innerText(), /Hazır/);
  await e2e.screenshot(b.page, 'share-dialog-tr-900');
  await b.page.keyboard.press('Escape');
  await tr.waitFor({ state: 'detached' });
});

test('a camera turned on and off is seen by the other user', async () => {
  const cameraButton = a.page.locator('.voice-view__camera');
  assert.equal(await cameraButton.innerText(), 'Turn camera on');
  const cameraLog: string[] = [];
  a.page.on('console', (message) => {
    if (message.text().includes('camera')) cameraLog.push(message.text());
  });
  await cameraButton.click();
  await a.page
    .locator('.voice-view__camera[aria-pressed="true"]')
    .waitFor({ timeout: 40_000 })
    .catch(async (error: Error) => {
      const toastTexts = await a.page.locator('.toast-card').allInnerTexts();
      throw new Error(`${error.message}; toasts: ${JSON.stringify(toastTexts)}; log: ${JSON.stringify(cameraLog)}`);
    });
  const remoteCard = b.page.locator(`.voice-card[data-user-id="${a.session.user.id}"]`);
  await remoteCard.locator('.voice-card__camera video').waitFor({ timeout: 20_000 });
  assert.equal(await remoteCard.locator('.voice-card__badge.is-camera').innerText(), 'Kamera açık');
  await b.page.waitForFunction(
    (id) => {
      const video = document.querySelector<HTMLVideoElement>(
        `.voice-card[data-user-id="${id}"] .voice-card__camera video`,
      );
      return video !== null && video.videoWidth > 0;
    },
    a.session.user.id,
    { timeout: 20_000 },
  );
  await a.page.locator('.voice-card__camera video').first().waitFor();
  await e2e.screenshot(a.page, 'camera-on-1280');
  await e2e.screenshot(b.page, 'camera-on-tr-900');

  await a.page.locator('.voice-view__camera').click();
  await a.page.locator('.voice-view__camera[aria-pressed="false"]').waitFor({ timeout: 20_000 });
  await remoteCard.locator('.voice-card__camera').waitFor({ state: 'detached', timeout: 20_000 });
  await remoteCard.locator('.voice-card__avatar').waitFor();
  assert.equal(await remoteCard.locator('.voice-card__badge.is-camera').count(), 0);
});
