// What someone using the app every day relies on, in the browser build against the local service:
// a message ends its author's typing line at once (channels and direct conversations); names
// people wrote keep their letters in the Turkish interface while its own labels take Turkish
// capitals; search and the quick switcher find text typed without accents or Turkish letters and
// mark what matched; and a reload brings the user back to the server and channel they had open.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { loungePair, openLoungeChannel, sidebarRow } from './support/loungePair.ts';
import { channelIdsOf, serviceCall } from './support/session.ts';

const e2e = setUpE2E();
const pair = loungePair(e2e);
const openChannel = (page: Page, name: string): Promise<void> => openLoungeChannel(pair, page, name);

/**
 * Mert types `text` into `composer` until Deniz's `typing` line names him, then sends it: the line
 * is gone as soon as the message (found by `row`) shows in Deniz's window.
 */
async function typingEndsWithMessage(composer: Locator, typing: Locator, row: Locator, text: string): Promise<void> {
  await composer.click();
  await composer.pressSequentially(text, { delay: 20 });
  await typing.waitFor({ timeout: 10_000 });
  await composer.press('Enter');
  await row.filter({ hasText: text }).waitFor({ timeout: 10_000 });
  // The line would otherwise stay for up to three seconds after the message.
  assert.equal(await typing.count(), 0, 'the typing line ended with the message');
}

test("a message ends its author's typing line at once, in a channel and in a direct conversation", async () => {
  await openChannel(pair.denizPage, 'general');
  await openChannel(pair.mertPage, 'general');
  await typingEndsWithMessage(
    pair.mertPage.locator('.channel-view .composer__input'),
    pair.denizPage.locator('.channel-view .typing-line', { hasText: 'Mert' }),
    pair.denizPage.locator('.channel-view .message-row'),
    'On my way to the meeting',
  );

  const openDirect = async (page: Page, name: string) => {
    await page.getByRole('button', { name: 'Home' }).click();
    await page.locator('.conversation-list .conversation-row', { hasText: name }).first().click();
    await page
      .locator('.conversation-view .conversation-header__title', { hasText: name })
      .waitFor({ timeout: 15_000 });
  };
  await openDirect(pair.denizPage, 'Mert Kaya');
  await openDirect(pair.mertPage, 'Deniz Yılmaz');
  await typingEndsWithMessage(
    pair.mertPage.locator('.conversation-composer textarea'),
    pair.denizPage.locator('.conversation-view .typing-line', { hasText: 'Mert' }),
    pair.denizPage.locator('.conversation-view .message-row'),
    'Back in five',
  );
  await e2e.screenshot(pair.denizPage, 'daily-direct-after-message-1280x800-en');
});

test("in Turkish, category and role names keep their letters while the interface's own labels take Turkish capitals", async () => {
  const shown = async (page: Page) => {
    await sidebarRow(page, 'general').waitFor({ timeout: 20_000 });
    const category = page.locator('.channel-sidebar .category-row__name', { hasText: /^information$/i });
    const role = page.locator('.member-column .member-group__title', { hasText: /^admin/i });
    await role.waitFor({ timeout: 15_000 });
    return { category: await category.innerText(), role: (await role.innerText()).split(' ')[0] };
  };
  await e2e.withSignedInPage('deniz', { locale: 'tr-TR' }, async ({ page }) => {
    assert.deepEqual(await shown(page), { category: 'Information', role: 'Admin' });
    // The interface's own uppercase label still follows Turkish rules ("Kanallar" → "KANALLAR").
    assert.equal(await page.locator('.channel-toolbar__title').innerText(), 'KANALLAR');
    await e2e.screenshot(page, 'daily-turkish-names-1280x800-tr');
  });
  await e2e.withSignedInPage('deniz', { locale: 'tr-TR', viewport: { width: 900, height: 600 } }, async ({ page }) => {
    await sidebarRow(page, 'general').waitFor({ timeout: 20_000 });
    await e2e.screenshot(page, 'daily-turkish-names-900x600-tr');
  });
  // English keeps the uppercase style, with English rules.
  await pair.denizPage.locator('.server-rail').getByRole('button', { name: 'Corvane Lounge' }).first().click();
  assert.deepEqual(await shown(pair.denizPage), { category: 'INFORMATION', role: 'ADMIN' });
});

test('the quick switcher and message search find words typed without accents or Turkish letters, and mark them', async () => {
  await serviceCall(pair.deniz, 'POST', `/channels/${pair.lounge.random}/messages`, {
    content: 'Toplantıdan sonra döneceğim, kulübe uğrarım.',
    replyToMessageId: null,
    attachments: [],
  });

  // The switcher lists the channels of servers opened in this run.
  await pair.denizPage.locator('.server-rail').getByRole('button', { name: 'Kod Kulübü' }).first().click();
  await sidebarRow(pair.denizPage, 'sohbet').waitFor({ timeout: 15_000 });
  await pair.denizPage.keyboard.press('Control+k');
  const switcher = pair.denizPage.getByRole('combobox');
  await switcher.fill('calisma');
  const row = pair.denizPage.locator('.quick-switcher__row', { hasText: 'Çalışma Odası' });
  await row.waitFor({ timeout: 5000 });
  assert.equal(await row.locator('mark.search-match').innerText(), 'Çalışma');
  await switcher.fill('kulub');
  assert.equal(
    await pair.denizPage
      .locator('.quick-switcher__row', { hasText: 'Kod Kulübü' })
      .locator('mark.search-match')
      .innerText(),
    'Kulüb',
  );
  await e2e.screenshot(pair.denizPage, 'daily-switcher-diacritics-1280x800-en');
  await pair.denizPage.keyboard.press('Escape');

  await pair.denizPage.keyboard.press('Control+Shift+F');
  const field = pair.denizPage.locator('.message-search').getByRole('searchbox');
  await field.fill('DONECEGIM');
  const hit = pair.denizPage.locator('.message-search__hit', { hasText: 'Toplantıdan sonra' });
  await hit.waitFor({ timeout: 10_000 });
  assert.deepEqual(await hit.locator('mark.search-match').allInnerTexts(), ['döneceğim']);
  await e2e.screenshot(pair.denizPage, 'daily-search-diacritics-1280x800-en');
  await pair.denizPage.keyboard.press('Escape');
});

test('a reload brings back the server and channel the user had open, and each server its own last channel', async () => {
  const game = await channelIdsOf(pair.deniz, 'Game Night');
  await pair.denizPage.locator('.server-rail').getByRole('button', { name: 'Corvane Lounge' }).first().click();
  await openChannel(pair.denizPage, 'random');
  await pair.denizPage.locator('.server-rail').getByRole('button', { name: 'Game Night' }).first().click();
  await sidebarRow(pair.denizPage, 'clips').click();
  await pair.denizPage.locator(`.channel-view[data-channel-id="${game.clips}"]`).waitFor({ timeout: 15_000 });

  await pair.denizPage.reload();
  await pair.denizPage.locator(`.channel-view[data-channel-id="${game.clips}"]`).waitFor({ timeout: 20_000 });
  await pair.denizPage.locator('.server-rail').getByRole('button', { name: 'Corvane Lounge' }).first().click();
  await pair.denizPage.locator(`.channel-view[data-channel-id="${pair.lounge.random}"]`).waitFor({ timeout: 15_000 });
  assert.match((await sidebarRow(pair.denizPage, 'random').getAttribute('class')) ?? '', /is-active/);
  assert.deepEqual(e2e.pageErrors, []);
});
