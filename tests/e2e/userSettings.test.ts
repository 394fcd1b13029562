// User settings in the browser build against the local service: opened from the user panel, a
// new display name reaching the user panel, the language switch redrawing the whole page, and the
// theme switch reaching the document root.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { serviceCall, type DemoSession } from './support/session.ts';

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;

const userPanel = (): Locator => page.locator('.user-panel');
const settings = (): Locator => page.locator('.user-settings');

async function shot(name: string) {
  // Past the view's fade-in.
  await page.waitForTimeout(200);
  await e2e.screenshot(page, name);
}

/** Shoots the open settings at both window sizes, ending back at 1280x800. */
async function shots(name: string) {
  await shot(`${name}-1280x800`);
  await page.setViewportSize({ width: 900, height: 600 });
  await shot(`${name}-900x600`);
  await page.setViewportSize({ width: 1280, height: 800 });
}

async function closeSettings() {
  await settings()
    .getByRole('button', { name: /^(Close|Kapat)$/ })
    .click();
  await settings().waitFor({ state: 'detached' });
}

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  await userPanel().waitFor({ timeout: 20_000 });
});

test('the profile button opens settings on the profile tab; a saved display name shows in the user panel', async () => {
  await userPanel().getByRole('button', { name: 'Profile', exact: true }).click();
  await settings().waitFor();
  assert.equal(
    await settings().getByRole('button', { name: 'Profile', exact: true }).getAttribute('aria-current'),
    'page',
  );
  await shots('user-settings-profile-en');
  await settings().getByRole('heading', { name: 'Blocked users' }).scrollIntoViewIfNeeded();
  await shot('user-settings-profile-lower-en-1280x800');

  const form = settings().getByRole('form', { name: 'Profile' });
  await form.getByLabel('Display name').fill('  Deniz the Brave  ');
  await form.getByRole('button', { name: 'Save profile' }).click();
  await page.locator('.toast-card', { hasText: 'Profile updated' }).waitFor();
  await closeSettings();

  await userPanel().locator('.user-panel__name', { hasText: 'Deniz the Brave' }).waitFor();
  const me = (await (await serviceCall(deniz, 'GET', '/users/me')).json()) as { displayName: string };
  assert.equal(me.displayName, 'Deniz the Brave');
});

test('choosing Turkish in the voice & video tab redraws the settings and the page behind them', async () => {
  await userPanel().getByRole('button', { name: 'Settings', exact: true }).click();
  await settings().waitFor();
  assert.equal(
    await settings().getByRole('button', { name: 'Voice & video', exact: true }).getAttribute('aria-current'),
    'page',
  );
  // Chromium's fake microphone: listed by name once access is granted, and heard by the test meter.
  const inputs = settings().getByLabel('Input device').locator('option');
  await page.waitForFunction(() => {
    const select = Array.from(document.querySelectorAll<HTMLSelectElement>('.user-settings select')).find(
      (element) => element.options[0]?.text === 'Default',
    );
    return !!select && select.options.length > 1;
  });
  assert.ok((await inputs.allTextContents()).some((label) => /fake/i.test(label)));
  await settings().getByRole('button', { name: 'Test microphone' }).click();
  await page.waitForFunction(
    () => Number(document.querySelector('.settings-meter')?.getAttribute('aria-valuenow')) > 0,
    null,
    { timeout: 10_000 },
  );
  await shots('user-settings-audio-en');
  await settings().locator('.settings-meter').scrollIntoViewIfNeeded();
  await shot('user-settings-audio-meter-en-1280x800');
  await settings().getByRole('button', { name: 'Stop test' }).click();
  await settings().locator('.settings-meter').waitFor({ state: 'detached' });

  await settings().getByLabel('App language').selectOption('tr');
  await settings().getByRole('heading', { name: 'Kontrol merkezi' }).waitFor();
  await settings().getByRole('button', { name: 'Ses ve görüntü', exact: true }).waitFor();
  assert.equal(
    await page.getByRole('navigation', { name: 'Sunucular' }).count(),
    1,
    'the server rail behind the settings speaks Turkish too',
  );
  const stored = await page.evaluate(() => localStorage.getItem('corvane-settings') ?? '');
  assert.match(stored, /"localePreference":"tr"/);
  await shots('user-settings-audio-tr');
  await settings().getByRole('button', { name: 'Profil', exact: true }).click();
  await shots('user-settings-profile-tr');

  await settings().getByRole('button', { name: 'Ses ve görüntü', exact: true }).click();
  await settings().getByLabel('Uygulama dili').selectOption('en');
  await settings().getByRole('heading', { name: 'Control center' }).waitFor();
  await closeSettings();
  await page.getByRole('navigation', { name: 'Servers' }).waitFor();
});

test('a theme chosen in the application tab colours the page at once', async () => {
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'amber');
  const accentBefore = await page.evaluate(() =>
    getComputedStyle(document.documentElement).getPropertyValue('--accent').trim(),
  );
  await userPanel().getByRole('button', { name: 'Settings', exact: true }).click();
  await settings().getByRole('button', { name: 'Application', exact: true }).click();
  await settings().getByRole('radio', { name: 'Midnight' }).click();

  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'gece');
  const accentAfter = await page.evaluate(() =>
    getComputedStyle(document.documentElement).getPropertyValue('--accent').trim(),
  );
  assert.notEqual(accentAfter, accentBefore);
  assert.equal(await settings().getByRole('radio', { name: 'Midnight' }).getAttribute('aria-checked'), 'true');
  await settings().getByRole('radio', { name: 'Daylight' }).click();
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'gunisigi');
  await shots('user-settings-app-daylight-en');
  await settings().getByRole('radio', { name: 'Amber' }).click();
  await settings().getByRole('button', { name: 'Security', exact: true }).click();
  await settings()
    .getByText(/this device/)
    .waitFor();
  await shots('user-settings-security-en');
  await closeSettings();
  assert.deepEqual(e2e.pageErrors, []);
});
