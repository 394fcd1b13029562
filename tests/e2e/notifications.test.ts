// Notifications in the browser build against the local service: another user's mention raises the
// channel's mention badge and the bell live, opening the channel clears both (here and on the
// service), and an item opened from the notification center lands on its channel and message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';
import type { DevService } from '../../devservice/src/index.ts';
import { launchBrowser } from './support/browser.ts';
import { startServiceForBrowser } from './support/devService.ts';
import { openSignedIn, serviceCall, signInDemo, type DemoSession } from './support/session.ts';
import { serveBundle, type StaticServer } from './support/staticServer.ts';

const bundleDir = path.resolve(import.meta.dirname, '../../build/client');
const screenshotDir = path.resolve(import.meta.dirname, '../../build/screenshots');

let service: DevService;
let server: StaticServer;
let browser: Browser;
let context: BrowserContext;
let page: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string>;
const pageErrors: string[] = [];

async function json<T>(response: Response): Promise<T> {
  if (!response.ok) throw new Error(`${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

const row = (name: string): Locator => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);
const mentionBadge = (name: string): Locator => row(name).locator('.channel-row__mentions');
const bell = (): Locator => page.getByRole('button', { name: 'Bildirimleri aç' });
const bellBadge = (): Locator => bell().locator('.ui-badge');

async function bellCount(): Promise<string | null> {
  return (await bellBadge().count()) === 0 ? null : bellBadge().textContent();
}

/** Waits until `read` gives `expected`, then checks it (so a failure names the last value seen). */
async function eventually<T>(read: () => Promise<T>, expected: T, what: string): Promise<void> {
  const deadline = Date.now() + 10_000;
  let last = await read();
  while (last !== expected && Date.now() < deadline) {
    await page.waitForTimeout(100);
    last = await read();
  }
  assert.equal(last, expected, what);
}

async function serviceUnread(): Promise<number> {
  return (await json<{ unreadCount: number }>(await serviceCall(deniz, 'GET', '/notifications/unread-count'))).unreadCount;
}

async function mentionDeniz(channel: string, text: string): Promise<{ id: string }> {
  return json(await serviceCall(mert, 'POST', `/channels/${channelIds[channel]}/messages`, { content: `${text} <@${deniz.user.id}>` }));
}

before(async () => {
  service = await startServiceForBrowser();
  server = await serveBundle(bundleDir);
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await mkdir(screenshotDir, { recursive: true });
  deniz = await openSignedIn(page, server.url + '/', 'deniz');
  mert = await signInDemo('mert');
  const servers = await json<{ id: string; name: string }[]>(await serviceCall(deniz, 'GET', '/servers'));
  const loungeId = servers.find((entry) => entry.name === 'Corvane Lounge')!.id;
  const channels = await json<{ id: string; name: string }[]>(await serviceCall(deniz, 'GET', `/servers/${loungeId}/channels`));
  channelIds = Object.fromEntries(channels.map((channel) => [channel.name, channel.id]));
  await row('general').waitFor({ timeout: 20_000 });
  await page.evaluate(() => document.fonts.ready);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await service?.close();
});

test("another user's mention raises the channel's mention badge and the bell live", async () => {
  await row('random').click();
  await page.waitForFunction(() => document.querySelector('[data-channel-name="random"]')?.classList.contains('is-active'));
  // The seed leaves one mention in #general and a friend request unread.
  assert.equal(await mentionBadge('general').textContent(), '1');
  assert.equal(await bellCount(), '2');

  await mentionDeniz('general', 'Are you around?');
  await eventually(() => mentionBadge('general').textContent(), '2', 'the mention badge of #general');
  await eventually(bellCount, '3', 'the bell');
  assert.equal(await mentionBadge('random').count(), 0, 'the open channel has no badge');
});

test('opening the channel clears its mention badge and its part of the bell', async () => {
  await row('general').click();
  await page.waitForFunction(() => document.querySelector('[data-channel-name="general"]')?.classList.contains('is-active'));
  await eventually(() => mentionBadge('general').count(), 0, 'the mention badge of #general');
  await eventually(bellCount, '1', 'the bell keeps the friend request');
  await eventually(serviceUnread, 1, 'the service read the mentions too');

  // A mention in the channel on screen is read at once: no badge, no bell, nothing unread.
  await mentionDeniz('general', 'Right here');
  await page.locator('.message-row', { hasText: 'Right here' }).waitFor({ timeout: 10_000 });
  await eventually(serviceUnread, 1, 'the mention on screen was marked read on the service');
  assert.equal(await mentionBadge('general').count(), 0);
  assert.equal(await bellCount(), '1');
});

test('an item opened from the notification center lands on its channel and message', async () => {
  const message = await mentionDeniz('random', 'Have a look at this idea');
  await eventually(bellCount, '2', 'the bell counts the new mention');
  await page.locator('.server-rail__home').click();
  await page.locator('.workspace-page.is-friends').waitFor();

  await bell().click();
  const center = page.getByRole('dialog', { name: /Notifications/ });
  await center.waitFor();
  const item = center.locator('.notification-item', { hasText: 'Have a look at this idea' });
  assert.match((await item.textContent())!, /Mert Kaya mentioned you/);
  assert.match((await item.textContent())!, /Corvane Lounge • #random/);
  await page.screenshot({ path: path.join(screenshotDir, 'notifications-1280x800.png') });

  await item.locator('.notification-item__open').click();
  await center.waitFor({ state: 'detached' });
  await page.waitForFunction(() => document.querySelector('[data-channel-name="random"]')?.classList.contains('is-active'), null, { timeout: 10_000 });
  await page.locator(`.message-row.is-highlighted[data-message-id="${message.id}"]`).waitFor({ timeout: 10_000 });
  await eventually(bellCount, '1', 'the opened item is read');
  await eventually(serviceUnread, 1, 'and read on the service');
  assert.deepEqual(pageErrors, []);
});

test('the center in Turkish on a small window', async () => {
  const small = await browser.newContext({ viewport: { width: 900, height: 600 }, locale: 'tr-TR' });
  try {
    const turkish = await small.newPage();
    await openSignedIn(turkish, server.url + '/', 'deniz');
    await turkish.locator('.channel-sidebar .channel-row').first().waitFor({ timeout: 20_000 });
    await turkish.getByRole('button', { name: 'Bildirimleri aç' }).click();
    const center = turkish.getByRole('dialog', { name: /Bildirimler/ });
    await center.waitFor();
    assert.ok(await center.getByRole('button', { name: 'Okundu olarak işaretle', exact: true }).isEnabled());
    const box = (await center.boundingBox())!;
    assert.ok(box.y >= 0 && box.y + box.height <= 600 && box.x + box.width <= 900, 'the panel fits the window');
    await turkish.screenshot({ path: path.join(screenshotDir, 'notifications-tr-900x600.png') });
  } finally {
    await small.close();
  }
});
