// More of what someone using the app every day relies on, in the browser build against the local
// service, with two users in two windows: formatted messages as the other person sees them.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, type DemoSession } from './support/session.ts';

const e2e = setUpE2E();
let denizPage: Page;
let mertPage: Page;
let deniz: DemoSession;
let lounge: Record<string, string> = {};

const sidebarRow = (page: Page, name: string): Locator => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);

async function openChannel(page: Page, name: string): Promise<void> {
  await sidebarRow(page, name).click();
  await page.locator(`.channel-view[data-channel-id="${lounge[name]}"] .composer__input`).waitFor({ timeout: 15_000 });
}

before(async () => {
  ({ page: denizPage, session: deniz } = await e2e.signedInPage('deniz'));
  ({ page: mertPage } = await e2e.signedInPage('mert', { viewport: { width: 900, height: 600 } }));
  lounge = await channelIdsOf(deniz, 'Corvane Lounge');
});

test('formatting typed in one window shows as formatting in the other, and a spoiler opens on a click', async () => {
  await openChannel(denizPage, 'general');
  await openChannel(mertPage, 'general');
  const composer = mertPage.locator('.channel-view .composer__input');
  await composer.click();
  // Ctrl+B around the selected word, then the rest typed as marks.
  await composer.pressSequentially('ship it');
  await composer.press('Shift+ArrowLeft');
  await composer.press('Shift+ArrowLeft');
  await composer.press('Control+b');
  assert.equal(await composer.inputValue(), 'ship **it**');
  await composer.press('End');
  await composer.pressSequentially(' with `npm ci` and ||the <b>surprise</b>||');
  await composer.press('Shift+Enter');
  await composer.pressSequentially('> quoted ~~old~~ line');
  await composer.press('Enter');

  const row = denizPage.locator('.channel-view .message-row', { hasText: 'quoted' }).last();
  await row.waitFor({ timeout: 10_000 });
  const content = row.locator('.message-row__content');
  assert.equal(await content.locator('strong').innerText(), 'it');
  assert.equal(await content.locator('code.message-inline-code').innerText(), 'npm ci');
  assert.equal(await content.locator('blockquote.message-quote s').innerText(), 'old');
  assert.equal(await content.locator('b').count(), 0, 'typed tags stay text');
  const spoiler = content.locator('.message-spoiler');
  assert.equal(await spoiler.getAttribute('role'), 'button');
  await e2e.screenshot(denizPage, 'daily-formatting-hidden-1280x800-en');
  await spoiler.click();
  await content.locator('.message-spoiler.is-revealed', { hasText: 'the <b>surprise</b>' }).waitFor();
  await e2e.screenshot(denizPage, 'daily-formatting-1280x800-en');
});
