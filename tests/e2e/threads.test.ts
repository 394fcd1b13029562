// Threads and forums in the browser build against the local service: starting a thread from a
// message and posting in it; another member's new thread arriving live in the channel's strip;
// a post created in a forum channel and opened, and another member's post arriving live; a link in
// a forum post asking for confirmation in place; the thread panel and the forum in Turkish in a
// small window.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, json, serviceCall, signInDemo, until, type DemoSession } from './support/session.ts';

interface ThreadInfo {
  id: string;
  name: string;
  rootMessageId: string | null;
  messageCount: number;
}

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string> = {};

const channelRow = (p: Page, name: string): Locator => p.locator(`.channel-sidebar [data-channel-name="${name}"]`);

async function openChannel(p: Page, name: string): Promise<void> {
  await channelRow(p, name).click();
  await p.locator(`[data-channel-id="${channelIds[name]}"]`).first().waitFor({ timeout: 15_000 });
}

async function threadsOf(channel: string): Promise<ThreadInfo[]> {
  return (
    await json<{ threads: ThreadInfo[] }>(
      await serviceCall(deniz, 'GET', `/channels/${channelIds[channel]}/threads?archived=false&limit=25`),
    )
  ).threads;
}

before(async () => {
  await e2e.start();
  mert = await signInDemo('mert');
  channelIds = await channelIdsOf(mert, 'Corvane Lounge');
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  await channelRow(page, 'general').waitFor({ timeout: 20_000 });
});

test('a thread started from a message opens beside the channel, takes a reply, and badges its message', async () => {
  const root = await json<{ id: string }>(
    await serviceCall(mert, 'POST', `/channels/${channelIds.general}/messages`, {
      content: 'Who wants to plan the spring meetup?',
      replyToMessageId: null,
      attachments: [],
    }),
  );
  // The message reaches the client (the channel shows it unread) before the channel is opened: the
  // first page then replaces what arrived alone, and the view starts at its end.
  await until(
    async () => /is-unread/.test((await channelRow(page, 'general').getAttribute('class')) ?? ''),
    'general to show the new message unread',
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
  await e2e.screenshot(page, 'threads-start-1280x800');
  await dialog.getByRole('button', { name: 'Start' }).click();

  const panel = page.locator('.thread-panel');
  await panel.getByRole('heading', { name: 'Spring meetup' }).waitFor({ timeout: 10_000 });
  const thread = await until(
    async () => (await threadsOf('general')).find((entry) => entry.name === 'Spring meetup'),
    'the new thread',
  );
  assert.equal(thread.rootMessageId, root.id);

  await panel.locator('.composer__input').fill('Count me in for the planning.');
  await panel.locator('.composer__input').press('Enter');
  await panel.locator('.message-row', { hasText: 'Count me in for the planning.' }).waitFor({ timeout: 10_000 });
  const inThread = await json<{ messages: { content: string }[] }>(
    await serviceCall(deniz, 'GET', `/channels/${thread.id}/messages?limit=50`),
  );
  assert.deepEqual(
    inThread.messages.map((message) => message.content),
    ['Count me in for the planning.'],
  );
  // The reply went to the thread only.
  assert.equal(
    await page
      .locator('.channel-view__body > .timeline .message-row', { hasText: 'Count me in for the planning.' })
      .count(),
    0,
  );

  const badge = row.locator('.message-thread-badge');
  await badge.waitFor();
  assert.match((await badge.textContent()) ?? '', /Spring meetup\s*1 message$/);
  await e2e.screenshot(page, 'threads-panel-1280x800');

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

  await json(
    await serviceCall(mert, 'POST', `/channels/${channelIds.general}/threads`, {
      name: 'Live from Mert',
      rootMessageId: null,
      autoArchiveMinutes: 1440,
    }),
  );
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
  await form
    .getByRole('textbox', { name: 'What do you want to discuss?' })
    .fill('Share a screenshot of what you are working on.');
  await form.getByRole('button', { name: 'Open post' }).click();

  const panel = page.locator('.thread-panel');
  await panel.getByRole('heading', { name: 'Weekly design review' }).waitFor({ timeout: 10_000 });
  await panel
    .locator('.message-row', { hasText: 'Share a screenshot of what you are working on.' })
    .waitFor({ timeout: 10_000 });
  const card = forum.locator('.forum-post-card', { hasText: 'Weekly design review' });
  assert.equal(await card.count(), 1);
  await e2e.screenshot(page, 'forum-1280x800');

  // The hub's echo of our own post reloads the list and leaves the post open.
  await page.waitForTimeout(500);
  assert.equal(await panel.getByRole('heading', { name: 'Weekly design review' }).count(), 1);
  await panel.getByRole('button', { name: 'Close' }).click();

  await json(
    await serviceCall(mert, 'POST', `/channels/${channelIds.ideas}/forum/posts`, {
      name: 'Pinned rules for ideas',
      content: 'Keep one idea per post.',
      tagIds: [],
    }),
  );
  const live = forum.locator('.forum-post-card', { hasText: 'Pinned rules for ideas' });
  await live.waitFor({ timeout: 10_000 });
  assert.match((await forum.locator('.forum-post-card').first().textContent()) ?? '', /Pinned rules for ideas/);
  await live.click();
  await panel.locator('.message-row', { hasText: 'Keep one idea per post.' }).waitFor({ timeout: 10_000 });
  await panel.getByRole('button', { name: 'Close' }).click();
});

test('a link in a forum post asks for confirmation right there, and nowhere later', async () => {
  await json(
    await serviceCall(mert, 'POST', `/channels/${channelIds.ideas}/forum/posts`, {
      name: 'Reading list',
      content: 'Start with https://example.com/ideas-guide',
      tagIds: [],
    }),
  );
  await openChannel(page, 'ideas');
  await page.locator('.forum-post-card', { hasText: 'Reading list' }).click();
  const link = page.locator('.thread-panel .message-inline-link', { hasText: 'https://example.com/ideas-guide' });
  await link.waitFor({ timeout: 10_000 });
  await link.click();
  const dialog = page.getByRole('dialog', { name: 'You are leaving Corvane' });
  await dialog.waitFor({ timeout: 5_000 });
  await e2e.screenshot(page, 'forum-link-1280x800');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await dialog.waitFor({ state: 'detached' });

  await openChannel(page, 'general');
  await page.waitForTimeout(300);
  assert.equal(await page.getByRole('dialog').count(), 0, 'no confirmation follows into another channel');
});

test('threads and the forum in Turkish in a small window', async () => {
  await e2e.withSignedInPage(
    'deniz',
    { viewport: { width: 900, height: 600 }, locale: 'tr-TR' },
    async ({ page: p }) => {
      await channelRow(p, 'general').waitFor({ timeout: 20_000 });
      await openChannel(p, 'general');
      await p.locator('.channel-view .thread-toggle').click();
      await p.locator('.thread-strip__chip', { hasText: 'Spring meetup' }).click();
      const panel = p.locator('.thread-panel');
      await panel.getByText('Alt başlık', { exact: true }).waitFor({ timeout: 10_000 });
      await panel.locator('.message-row').first().waitFor({ timeout: 10_000 });
      const box = (await panel.boundingBox())!;
      assert.ok(box.x >= 0 && box.x + box.width <= 900, 'the panel fits the window');
      await e2e.screenshot(p, 'threads-panel-tr-900x600');

      await openChannel(p, 'ideas');
      await p.locator('.forum-view').getByRole('button', { name: 'Yeni gönderi' }).click();
      await p.locator('.forum-post-card').first().waitFor();
      await e2e.screenshot(p, 'forum-tr-900x600');
      await p.locator('.forum-post-card', { hasText: 'Reading list' }).click();
      await p.locator('.thread-panel .message-inline-link').first().click({ timeout: 10_000 });
      await p.locator('.external-link-dialog').waitFor({ timeout: 5_000 });
      await e2e.screenshot(p, 'forum-link-tr-900x600');
    },
  );
  assert.deepEqual(e2e.pageErrors, []);
});
