// The emoji picker as two users meet it: Deniz (English, 1280x800) finds "thumbs" by search and
// reacts, and Mert sees the reaction; Mert (Turkish, 900x600) gets a clear error when the emoji
// data does not load, retries, and picks from a category into the composer; the recently used
// emoji and the skin tone come back after a reload. The picker stays inside the window without a
// horizontal scrollbar or a cut-off column at both sizes, in both languages.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { loungePair, openLoungeChannel } from './support/loungePair.ts';
import { json, serviceCall } from './support/session.ts';

const e2e = setUpE2E();
const pair = loungePair(e2e);
const CHANNEL = 'random';

const picker = (page: Page) => page.locator('.emoji-picker');

function focusedMatches(page: Page, selector: string): Promise<boolean> {
  return page.evaluate((css) => document.activeElement?.matches(css) ?? false, selector);
}

/** What a user would see wrong in the picker's layout at the page's size. */
async function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    const root = document.querySelector<HTMLElement>('.emoji-picker')!;
    const grid = root.querySelector<HTMLElement>('.emoji-picker__grid')!;
    const box = root.getBoundingClientRect();
    if (box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight)
      faults.push(`outside the window: ${JSON.stringify(box)}`);
    if (grid.scrollWidth > grid.clientWidth)
      faults.push(`horizontal overflow ${grid.scrollWidth} > ${grid.clientWidth}`);
    const edge = grid.getBoundingClientRect().left + grid.clientWidth;
    const cut = [...grid.querySelectorAll<HTMLElement>('.emoji-picker__item')].filter(
      (item) => item.getBoundingClientRect().right > edge + 0.5,
    );
    if (cut.length > 0) faults.push(`${cut.length} emoji cut off at the right edge`);
    if (root.querySelectorAll('.emoji-picker__item').length > 400) faults.push('more emoji drawn than the view shows');
    return faults;
  });
}

async function checkAtBothSizes(page: Page, name: string): Promise<void> {
  for (const [width, height] of [
    [1280, 800],
    [900, 600],
  ]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(100);
    assert.deepEqual(await layoutFaults(page), [], `${name} at ${width}x${height}`);
    await e2e.screenshot(page, `emoji-picker-${name}-${width}x${height}`);
  }
}

async function postAsDeniz(content: string): Promise<string> {
  const answer = await serviceCall(pair.deniz, 'POST', `/channels/${pair.lounge[CHANNEL]}/messages`, {
    content,
    replyToMessageId: null,
    attachments: [],
  });
  return (await json<{ id: string }>(answer)).id;
}

async function openReactionPicker(page: Page, messageId: string): Promise<void> {
  const row = page.locator(`.message-row[data-message-id="${messageId}"]`);
  await row.waitFor({ timeout: 10_000 });
  await row.hover();
  await row.getByRole('toolbar', { name: 'Message actions' }).getByRole('button', { name: 'Add reaction' }).click();
  await picker(page).waitFor();
}

test('Deniz searches "thumbs", reacts from the keyboard, and Mert sees the reaction', async () => {
  const { denizPage, mertPage } = pair;
  await openLoungeChannel(pair, denizPage, CHANNEL);
  await openLoungeChannel(pair, mertPage, CHANNEL);
  const messageId = await postAsDeniz(`Friday plans ${Date.now()}`);

  await openReactionPicker(denizPage, messageId);
  assert.ok(await focusedMatches(denizPage, '.emoji-picker__search'), 'the search field has the focus');
  // Every category of the data set is offered, named in the interface language.
  await picker(denizPage).getByRole('button', { name: 'Animals & nature' }).waitFor();
  await checkAtBothSizes(denizPage, 'en');
  await denizPage.setViewportSize({ width: 1280, height: 800 });

  await denizPage.keyboard.type('thumbs');
  const results = picker(denizPage).locator('.emoji-picker__item');
  await results
    .first()
    .and(denizPage.getByRole('button', { name: 'React with thumbs up' }))
    .waitFor();
  assert.equal(await results.nth(1).getAttribute('aria-label'), 'React with thumbs down');
  await e2e.screenshot(denizPage, 'emoji-picker-en-search');

  // Down enters the grid, Right and Left move in it, Enter picks; the focus goes back to the opener.
  await denizPage.keyboard.press('ArrowDown');
  await denizPage.keyboard.press('ArrowRight');
  await denizPage.keyboard.press('ArrowLeft');
  assert.equal(
    await denizPage.evaluate(() => document.activeElement?.getAttribute('aria-label')),
    'React with thumbs up',
  );
  await denizPage.keyboard.press('Enter');
  await picker(denizPage).waitFor({ state: 'detached' });

  const mertPill = mertPage.locator(`.message-row[data-message-id="${messageId}"] .reaction-pill`, { hasText: '👍' });
  await mertPill.waitFor({ timeout: 10_000 });
  assert.match(await mertPill.innerText(), /1/);
  const ownPill = denizPage.locator(`.message-row[data-message-id="${messageId}"] .reaction-pill.is-current-user`, {
    hasText: '👍',
  });
  await ownPill.waitFor();

  // Escape closes the picker and gives the focus back.
  await openReactionPicker(denizPage, messageId);
  await denizPage.keyboard.press('Escape');
  await picker(denizPage).waitFor({ state: 'detached' });
  assert.ok(!(await focusedMatches(denizPage, 'body')), 'the focus went back into the page');
});

test('the recently used emoji comes first after a reload, in the skin tone chosen', async () => {
  const { denizPage } = pair;
  await denizPage.reload({ waitUntil: 'load' });
  await waitForWorkspace(denizPage);
  await openLoungeChannel(pair, denizPage, CHANNEL);
  const messageId = await postAsDeniz(`Saturday plans ${Date.now()}`);
  await openReactionPicker(denizPage, messageId);
  const first = picker(denizPage).locator('.emoji-picker__item').first();
  await picker(denizPage).locator('.emoji-picker__heading').first().filter({ hasText: 'Recently used' }).waitFor();
  // The recent row shows at once; its names come with the emoji data a moment later.
  await picker(denizPage).locator('.emoji-picker__item[aria-label="React with thumbs up"]').first().waitFor();
  assert.equal(await first.getAttribute('aria-label'), 'React with thumbs up');

  await picker(denizPage).getByRole('button', { name: 'Skin tone: Default' }).click();
  await picker(denizPage).getByRole('radio', { name: 'Medium-dark' }).click();
  assert.equal(await first.innerText(), '👍🏾');
  await first.click();
  await denizPage
    .locator(`.message-row[data-message-id="${messageId}"] .reaction-pill`, { hasText: '👍🏾' })
    .waitFor({ timeout: 10_000 });

  await denizPage.reload({ waitUntil: 'load' });
  await waitForWorkspace(denizPage);
  await openLoungeChannel(pair, denizPage, CHANNEL);
  await openReactionPicker(denizPage, messageId);
  await picker(denizPage).getByRole('button', { name: 'Skin tone: Medium-dark' }).waitFor();
  await picker(denizPage).locator('.emoji-picker__item').first().filter({ hasText: '👍🏾' }).waitFor();
  await denizPage.keyboard.press('Escape');
});

test('in Turkish: a failed load says so and retries, and a category pick goes into the composer', async () => {
  const { mertPage } = pair;
  await mertPage.evaluate(() => {
    const raw = localStorage.getItem('corvane-settings');
    const stored = raw ? JSON.parse(raw) : { version: 1, state: {} };
    localStorage.setItem(
      'corvane-settings',
      JSON.stringify({ ...stored, state: { ...stored.state, localePreference: 'tr' } }),
    );
  });
  await mertPage.route('**/assets/emojiDataSet-*.js', (route) => route.abort());
  await mertPage.reload({ waitUntil: 'load' });
  await waitForWorkspace(mertPage);
  await openLoungeChannel(pair, mertPage, CHANNEL);

  await mertPage.locator('.composer').getByRole('button', { name: 'Emoji' }).click();
  const error = picker(mertPage).getByRole('alert');
  await error.filter({ hasText: 'Emojiler yüklenemedi.' }).waitFor({ timeout: 10_000 });
  await mertPage.unroute('**/assets/emojiDataSet-*.js');
  await error.getByRole('button', { name: 'Tekrar dene' }).click();

  const animals = picker(mertPage).getByRole('button', { name: 'Hayvanlar ve doğa' });
  await animals.click();
  await picker(mertPage).locator('.emoji-picker__heading', { hasText: 'Hayvanlar ve doğa' }).waitFor();
  await checkAtBothSizes(mertPage, 'tr');
  await mertPage.setViewportSize({ width: 900, height: 600 });
  await picker(mertPage).getByRole('button', { name: 'monkey face', exact: true }).click();
  await picker(mertPage).waitFor({ state: 'detached' });
  assert.equal(await mertPage.locator('.composer .composer__input').inputValue(), '🐵');

  // A Turkish category word finds the category's emoji too.
  await mertPage.locator('.composer').getByRole('button', { name: 'Emoji' }).click();
  await mertPage.keyboard.type('yiyecek');
  await picker(mertPage).getByRole('button', { name: 'hamburger', exact: true }).waitFor();
  await e2e.screenshot(mertPage, 'emoji-picker-tr-search');
  await mertPage.keyboard.press('Escape');
  await picker(mertPage).waitFor({ state: 'detached' });
});
