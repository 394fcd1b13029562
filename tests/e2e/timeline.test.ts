// The message timeline in the browser build against the local service: grouped messages with day
// dividers, replies and mentions; paging older messages without moving what is on screen; a
// reaction another user adds arriving live; a refused delete keeping the message with the
// service's reason; and a link that asks first and never moves the page away.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { BrowserContext, Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import {
  channelIdsOf,
  json,
  serviceCall,
  signInDemo,
  testControl,
  until,
  type DemoSession,
} from './support/session.ts';

const e2e = setUpE2E();
let context: BrowserContext;
let page: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string> = {};

async function post(session: DemoSession, channel: string, content: string): Promise<{ id: string }> {
  return json(
    await serviceCall(session, 'POST', `/channels/${channelIds[channel]}/messages`, {
      content,
      replyToMessageId: null,
      attachments: [],
    }),
  );
}

const channelRow = (name: string): Locator => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);
const messageRow = (id: string): Locator => page.locator(`.channel-view .message-row[data-message-id="${id}"]`);

async function openChannel(name: string): Promise<void> {
  await channelRow(name).click();
  await page
    .locator(`.channel-view[data-channel-id="${channelIds[name]}"] .message-row`)
    .first()
    .waitFor({ timeout: 15_000 });
}

before(async () => {
  await e2e.start();
  mert = await signInDemo('mert');
  channelIds = await channelIdsOf(mert, 'Corvane Lounge');
  // Enough history in #random for more than one page, from several people (the service limits
  // how fast one person may post).
  const writers = [mert, ...(await Promise.all(['ayse', 'john', 'emma', 'oliver'].map((name) => signInDemo(name))))];
  for (let index = 1; index <= 70; index++)
    await post(writers[index % writers.length], 'random', `History line ${index}`);

  ({ context, page, session: deniz } = await e2e.signedInPage('deniz'));
  await channelRow('general').waitFor({ timeout: 20_000 });
});

test('messages show under their author and date, with replies and mentions', async () => {
  const first = await post(mert, 'general', 'Two quick notes:');
  const second = await post(mert, 'general', 'the second one joins the first.');
  await openChannel('general');
  await messageRow(second.id).waitFor({ timeout: 10_000 });

  assert.match((await messageRow(first.id).getAttribute('class'))!, /has-header/);
  assert.match((await messageRow(second.id).getAttribute('class'))!, /is-continuation/);
  assert.equal(await messageRow(second.id).locator('.message-row__author').count(), 0);
  assert.ok((await page.locator('.channel-view .timeline-day-divider').count()) >= 1, 'the first day has its divider');

  const reply = page.locator('.channel-view .message-row', { hasText: 'Yes, Friday at 20:00.' });
  assert.match(await reply.locator('.message-reply-preview').innerText(), /Is the stage event still on for Friday\?/);
  const welcome = page.locator('.channel-view .message-row', { hasText: 'Welcome to the lounge!' });
  const pills = await welcome.locator('.message-mention-pill').allInnerTexts();
  assert.equal(pills.length, 2);
  for (const pill of pills) assert.match(pill, /^@\S/);
  assert.ok(!pills.some((pill) => pill.includes('<@')), 'tokens never show raw');
  await e2e.screenshot(page, 'timeline-1280x800-en');
});

test('loading older messages keeps the message on screen where it was', async () => {
  await openChannel('random');
  const rows = page.locator('.channel-view .message-row');
  await page.locator('.channel-view .timeline-load-more').waitFor({ timeout: 10_000 });
  // Up to just short of where older messages load, until the rows there are laid out; then "Load
  // more": the row at the viewport's top is the one to watch.
  await page.evaluate(() => {
    document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!.scrollTop = 150;
  });
  await page.waitForTimeout(300);
  const watched = await page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!;
    const top = scroller.getBoundingClientRect().top;
    const row = Array.from(scroller.querySelectorAll<HTMLElement>('.message-row')).find(
      (element) => element.getBoundingClientRect().bottom > top + 1,
    )!;
    const first = scroller.querySelector<HTMLElement>('.message-row')!.dataset.messageId!;
    scroller.querySelector<HTMLButtonElement>('.timeline-load-more button')!.click();
    return { id: row.dataset.messageId!, first, offset: row.getBoundingClientRect().top - top };
  });
  // The older page is in when rows older than the first loaded one appear above it.
  await page.waitForFunction(
    (first) => document.querySelector<HTMLElement>('.channel-view .message-row')?.dataset.messageId !== first,
    watched.first,
    { timeout: 10_000 },
  );
  await page.waitForTimeout(150);
  const offsetAfter = await page.evaluate((id) => {
    const scroller = document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!;
    const row = scroller.querySelector<HTMLElement>(`.message-row[data-message-id="${id}"]`)!;
    return row.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
  }, watched.id);
  assert.ok(
    Math.abs(offsetAfter - watched.offset) <= 1,
    `the watched row moved from ${watched.offset} to ${offsetAfter}`,
  );
  // Only the rows near the view are in the page, however many are loaded.
  assert.ok((await rows.count()) < 70, `${await rows.count()} rows in the page`);
});

test("away from the end another's message shows the new-messages bar; the user's own brings the view to the end", async () => {
  await openChannel('random');
  await page.evaluate(() => {
    document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!.scrollTop = 400;
  });
  await page.waitForTimeout(200);
  const theirs = await post(mert, 'random', 'Something new while you read');
  await page.locator('.channel-view .timeline-new-bar', { hasText: 'New messages below' }).waitFor({ timeout: 10_000 });
  const mine = await post(deniz, 'random', 'My own answer');
  await messageRow(mine.id).waitFor({ timeout: 10_000 });
  await messageRow(theirs.id).waitFor({ timeout: 10_000 });
  await page.waitForFunction(
    () => {
      const scroller = document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!;
      return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight < 120;
    },
    null,
    { timeout: 10_000 },
  );
  assert.equal(await page.locator('.channel-view .timeline-new-bar').count(), 0);
});

test('a reaction another user adds appears without reloading', async () => {
  await openChannel('random');
  const target = await post(mert, 'random', 'React to this one');
  await messageRow(target.id).waitFor({ timeout: 10_000 });
  await json(
    await serviceCall(mert, 'PUT', `/channels/${channelIds.random}/messages/${target.id}/reactions/me`, {
      unicodeEmoji: '🔥',
    }),
  );
  const pill = messageRow(target.id).getByRole('button', { name: 'Reacted with 🔥, 1 person' });
  await pill.waitFor({ timeout: 10_000 });
  assert.doesNotMatch((await pill.getAttribute('class'))!, /is-current-user/);
});

test('a delete the service refuses keeps the message and shows why', async () => {
  await openChannel('random');
  const own = await post(deniz, 'random', 'Delete me if you can');
  await messageRow(own.id).waitFor({ timeout: 10_000 });
  await testControl('POST', '/failures', {
    method: 'DELETE',
    path: `/api/channels/${channelIds.random}/messages/${own.id}`,
    status: 403,
    code: 'messages.operation_forbidden',
    message: 'refused',
  });
  try {
    await messageRow(own.id).hover();
    await messageRow(own.id).getByRole('button', { name: 'Delete' }).click();
    const confirm = page.getByRole('alertdialog');
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await page
      .locator('.toast-card.is-error', { hasText: 'You do not have permission for this action.' })
      .waitFor({ timeout: 10_000 });
    assert.equal(await messageRow(own.id).count(), 1, 'the message stays');
    await confirm.getByRole('button', { name: 'Cancel' }).click();
    const stored = await json<{ messages: { id: string }[] }>(
      await serviceCall(deniz, 'GET', `/channels/${channelIds.random}/messages?limit=5`),
    );
    assert.ok(stored.messages.some((message) => message.id === own.id));
  } finally {
    await testControl('DELETE', '/failures');
  }
});

test('a link asks for confirmation and opens in a new tab, never in the page', async () => {
  await openChannel('random');
  const startUrl = page.url();
  const withLink = await post(deniz, 'random', 'Read the guide at https://example.com/guide.');
  await messageRow(withLink.id).waitFor({ timeout: 10_000 });
  const link = messageRow(withLink.id).locator('.message-inline-link');
  assert.equal(await link.innerText(), 'https://example.com/guide');
  await link.click();
  const dialog = page.getByRole('dialog', { name: 'You are leaving Corvane' });
  await dialog.waitFor();
  assert.ok((await dialog.innerText()).includes('example.com'));
  await e2e.screenshot(page, 'timeline-link-1280x800-en');
  assert.equal(page.url(), startUrl);
  assert.equal(context.pages().length, 1, 'nothing opened before confirming');

  // The outside address is answered here, so the test never leaves the machine.
  await context.route('https://example.com/**', (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>Guide</title>' }),
  );
  const opened = context.waitForEvent('page');
  await dialog.getByRole('button', { name: 'Open link' }).click();
  const tab = await opened;
  await tab.waitForURL('https://example.com/guide');
  assert.equal(await tab.evaluate(() => window.opener), null);
  await tab.close();
  await dialog.waitFor({ state: 'detached' });
  assert.equal(page.url(), startUrl);
  assert.equal(await page.locator('.toast-card.is-error', { hasText: 'The link could not be opened.' }).count(), 0);
  assert.deepEqual(e2e.pageErrors, []);
});

test('a long channel read back to its start and down again keeps a bounded list and shows every message, none twice', async () => {
  await json(await testControl('POST', `/channels/${channelIds.rules}/history`, { count: 420 }));
  const newest = (
    await json<{ messages: { id: string }[] }>(
      await serviceCall(mert, 'GET', `/channels/${channelIds.rules}/messages?limit=1`),
    )
  ).messages[0].id;
  await openChannel('rules');
  const rows = page.locator(`.channel-view[data-channel-id="${channelIds.rules}"] .message-row`);
  const scroller = page.locator('.channel-view .timeline-scroller');
  const loadMore = page.locator('.channel-view .timeline-load-more');
  const rowIds = () => rows.evaluateAll((found) => found.map((row) => row.getAttribute('data-message-id') ?? ''));
  const seen: string[] = [];
  const note = async () => {
    for (const id of await rowIds()) if (!seen.includes(id)) seen.push(id);
  };

  for (let step = 0; step < 20 && (await loadMore.count()) > 0; step++) {
    const first = await rows.first().getAttribute('data-message-id');
    await scroller.evaluate((element) => (element.scrollTop = 0));
    await until(
      async () => (await rows.first().getAttribute('data-message-id')) !== first || (await loadMore.count()) === 0,
      'an older page',
    );
    assert.ok((await rows.count()) <= 200, 'at most 200 rows are kept');
  }
  assert.match(await rows.first().innerText(), /History 1 of 420/);
  assert.equal(
    await page.locator('.timeline-new-bar').count(),
    1,
    'the newest are not loaded: the bar leads back to them',
  );

  // Down again a part of a view at a time, as a reader scrolls: newer pages come in at the end.
  const frames = () =>
    page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  for (let step = 0; step < 400 && !(await rowIds()).includes(newest); step++) {
    await note();
    const last = await rows.last().getAttribute('data-message-id');
    const moved = await scroller.evaluate((element) => {
      const before = element.scrollTop;
      element.scrollTop += element.clientHeight * 0.6;
      return element.scrollTop !== before;
    });
    await frames();
    if (!moved) await until(async () => (await rows.last().getAttribute('data-message-id')) !== last, 'a newer page');
    assert.ok((await rows.count()) <= 200, 'at most 200 rows are kept');
  }
  await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
  await frames();
  await note();
  const ids = await rowIds();
  assert.equal(ids[ids.length - 1], newest);
  assert.equal(new Set(ids).size, ids.length, 'no message twice');
  // Every history message was on screen on the way down.
  assert.ok(seen.length >= 420, `every message was on the way down (${seen.length})`);
  await until(
    async () => (await page.locator('.timeline-new-bar').count()) === 0,
    'the bar to go once the newest are in',
  );
  assert.deepEqual(e2e.pageErrors, []);
});

test('screenshots in English and Turkish at two sizes', async () => {
  for (const [locale, width, height] of [
    ['en-US', 900, 600],
    ['tr-TR', 1280, 800],
    ['tr-TR', 900, 600],
  ] as const) {
    await e2e.withSignedInPage('deniz', { viewport: { width, height }, locale }, async ({ page: view }) => {
      await view.locator('.channel-sidebar [data-channel-name="general"]').click();
      await view.locator('.channel-view .message-row').first().waitFor({ timeout: 15_000 });
      await view.waitForTimeout(300);
      await e2e.screenshot(view, `timeline-${width}x${height}-${locale.slice(0, 2)}`);
    });
  }
});
