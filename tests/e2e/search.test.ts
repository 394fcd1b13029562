// The quick switcher and the message search in the browser build against the local service:
// Ctrl+K to a channel and to a server not opened yet, Ctrl+Shift+F to a seeded message that opens
// highlighted in its channel, and to a conversation's message in the home workspace.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, type DemoSession } from './support/session.ts';

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;

/** The id of a channel, by server and channel name. */
async function channelId(serverName: string, name: string): Promise<string> {
  return (await channelIdsOf(deniz, serverName))[name];
}

/** The message search's own field (the channel header has a search field too). */
const searchField = (target: Page) => target.locator('.message-search').getByRole('searchbox');
const sidebarRow = (name: string) => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  await sidebarRow('general').waitFor({ timeout: 20_000 });
});

test('Ctrl+K: a channel name and Enter open that channel; a server not opened yet opens with its channels', async () => {
  const randomId = await channelId('Corvane Lounge', 'random');
  await page.keyboard.press('Control+k');
  const input = page.getByRole('combobox');
  await input.waitFor();
  await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'combobox', undefined, {
    timeout: 5000,
  });
  await input.fill('rand');
  await e2e.screenshot(page, 'quick-switcher-1280x800-en');
  await page.keyboard.press('Enter');
  await page.locator(`.channel-centre.is-channel[data-channel-id="${randomId}"]`).waitFor({ timeout: 10_000 });
  assert.match((await sidebarRow('random').getAttribute('class')) ?? '', /is-active/);
  assert.equal(await page.getByRole('combobox').count(), 0, 'the switcher closed');

  await page.keyboard.press('Control+k');
  await page.getByRole('combobox').fill('game ni');
  await page.keyboard.press('Enter');
  await sidebarRow('lobby').waitFor({ timeout: 10_000 });
  const lobbyId = await channelId('Game Night', 'lobby');
  await page.locator(`.channel-centre.is-channel[data-channel-id="${lobbyId}"]`).waitFor({ timeout: 10_000 });

  // Escape closes it without going anywhere.
  await page.keyboard.press('Control+k');
  await page.getByRole('combobox').fill('general');
  await page.keyboard.press('Escape');
  assert.equal(await page.getByRole('combobox').count(), 0);
  await page.locator(`.channel-centre.is-channel[data-channel-id="${lobbyId}"]`).waitFor();
});

test('Ctrl+Shift+F: a seeded message is found and opens highlighted in its channel', async () => {
  const generalId = await channelId('Corvane Lounge', 'general');
  await page.keyboard.press('Control+Shift+F');
  const input = searchField(page);
  await input.waitFor();
  await input.fill('stage event');
  const hit = page.locator('.message-search__hit');
  await hit.first().waitFor({ timeout: 10_000 });
  assert.equal(await hit.count(), 1);
  assert.match(
    (await hit.textContent()) ?? '',
    /Corvane Lounge \/ #general.*Is the stage event still on for Friday\?/s,
  );
  const messageId = await hit.locator('xpath=..').getAttribute('data-message-id');
  assert.ok(messageId);
  await e2e.screenshot(page, 'message-search-1280x800-en');

  await page.keyboard.press('Enter');
  const row = page.locator(
    `.channel-centre[data-channel-id="${generalId}"] .message-row[data-message-id="${messageId}"]`,
  );
  await row.and(page.locator('.is-highlighted')).waitFor({ timeout: 10_000 });
  assert.equal(await searchField(page).count(), 0, 'the search closed');
  assert.match((await sidebarRow('general').getAttribute('class')) ?? '', /is-active/);
  // The highlight fades after its time.
  await page.waitForFunction(
    (id) => !document.querySelector(`.message-row[data-message-id="${id}"]`)?.classList.contains('is-highlighted'),
    messageId,
    { timeout: 6000 },
  );
});

test('Ctrl+Shift+F in direct messages: a conversation hit opens the home workspace', async () => {
  await page.keyboard.press('Control+Shift+F');
  await page.locator('.message-search').getByRole('button', { name: 'Direct messages' }).click();
  await searchField(page).fill('raid tonight');
  const hit = page.locator('.message-search__hit');
  await hit.first().waitFor({ timeout: 10_000 });
  assert.match((await hit.textContent()) ?? '', /Direct message.*Are you joining the raid tonight\?/s);
  await hit.click();
  await page.locator('.server-rail__home.is-active').waitFor({ timeout: 10_000 });
  await page.locator('.home-sidebar').waitFor();
  // The direct conversation opens (the group conversation is the newer one and would open by default).
  await page
    .locator('.conversation-view')
    .getByText('Are you joining the raid tonight?')
    .first()
    .waitFor({ timeout: 10_000 });
  assert.equal(await searchField(page).count(), 0, 'the search closed');
  assert.deepEqual(e2e.pageErrors, []);
});

test('screenshots in Turkish at 900x600', async () => {
  await e2e.withSignedInPage(
    'deniz',
    { viewport: { width: 900, height: 600 }, locale: 'tr-TR' },
    async ({ page: small }) => {
      await small.locator('.channel-sidebar [data-channel-name="general"]').waitFor({ timeout: 20_000 });
      await small.keyboard.press('Control+k');
      await small.getByRole('combobox').waitFor();
      await e2e.screenshot(small, 'quick-switcher-900x600-tr');
      await small.keyboard.press('Control+Shift+F');
      await searchField(small).fill('günaydın');
      await small.locator('.message-search__hit').first().waitFor({ timeout: 10_000 });
      await e2e.screenshot(small, 'message-search-900x600-tr');
    },
  );
});
