// Keyboard-only use of the browser build: every step below goes through page.keyboard alone. A
// person signs in, moves through the server rail and the channel list with the arrow keys (each
// one tab stop), replies to a message and reacts to it from the focused message, opens its menu
// and a dialog and closes both with Escape, focus returning each time to where it was, and opens
// the shortcuts help with Ctrl+/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { E2E_PASSWORD } from './support/devService.ts';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, json, serviceCall, signInDemo, until } from './support/session.ts';

const e2e = setUpE2E();

/** True when the focused element matches the selector. */
function focusedMatches(page: Page, selector: string): Promise<boolean> {
  return page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);
}

/** Presses a key until the focused element matches the selector; fails after `max` presses. */
async function pressUntil(page: Page, key: string, selector: string, max = 40): Promise<void> {
  for (let press = 0; press < max; press++) {
    if (await focusedMatches(page, selector)) return;
    await page.keyboard.press(key);
  }
  if (await focusedMatches(page, selector)) return;
  const focused = await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 160) ?? 'nothing');
  assert.fail(`${key} never reached ${selector}; focus is on ${focused}`);
}

/** How many of the elements matching the selector are in the Tab order. */
function tabStops(page: Page, selector: string): Promise<number> {
  return page.evaluate(
    (wanted) =>
      Array.from(document.querySelectorAll<HTMLElement>(wanted)).filter((element) => element.tabIndex >= 0).length,
    selector,
  );
}

test(
  'signing in, switching server and channel, replying, reacting, a menu and a dialog, all from the keyboard',
  { timeout: 120_000 },
  async () => {
    const mert = await signInDemo('mert');
    const channels = await channelIdsOf(mert, 'Kod Kulübü');
    const { page } = await e2e.openPage();
    await page.locator('.auth-card').waitFor({ timeout: 20_000 });

    await pressUntil(page, 'Tab', 'input[autocomplete="username"], input[name="identifier"], .auth-field__input');
    await page.keyboard.type('john');
    await page.keyboard.press('Tab');
    await page.keyboard.type(E2E_PASSWORD);
    await page.keyboard.press('Enter');
    await page.locator('.channel-sidebar .channel-row').first().waitFor({ timeout: 20_000 });

    // The server rail is one tab stop; the arrows move to the next server and Enter opens it.
    assert.equal(await tabStops(page, '.server-rail button'), 1);
    await pressUntil(page, 'Tab', '.server-rail button');
    await pressUntil(page, 'ArrowDown', '.server-rail__server[aria-label="Kod Kulübü"]', 6);
    await page.keyboard.press('Enter');
    await page.locator('.channel-sidebar [data-channel-name="sohbet"]').waitFor({ timeout: 15_000 });
    await page.locator('.server-rail__server[aria-label="Kod Kulübü"][aria-current="page"]').waitFor();
    await e2e.screenshot(page, 'keyboard-rail-focus');

    // The channel list likewise: Home jumps to the first row, the arrows reach "sohbet".
    assert.equal(await tabStops(page, '.channel-tree .category-row, .channel-tree .channel-row'), 1);
    await pressUntil(page, 'Tab', '.channel-tree .channel-row, .channel-tree .category-row');
    await page.keyboard.press('Home');
    assert.ok(await focusedMatches(page, '.channel-tree .category-row'));
    await pressUntil(page, 'ArrowDown', '[data-channel-name="sohbet"]', 8);
    await page.keyboard.press('Enter');
    const view = page.locator(`.channel-view[data-channel-id="${channels.sohbet}"]`);
    await view.waitFor({ timeout: 15_000 });

    // Someone else writes; the newest message is the timeline's tab stop.
    const posted = await json<{ id: string }>(
      await serviceCall(mert, 'POST', `/channels/${channels.sohbet}/messages`, {
        content: `Klavyeyle yanıtla ${Date.now()}`,
        replyToMessageId: null,
        attachments: [],
      }),
    );
    const row = view.locator(`.message-row[data-message-id="${posted.id}"]`);
    await row.waitFor({ timeout: 10_000 });
    await pressUntil(page, 'Tab', `.message-row[data-message-id="${posted.id}"]`);
    assert.equal(await tabStops(page, '.channel-view .timeline .message-row'), 1);
    // Focus on a message shows its actions.
    assert.ok(await row.locator('.message-actions').isVisible());
    await e2e.screenshot(page, 'keyboard-message-focus');

    // R replies: the composer takes the focus with the reply bar above it; Enter sends.
    await page.keyboard.press('r');
    await page.locator('.composer__reply').waitFor();
    assert.ok(await focusedMatches(page, '.composer textarea'));
    const reply = `Tamam, geliyorum ${Date.now()}`;
    await page.keyboard.type(reply);
    await page.keyboard.press('Enter');
    await view.locator('.message-row', { hasText: reply }).waitFor({ timeout: 10_000 });
    await until(async () => {
      const found = await json<{ messages: { content: string; replyTo: { id: string } | null }[] }>(
        await serviceCall(mert, 'GET', `/channels/${channels.sohbet}/messages?limit=5`),
      );
      return found.messages.some((message) => message.content === reply && message.replyTo?.id === posted.id);
    }, 'the reply reached the service with its target');

    // Shift+Tab leads back to the message list, to the message focused last.
    await pressUntil(page, 'Shift+Tab', `.message-row[data-message-id="${posted.id}"]`);

    // + opens the reaction picker on its search field; Down goes to the first emoji, Enter reacts and
    // closes the picker, and focus comes back to the message.
    await page.keyboard.press('+');
    await page.locator('.emoji-picker').waitFor();
    assert.ok(await focusedMatches(page, '.emoji-picker__search'));
    await page.keyboard.press('ArrowDown');
    assert.ok(await focusedMatches(page, '.emoji-picker__item'));
    await page.keyboard.press('Enter');
    await row.locator('.reaction-pill.is-current-user').waitFor({ timeout: 10_000 });
    await page.locator('.emoji-picker').waitFor({ state: 'detached' });
    assert.ok(await focusedMatches(page, `.message-row[data-message-id="${posted.id}"]`));

    // The menu key opens the message's menu on its first item; Escape closes it back to the message.
    await page.keyboard.press('Shift+F10');
    await page.getByRole('menu').waitFor();
    assert.ok(await focusedMatches(page, '[role="menu"] [role^="menuitem"]'));
    await page.keyboard.press('Escape');
    await page.getByRole('menu').waitFor({ state: 'detached' });
    assert.ok(await focusedMatches(page, `.message-row[data-message-id="${posted.id}"]`));

    // F opens the forward dialog, which holds the focus; Escape closes it and focus comes back.
    await page.keyboard.press('f');
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    assert.ok(
      await page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement) ?? false),
    );
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.ok(await focusedMatches(page, `.message-row[data-message-id="${posted.id}"]`));

    // Ctrl+/ opens the shortcuts help, which lists the message keys; Escape gives the focus back.
    await page.keyboard.press('Control+/');
    const help = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await help.waitFor();
    assert.ok(await help.locator('dd', { hasText: /^Reply$/ }).isVisible());
    await page.waitForTimeout(400);
    await e2e.screenshot(page, 'keyboard-shortcuts-help');
    await page.keyboard.press('Escape');
    await help.waitFor({ state: 'detached' });
    assert.ok(await focusedMatches(page, `.message-row[data-message-id="${posted.id}"]`));

    assert.deepEqual(e2e.pageErrors, []);
  },
);
