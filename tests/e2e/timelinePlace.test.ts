// Where the timeline puts the reader, in the browser build against the local service: a jump (a
// search result loaded as a context page, or one inside the loaded stretch) brings its message to the
// middle of the view; a reader at the end stays there when an image finishes loading after its row
// was laid out; and one "New" divider stands at the first unread message from someone else, with
// none for messages read as they arrive.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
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
let page: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string> = {};

async function post(
  session: DemoSession,
  channel: string,
  content: string,
  extra: Record<string, unknown> = {},
): Promise<{ id: string }> {
  return json(
    await serviceCall(session, 'POST', `/channels/${channelIds[channel]}/messages`, {
      content,
      replyToMessageId: null,
      attachments: [],
      ...extra,
    }),
  );
}

const channelRow = (name: string): Locator => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);
const messageRow = (id: string): Locator => page.locator(`.channel-view .message-row[data-message-id="${id}"]`);
const dividers = () => page.locator('.channel-view .timeline-unread-divider');

async function openChannel(name: string): Promise<void> {
  await channelRow(name).click();
  await page
    .locator(`.channel-view[data-channel-id="${channelIds[name]}"] .message-row`)
    .first()
    .waitFor({ timeout: 15_000 });
}

/** The row's middle against the scroller's: how far off centre, and whether it is wholly in view. */
async function placeOf(id: string): Promise<{ offCentre: number; inView: boolean }> {
  return page.evaluate((messageId) => {
    const scroller = document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!.getBoundingClientRect();
    const row = document
      .querySelector<HTMLElement>(`.channel-view .message-row[data-message-id="${messageId}"]`)!
      .getBoundingClientRect();
    return {
      offCentre: Math.abs(row.top + row.height / 2 - (scroller.top + scroller.height / 2)),
      inView: row.top >= scroller.top && row.bottom <= scroller.bottom,
    };
  }, id);
}

const distanceFromEnd = () =>
  page.evaluate(() => {
    const scroller = document.querySelector<HTMLElement>('.channel-view .timeline-scroller')!;
    return scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight;
  });

before(async () => {
  await e2e.start();
  mert = await signInDemo('mert');
  channelIds = await channelIdsOf(mert, 'Corvane Lounge');
  ({ page, session: deniz } = await e2e.signedInPage('deniz', { viewport: { width: 1280, height: 800 } }));
  await channelRow('general').waitFor({ timeout: 20_000 });
});

/** Opens the message search (Ctrl+Shift+F), looks for `query` and opens the first hit. */
async function jumpFromSearch(query: string): Promise<void> {
  await page.keyboard.press('Control+Shift+F');
  const input = page.locator('.message-search').getByRole('searchbox');
  await input.fill(query);
  await page.locator('.message-search__hit').first().waitFor({ timeout: 10_000 });
  await page.keyboard.press('Enter');
}

async function newestIn(channel: string): Promise<{ id: string; content: string }> {
  const answer = await json<{ messages: { id: string; content: string }[] }>(
    await serviceCall(mert, 'GET', `/channels/${channelIds[channel]}/messages?limit=1`),
  );
  return answer.messages[answer.messages.length - 1];
}

test('a jump brings its message to the middle of the view when it is loaded as a context page', async () => {
  const needle = await post(mert, 'rules', 'The haystack needle for jumping');
  await json(
    await testControl('POST', `/channels/${channelIds.rules}/messages`, {
      authorId: mert.user.id,
      count: 120,
      content: 'Hay after the needle',
    }),
  );
  await openChannel('general');

  await jumpFromSearch('haystack needle');
  await messageRow(needle.id).and(page.locator('.is-highlighted')).waitFor({ timeout: 10_000 });
  await until(async () => (await placeOf(needle.id)).offCentre < 40, 'the message in the middle of the view');
  assert.ok((await placeOf(needle.id)).inView);
  await e2e.screenshot(page, 'timeline-jump-1280x800-en');
});

test('after a jump far back, scrolling down reads newer pages in and the bar leads back to the newest message', async () => {
  const needle = await post(mert, 'rules', 'A far needle for the way back');
  await json(
    await testControl('POST', `/channels/${channelIds.rules}/messages`, {
      authorId: mert.user.id,
      count: 150,
      content: 'Straw piled on top',
    }),
  );
  const newest = await post(mert, 'rules', 'The newest word in rules');
  await openChannel('general');

  await jumpFromSearch('far needle');
  await messageRow(needle.id).and(page.locator('.is-highlighted')).waitFor({ timeout: 10_000 });
  const bar = page.locator('.channel-view .timeline-new-bar');
  await bar.waitFor({ timeout: 10_000 });
  assert.match(await bar.innerText(), /Jump to present/);
  assert.equal(await messageRow(newest.id).count(), 0, 'the newest message is not loaded with the context');

  // Scrolling to the end of what is loaded reads the next newer page in, below the reader.
  const loadedIds = () =>
    page.evaluate(() =>
      Array.from(document.querySelectorAll<HTMLElement>('.channel-view .message-row')).map(
        (row) => row.dataset.messageId,
      ),
    );
  const lastBefore = (await loadedIds()).at(-1);
  await page
    .locator('.channel-view .timeline-scroller')
    .evaluate((scroller) => scroller.scrollTo({ top: scroller.scrollHeight }));
  await until(async () => (await loadedIds()).at(-1) !== lastBefore, 'a newer page below the context');
  assert.ok((await distanceFromEnd()) > 100, 'the newer page goes below the reader, who is not carried to its end');

  await bar.click();
  await messageRow(newest.id).waitFor({ timeout: 10_000 });
  await until(async () => (await distanceFromEnd()) < 2, 'the view at the newest message');
  await bar.waitFor({ state: 'detached', timeout: 10_000 });
  assert.equal((await newestIn('rules')).id, newest.id);
  await e2e.screenshot(page, 'timeline-back-to-present-1280x800-en');

  // Back at the present, a new message is followed again.
  const live = await post(mert, 'rules', 'Live after the way back');
  await messageRow(live.id).waitFor({ timeout: 10_000 });
  await until(async () => (await distanceFromEnd()) < 2, 'the live message followed at the end');
});

test('a jump to a message inside the loaded stretch also brings it to the middle of the view', async () => {
  const target = await post(mert, 'general', 'A loaded needle a little way up');
  await json(
    await testControl('POST', `/channels/${channelIds.general}/messages`, {
      authorId: mert.user.id,
      count: 30,
      content: 'Chatter further down',
    }),
  );
  await openChannel('general');
  await messageRow(target.id).waitFor({ state: 'attached', timeout: 10_000 });
  await until(async () => (await distanceFromEnd()) < 2, 'the view at the end');
  assert.equal((await placeOf(target.id)).inView, false, 'the target starts out of view');

  const view = page.locator('.channel-view');
  await view.locator('.channel-search__input').fill('loaded needle');
  await view.locator('.search-panel .chat-panel__entry').first().click();
  await messageRow(target.id).and(page.locator('.is-highlighted')).waitFor({ timeout: 10_000 });
  await until(async () => (await placeOf(target.id)).offCentre < 40, 'the message in the middle of the view');
  assert.ok((await placeOf(target.id)).inView);
  await e2e.screenshot(page, 'timeline-jump-loaded-1280x800-en');
});

test('at the end, an image that finishes loading after its row was laid out keeps the view at the end', async () => {
  await openChannel('general');
  // The image answers late, once its row is on screen.
  const imageUrl = 'https://media.example.test/late-photo.svg';
  let release: () => void = () => undefined;
  const released = new Promise<void>((resolve) => (release = resolve));
  await page.context().route(imageUrl, async (route) => {
    await released;
    await route.fulfill({
      status: 200,
      contentType: 'image/svg+xml',
      body: '<svg xmlns="http://www.w3.org/2000/svg" width="480" height="360"><rect width="480" height="360" fill="#3a7"/></svg>',
    });
  });
  const own = await post(deniz, 'general', imageUrl, {
    linkPreview: { url: imageUrl, imageUrl, title: 'Late photo', siteName: null, description: null },
  });
  await messageRow(own.id).waitFor({ timeout: 10_000 });
  await until(async () => (await distanceFromEnd()) < 2, 'the view at the end before the image loads');
  const before = await messageRow(own.id).evaluate((row) => row.getBoundingClientRect().height);

  release();
  await page.waitForFunction((id) => {
    const image = document.querySelector<HTMLImageElement>(`.message-row[data-message-id="${id}"] img`);
    return !!image && image.complete && image.naturalHeight > 0;
  }, own.id);
  await until(
    async () => (await messageRow(own.id).evaluate((row) => row.getBoundingClientRect().height)) > before + 100,
    'the row to grow with its image',
  );
  await until(async () => (await distanceFromEnd()) < 2, 'the view to stay at the end');
  const bottom = await messageRow(own.id).evaluate((row) => {
    const scroller = row.closest('.timeline-scroller')!.getBoundingClientRect();
    return row.getBoundingClientRect().bottom - scroller.bottom;
  });
  assert.ok(bottom <= 1, `the image's row ends inside the view (${bottom} px below)`);
  await e2e.screenshot(page, 'timeline-image-at-end-1280x800-en');
});

test('one "New" divider at the first unread message from someone else; none for messages read as they arrive', async () => {
  // Everything in #random read first, at its end.
  await page.bringToFront();
  await openChannel('random');
  await until(
    async () => !/is-unread/.test((await channelRow('random').getAttribute('class')) ?? ''),
    'random to be read',
  );
  await page.waitForTimeout(500);
  await openChannel('general');
  // While Deniz is elsewhere: Mert writes, Deniz answers from another device, Mert writes again.
  const first = await post(mert, 'random', 'Unread from Mert');
  await post(deniz, 'random', 'My answer from the phone');
  await post(mert, 'random', 'And one more from Mert');
  await until(
    async () => /is-unread/.test((await channelRow('random').getAttribute('class')) ?? ''),
    'random to show unread',
  );

  await openChannel('random');
  await messageRow(first.id).waitFor({ timeout: 10_000 });
  assert.equal(await dividers().count(), 1, 'one divider, not one after the own answer too');
  const at = await dividers().evaluate((divider) =>
    divider.parentElement?.querySelector('.message-row')?.getAttribute('data-message-id'),
  );
  assert.equal(at, first.id, 'the divider stands at the first unread message');

  // Watching the end: what arrives now is read as it arrives.
  await page.bringToFront();
  const live = await post(mert, 'random', 'Seen as it arrives');
  await messageRow(live.id).waitFor({ timeout: 10_000 });
  assert.equal(await dividers().count(), 1, 'no divider for a message read as it arrives');

  // A channel with nothing unread, watched at the end: a new message brings no divider at all.
  await openChannel('rules');
  const watched = await post(mert, 'rules', 'Watched arrival in rules');
  await messageRow(watched.id).waitFor({ timeout: 10_000 });
  await page.waitForTimeout(300);
  assert.equal(await dividers().count(), 0);
  assert.deepEqual(e2e.pageErrors, []);
});
