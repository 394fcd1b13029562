// Presence in the browser build against the local service, with two people signed in at once:
// a status and a custom status chosen in one window reach the other's member list live; an
// invisible user sees themselves as invisible while others see them offline; the choice survives
// a reload; a refused choice is put back.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { serviceCall, testControl, type DemoSession } from './support/session.ts';

const e2e = setUpE2E();
let pageA: Page;
let pageB: Page;
let deniz: DemoSession;

const presenceButton = (page: Page): Locator => page.locator('.user-panel .presence-button');
const OWN_DOT = '.user-panel .ui-avatar__status';
const ownDot = (page: Page): Locator => page.locator(OWN_DOT);
/** Deniz's card in the other window's member list, and its status dot. */
const denizCard = (): Locator => pageB.locator(`.member-card[data-user-id="${deniz.user.id}"]`);
const denizDot = () => `.member-card[data-user-id="${deniz.user.id}"] .ui-avatar__status`;

/** Waits until the element the selector finds carries the class (re-rendered elements included). */
async function waitForClass(page: Page, selector: string, className: string): Promise<void> {
  await page
    .waitForFunction(
      ([sel, name]) => document.querySelector(sel)?.classList.contains(name) === true,
      [selector, className] as const,
      { timeout: 10_000 },
    )
    .catch(async () =>
      assert.fail(`${selector}: ${await page.locator(selector).first().getAttribute('class')}, not ${className}`),
    );
}

async function choose(page: Page, name: RegExp | string): Promise<void> {
  await presenceButton(page).click();
  await page.getByRole('menu', { name: 'Change status' }).getByRole('menuitemradio', { name }).click();
}

async function serviceState(): Promise<{
  manualStatus: string | null;
  customStatusText: string | null;
  customStatusEmoji: string | null;
  customStatusExpiresAt: string | null;
}> {
  const response = await serviceCall(deniz, 'GET', '/presence/me');
  assert.ok(response.ok);
  return response.json();
}

async function open(username: string): Promise<{ page: Page; session: DemoSession }> {
  const { page, session } = await e2e.signedInPage(username);
  await page.locator('.user-panel .presence-button').waitFor({ timeout: 20_000 });
  return { page, session };
}

before(async () => {
  ({ page: pageA, session: deniz } = await open('deniz'));
  ({ page: pageB } = await open('mert'));
  // Both open Corvane Lounge first; mert's member list shows deniz online once both hubs run.
  await denizCard().waitFor({ timeout: 20_000 });
  await waitForClass(pageB, denizDot(), 'is-online');
  await waitForClass(pageA, OWN_DOT, 'is-online');
});

test('do not disturb and a custom status chosen by one user reach the other live', async () => {
  await choose(pageA, 'Do not disturb');
  await waitForClass(pageA, OWN_DOT, 'is-dnd');
  await waitForClass(pageB, denizDot(), 'is-dnd');
  assert.equal(await denizCard().locator('.ui-avatar__status').getAttribute('aria-label'), 'Do not disturb');
  assert.equal((await serviceState()).manualStatus, 'dnd');

  await presenceButton(pageA).click();
  await pageA.getByRole('menuitem', { name: 'Set a custom status' }).click();
  const dialog = pageA.getByRole('dialog', { name: 'Custom status' });
  await dialog.getByLabel('Emoji', { exact: true }).fill('🎧');
  await dialog.getByLabel('Status').fill('  Deep work  ');
  await dialog.getByRole('radio', { name: '4 hours' }).click();
  await pageA.mouse.move(0, 0);
  await e2e.screenshot(pageA, 'presence-dialog-1280x800');
  const before = Date.now();
  await dialog.getByRole('button', { name: 'Save' }).click();
  await dialog.waitFor({ state: 'detached' });
  await presenceButton(pageA).getByText('🎧 Deep work').waitFor();

  const state = await serviceState();
  assert.equal(state.customStatusText, 'Deep work');
  assert.equal(state.customStatusEmoji, '🎧');
  const expires = Date.parse(state.customStatusExpiresAt ?? '');
  assert.ok(
    Math.abs(expires - (before + 4 * 3_600_000)) < 60_000,
    `expires four hours ahead: ${state.customStatusExpiresAt}`,
  );
  // The other window still shows do not disturb after the custom status event.
  assert.ok((await denizCard().locator('.ui-avatar__status').getAttribute('class'))!.includes('is-dnd'));

  await presenceButton(pageA).click();
  await pageA.waitForTimeout(300);
  await e2e.screenshot(pageA, 'presence-menu-1280x800');
  await pageA.keyboard.press('Escape');
});

test('an invisible user sees themselves as invisible while the other sees them offline, and it survives a reload', async () => {
  await choose(pageA, /^Invisible/);
  await waitForClass(pageA, OWN_DOT, 'is-invisible');
  await waitForClass(pageB, denizDot(), 'is-offline');
  assert.equal(await ownDot(pageA).getAttribute('aria-label'), 'Invisible');

  await pageA.reload({ waitUntil: 'load' });
  await presenceButton(pageA).waitFor({ timeout: 20_000 });
  await waitForClass(pageA, OWN_DOT, 'is-invisible');
  assert.equal(await pageA.evaluate(() => localStorage.getItem('presencePreference')), 'invisible');
  // The custom status came back with the service's record.
  await presenceButton(pageA).getByText('🎧 Deep work').waitFor();

  await choose(pageA, /^Automatic/);
  await waitForClass(pageB, denizDot(), 'is-online');
  assert.equal(await pageA.evaluate(() => localStorage.getItem('presencePreference')), null);
  assert.equal((await serviceState()).manualStatus, null);
});

test('a refused choice is put back with a toast, and the custom status can be cleared', async () => {
  const failure = await testControl('POST', '/failures', {
    path: '/api/presence/me/status',
    method: 'PUT',
    status: 500,
    count: 1,
  });
  assert.ok(failure.ok);
  await choose(pageA, 'Away');
  await pageA.getByText('Status could not be updated.').waitFor();
  await waitForClass(pageA, OWN_DOT, 'is-online');
  assert.equal((await serviceState()).manualStatus, null);

  await presenceButton(pageA).click();
  await pageA.getByRole('menuitem', { name: 'Edit custom status' }).click();
  const dialog = pageA.getByRole('dialog', { name: 'Custom status' });
  await dialog.getByRole('button', { name: 'Clear custom status' }).click();
  await dialog.waitFor({ state: 'detached' });
  await presenceButton(pageA).getByText('Online').waitFor();
  assert.equal((await serviceState()).customStatusText, null);

  // Turkish, narrow window: the panel and its menu still fit.
  await pageA.setViewportSize({ width: 900, height: 600 });
  await pageA.evaluate(() => {
    const raw = localStorage.getItem('corvane-settings');
    const stored = raw ? JSON.parse(raw) : { version: 1, state: {} };
    localStorage.setItem(
      'corvane-settings',
      JSON.stringify({ ...stored, state: { ...stored.state, localePreference: 'tr' } }),
    );
  });
  await pageA.reload({ waitUntil: 'load' });
  await waitForWorkspace(pageA);
  // A click while the reloaded workspace still settles can be lost: click again until the menu opens.
  const menu = pageA.getByRole('menu', { name: 'Durumu değiştir' });
  for (let attempt = 0; !(await menu.isVisible()); attempt += 1) {
    assert.ok(attempt < 5, 'the status menu opens from the presence button');
    await presenceButton(pageA).click();
    await menu.waitFor({ timeout: 4_000 }).catch(() => undefined);
  }
  await pageA.waitForTimeout(300);
  await e2e.screenshot(pageA, 'presence-menu-tr-900x600');
  await pageA.keyboard.press('Escape');
  assert.deepEqual(e2e.pageErrors, []);
});
