// Threads and forums in the browser build against the local service: starting a thread from a
// message and posting in it; another member's new thread arriving live in the channel's strip;
// a post created in a forum channel and opened, and another member's post arriving live; the
// thread panel and the forum in Turkish in a small window.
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

const bundleDir = path.resolve(process.env.CORVANE_BUNDLE_DIR ?? path.resolve(import.meta.dirname, '../../build/client'));
const screenshotDir = path.resolve(import.meta.dirname, '../../build/screenshots');

interface ThreadInfo {
  id: string;
  name: string;
  rootMessageId: string | null;
  messageCount: number;
}

let service: DevService;
let server: StaticServer;
let browser: Browser;
let context: BrowserContext;
let page: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string> = {};
const pageErrors: string[] = [];

async function json<T>(response: Response): Promise<T> {
  if (!response.ok) throw new Error(`${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

const channelRow = (p: Page, name: string): Locator => p.locator(`.channel-sidebar [data-channel-name="${name}"]`);

async function openChannel(p: Page, name: string): Promise<void> {
  await channelRow(p, name).click();
  await p.locator(`[data-channel-id="${channelIds[name]}"]`).first().waitFor({ timeout: 15_000 });
}

async function threadsOf(channel: string): Promise<ThreadInfo[]> {
  return (await json<{ threads: ThreadInfo[] }>(await serviceCall(deniz, 'GET', `/channels/${channelIds[channel]}/threads?archived=false&limit=25`))).threads;
}

async function until<T>(read: () => Promise<T | undefined | null | false>, what: string, timeoutMs = 10_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

before(async () => {
  service = await startServiceForBrowser();
  server = await serveBundle(bundleDir);
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await mkdir(screenshotDir, { recursive: true });

  mert = await signInDemo('mert');
  const servers = await json<{ id: string; name: string }[]>(await serviceCall(mert, 'GET', '/servers'));
  const loungeId = servers.find((entry) => entry.name === 'Corvane Lounge')!.id;
  const channels = await json<{ id: string; name: string }[]>(await serviceCall(mert, 'GET', `/servers/${loungeId}/channels`));
  channelIds = Object.fromEntries(channels.map((channel) => [channel.name, channel.id]));

  deniz = await openSignedIn(page, server.url + '/', 'deniz');
  await channelRow(page, 'general').waitFor({ timeout: 20_000 });
  await page.evaluate(() => document.fonts.ready);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await service?.close();
});

test('a thread started from a message opens beside the channel, takes a reply, and badges its message', async () => {
  const root = await json<{ id: string }>(
    await serviceCall(mert, 'POST', `/channels/${channelIds.general}/messages`, { content: 'Who wants to plan the spring meetup?', replyToMessageId: null, attachments: [] }),
  );
  await openChannel(page, 'general');
  const row = page.locator(`.channel-view .message-row[data-message-id="${root.id}"]`);
  await row.waitFor({ timeout: 10_000 });
  await row.hover();
  await row.locator('[data-action="thread"]').click();

  const dialog = page.getByRole('dialog', { name: 'Start a thread' });
  const name = dialog.getByRole('textbox', { name: 'Thread name' });
  assert.equal(await name.inputValue(), 'Who wants to plan the spring meetup?');
  await name.fill('Spring meetup');
  await dialog.getByRole('radio', { name: 'Archive after 1 week' }).click();
  await page.screenshot({ path: path.join(screenshotDir, 'threads-start-1280x800.png') });
  await dialog.getByRole('button', { name: 'Start' }).click();

  const panel = page.locator('.thread-panel');
  await panel.getByRole('heading', { name: 'Spring meetup' }).waitFor({ timeout: 10_000 });
  const thread = await until(async () => (await threadsOf('general')).find((entry) => entry.name === 'Spring meetup'), 'the new thread');
  assert.equal(thread.rootMessageId, root.id);

  await panel.locator('.composer__input').fill('Count me in for the planning.');
  await panel.locator('.composer__input').press('Enter');
  await panel.locator('.message-row', { hasText: 'Count me in for the planning.' }).waitFor({ timeout: 10_000 });
  const inThread = await json<{ messages: { content: string }[] }>(await serviceCall(deniz, 'GET', `/channels/${thread.id}/messages?limit=50`));
  assert.deepEqual(
    inThread.messages.map((message) => message.content),
    ['Count me in for the planning.'],
  );
  // The reply went to the thread only.
  assert.equal(await page.locator('.channel-view__body > .timeline .message-row', { hasText: 'Count me in for the planning.' }).count(), 0);

  const badge = row.locator('.message-thread-badge');
  await badge.waitFor();
  assert.match((await badge.textContent()) ?? '', /Spring meetup\s*1 message$/);
  await page.screenshot({ path: path.join(screenshotDir, 'threads-panel-1280x800.png') });

  await panel.getByRole('button', { name: 'Close' }).click();
  await panel.waitFor({ state: 'detached' });
  await badge.click();
  await panel.getByRole('heading', { name: 'Spring meetup' }).waitFor();
  await panel.getByRole('button', { name: 'Close' }).click();
});

test("another member's new thread shows up live in the channel's strip", async () => {
  await openChannel(page, 'general');
  const toggle = page.locator('.channel-view .thread-toggle');
  await toggle.click();
  const strip = page.locator('.thread-strip');
  await strip.waitFor();
  const before = await strip.locator('.thread-strip__chip').count();

  await json(await serviceCall(mert, 'POST', `/channels/${channelIds.general}/threads`, { name: 'Live from Mert', rootMessageId: null, autoArchiveMinutes: 1440 }));
  const chip = strip.locator('.thread-strip__chip', { hasText: 'Live from Mert' });
  await chip.waitFor({ timeout: 10_000 });
  assert.equal(await strip.locator('.thread-strip__chip').count(), before + 1);
  // Newest activity first.
  assert.match((await strip.locator('.thread-strip__chip').first().textContent()) ?? '', /Live from Mert/);
  assert.equal(await toggle.locator('.thread-toggle__count').textContent(), String(before + 1));

  await chip.click();
  await page.locator('.thread-panel').getByRole('heading', { name: 'Live from Mert' }).waitFor();
  await page.locator('.thread-panel').getByRole('button', { name: 'Close' }).click();
});

test('a forum post is created and opened, and another member’s post arrives live', async () => {
  await openChannel(page, 'ideas');
  const forum = page.locator('.forum-view');
  await forum.waitFor();
  await forum.getByRole('button', { name: 'New post' }).click();
  const form = forum.getByRole('form', { name: 'New post' });
  await form.getByRole('textbox', { name: 'Post title' }).fill('Weekly design review');
  await form.getByRole('textbox', { name: 'What do you want to discuss?' }).fill('Share a screenshot of what you are working on.');
  await form.getByRole('button', { name: 'Open post' }).click();

  const panel = page.locator('.thread-panel');
  await panel.getByRole('heading', { name: 'Weekly design review' }).waitFor({ timeout: 10_000 });
  await panel.locator('.message-row', { hasText: 'Share a screenshot of what you are working on.' }).waitFor({ timeout: 10_000 });
  const card = forum.locator('.forum-post-card', { hasText: 'Weekly design review' });
  assert.equal(await card.count(), 1);
  await page.screenshot({ path: path.join(screenshotDir, 'forum-1280x800.png') });

  // The hub's echo of our own post reloads the list and leaves the post open.
  await page.waitForTimeout(500);
  assert.equal(await panel.getByRole('heading', { name: 'Weekly design review' }).count(), 1);
  await panel.getByRole('button', { name: 'Close' }).click();

  await json(await serviceCall(mert, 'POST', `/channels/${channelIds.ideas}/forum/posts`, { name: 'Pinned rules for ideas', content: 'Keep one idea per post.', tagIds: [] }));
  const live = forum.locator('.forum-post-card', { hasText: 'Pinned rules for ideas' });
  await live.waitFor({ timeout: 10_000 });
  assert.match((await forum.locator('.forum-post-card').first().textContent()) ?? '', /Pinned rules for ideas/);
  await live.click();
  await panel.locator('.message-row', { hasText: 'Keep one idea per post.' }).waitFor({ timeout: 10_000 });
  await panel.getByRole('button', { name: 'Close' }).click();
});

test('threads and the forum in Turkish in a small window', async () => {
  const small = await browser.newContext({ viewport: { width: 900, height: 600 }, locale: 'tr-TR' });
  const p = await small.newPage();
  p.on('pageerror', (error) => pageErrors.push(String(error)));
  try {
    await openSignedIn(p, server.url + '/', 'deniz');
    await channelRow(p, 'general').waitFor({ timeout: 20_000 });
    await openChannel(p, 'general');
    await p.locator('.channel-view .thread-toggle').click();
    await p.locator('.thread-strip__chip', { hasText: 'Spring meetup' }).click();
    const panel = p.locator('.thread-panel');
    await panel.getByText('Alt başlık', { exact: true }).waitFor({ timeout: 10_000 });
    await panel.locator('.message-row').first().waitFor({ timeout: 10_000 });
    const box = (await panel.boundingBox())!;
    assert.ok(box.x >= 0 && box.x + box.width <= 900, 'the panel fits the window');
    await p.screenshot({ path: path.join(screenshotDir, 'threads-panel-tr-900x600.png') });

    await openChannel(p, 'ideas');
    await p.locator('.forum-view').getByRole('button', { name: 'Yeni gönderi' }).click();
    await p.locator('.forum-post-card').first().waitFor();
    await p.screenshot({ path: path.join(screenshotDir, 'forum-tr-900x600.png') });
  } finally {
    await small.close();
  }
  assert.deepEqual(pageErrors, []);
});
