// The application shell in the browser build against the local service: signing in to the
// workspace, the server rail, switching servers, the connection banner across a service restart,
// switching the interface language, and the first load failing and being retried.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { E2E_PASSWORD } from './support/devService.ts';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { channelIdsOf, serverIdOf, signInDemo, testControl } from './support/session.ts';

const e2e = setUpE2E();
let page: Page;

before(async () => {
  ({ page } = await e2e.openPage());
});

const rail = () => page.getByRole('navigation', { name: /^(Servers|Sunucular)$/ });
const shot = (name: string) => e2e.screenshot(page, name);

async function channelsOf(serverName: string): Promise<{ serverId: string; ids: string[] }> {
  const deniz = await signInDemo('deniz');
  return { serverId: await serverIdOf(deniz, serverName), ids: Object.values(await channelIdsOf(deniz, serverName)) };
}

test('signing in opens the workspace with the seeded servers in the rail and the first server open', async () => {
  await page.getByLabel('Username or email').fill('deniz');
  await page.getByLabel('Password').fill(E2E_PASSWORD);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  await waitForWorkspace(page);

  const names = await rail()
    .locator('.server-rail__server')
    .evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')));
  // The seed mentions Deniz once in the Lounge: its rail button says so after the name.
  assert.deepEqual(names, ['Corvane Lounge, 1 mention', 'Kod Kulübü', 'Game Night']);
  assert.equal(await rail().getByRole('button', { name: 'Corvane Lounge' }).getAttribute('aria-current'), 'page');

  const lounge = await channelsOf('Corvane Lounge');
  await page.locator(`.channel-sidebar[data-server-id="${lounge.serverId}"]`).waitFor();
  const centre = (await page.locator('.channel-centre').getAttribute('data-channel-id')) ?? '';
  assert.ok(lounge.ids.includes(centre), 'the centre shows a Lounge channel');
  assert.equal(await page.locator('.connection-banner').count(), 0);
  await shot('workspace-en-1280x800');
});

test('a click on another server opens it with its own channels', async () => {
  await rail().getByRole('button', { name: 'Game Night' }).click();
  const gameNight = await channelsOf('Game Night');
  await page.locator(`.channel-sidebar[data-server-id="${gameNight.serverId}"]`).waitFor();
  assert.equal(await rail().getByRole('button', { name: 'Game Night' }).getAttribute('aria-current'), 'page');
  assert.equal(await rail().getByRole('button', { name: 'Corvane Lounge' }).getAttribute('aria-current'), null);
  await page.waitForFunction(
    (ids) => ids.includes(document.querySelector('.channel-centre')?.getAttribute('data-channel-id') ?? ''),
    gameNight.ids,
  );

  await rail().getByRole('button', { name: 'Home' }).click();
  await page.locator('.workspace-page.is-friends').waitFor();
  await rail().getByRole('button', { name: 'Corvane Lounge' }).click();
  await page.locator('.workspace-page.is-server').waitFor();
});

test('the connection banner shows while the service restarts and goes once the hub is back', async () => {
  const banner = page.locator('.connection-banner');
  await e2e.service.restart(1500, async () => {
    await banner.waitFor({ timeout: 15000 });
    const text = (await banner.textContent()) ?? '';
    assert.match(text, /Reconnecting|Connection lost/);
    await shot('connection-banner-en-1280x800');
  });
  // The hub retries on its own; once it has given up the banner's button reconnects it.
  const deadline = Date.now() + 40000;
  while ((await banner.count()) > 0 && Date.now() < deadline) {
    const reconnect = banner.getByRole('button', { name: 'Reconnect' });
    if ((await reconnect.count()) > 0 && (await reconnect.isEnabled())) await reconnect.click();
    await page.waitForTimeout(250);
  }
  assert.equal(await banner.count(), 0, 'the banner goes away after the hub reconnects');
  assert.equal(await page.locator('.workspace-page').count(), 1, 'the user stays signed in');
});

test('choosing Turkish in the settings redraws the page in Turkish, English brings it back', async () => {
  // The language lives in user settings, opened from the user panel.
  const chooseLanguage = async (settingsLabel: string, label: string, value: string) => {
    await page.locator('.user-panel').getByRole('button', { name: settingsLabel, exact: true }).click();
    await page.locator('.user-settings').getByLabel(label).selectOption(value);
    await page.keyboard.press('Escape');
    await page.locator('.user-settings').waitFor({ state: 'detached' });
  };
  await chooseLanguage('Settings', 'App language', 'tr');
  await rail().getByRole('button', { name: 'Sunucu ekle' }).waitFor();
  const stored = await page.evaluate(() => localStorage.getItem('corvane-settings') ?? '');
  assert.match(stored, /"localePreference":"tr"/);
  await shot('workspace-tr-1280x800');
  await page.setViewportSize({ width: 900, height: 600 });
  await shot('workspace-tr-900x600');

  await chooseLanguage('Ayarlar', 'Uygulama dili', 'en');
  await rail().getByRole('button', { name: 'Add server' }).waitFor();
  await shot('workspace-en-900x600');
  await page.setViewportSize({ width: 1280, height: 800 });
});

test('when the server list cannot be loaded the reason shows as a toast and a retry loads the workspace', async () => {
  assert.ok(
    (await testControl('POST', '/failures', { method: 'GET', path: '/api/servers', status: 503, count: 1 })).ok,
  );
  await page.reload({ waitUntil: 'load' });
  const card = page.locator('.load-error-card');
  await card.waitFor({ timeout: 15000 });
  const toast = page.locator('.toast-card.is-error');
  await toast.waitFor();
  assert.equal(await toast.textContent(), '!Your servers could not be loaded.');
  assert.equal(await card.getByRole('heading').textContent(), 'Your servers could not be loaded');
  assert.equal(await rail().locator('.server-rail__server').count(), 0);
  await shot('first-load-failed-en-1280x800');

  await card.getByRole('button', { name: 'Retry' }).click();
  await waitForWorkspace(page);
  await rail().getByRole('button', { name: 'Game Night' }).waitFor();
  assert.equal(await page.locator('.load-error-card').count(), 0);
  assert.deepEqual(e2e.pageErrors, []);
});
