// Signing in and out in the browser build against the local service.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import type { DevService } from '../../devservice/src/index.ts';
import { serveBundle, type StaticServer } from './support/staticServer.ts';
import { launchBrowser } from './support/browser.ts';
import { E2E_PASSWORD, startServiceForBrowser } from './support/devService.ts';

const bundleDir = path.resolve(import.meta.dirname, '../../build/client');
const screenshotDir = path.resolve(import.meta.dirname, '../../build/screenshots');
let service: DevService;
let server: StaticServer;
let browser: Browser;
let context: BrowserContext;
let page: Page;
const pageErrors: string[] = [];

before(async () => {
  service = await startServiceForBrowser();
  server = await serveBundle(bundleDir);
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await mkdir(screenshotDir, { recursive: true });
  await page.goto(server.url + '/', { waitUntil: 'load' });
});

after(async () => {
  await browser?.close();
  await server?.close();
  await service?.close();
});

async function signIn(identifier: string, password: string) {
  await page.getByLabel('Username or email').fill(identifier);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

test('a wrong password is refused under the form with the service’s text', async () => {
  await page.waitForSelector('.auth-card');
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: path.join(screenshotDir, 'sign-in-1280x800.png') });
  await signIn('deniz', 'not-the-password');
  const error = page.locator('.auth-form__error');
  await error.waitFor();
  assert.equal(await error.textContent(), 'The username or password is incorrect.');
  assert.equal(await page.getByLabel('Username or email').inputValue(), 'deniz');
  assert.equal(await page.evaluate(() => localStorage.getItem('accessToken')), null);
});

test('the register form shows the agreements from the service', async () => {
  await page.getByRole('button', { name: 'Register', exact: true }).click();
  await page.getByText('Terms of Service').waitFor();
  assert.equal(await page.getByRole('checkbox').count(), 2, 'only the agreements required for registration are listed');
  await page.screenshot({ path: path.join(screenshotDir, 'register-1280x800.png') });
  await page.getByRole('button', { name: 'Open text' }).first().click();
  await page.getByRole('dialog').getByText('Be respectful to other people.').waitFor();
  await page.screenshot({ path: path.join(screenshotDir, 'agreement-1280x800.png') });
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.getByRole('button', { name: 'Sign in', exact: true }).last().click();
  await page.getByLabel('Username or email').waitFor();
});

test('a correct sign-in shows the signed-in user, a reload keeps it, sign-out returns to the form', async () => {
  await page.getByLabel('Password').fill('');
  await signIn('deniz', E2E_PASSWORD);
  const name = page.locator('.user-panel__name');
  await name.waitFor();
  assert.equal(await name.textContent(), 'Deniz Yılmaz');
  await page.screenshot({ path: path.join(screenshotDir, 'signed-in-1280x800.png') });

  await page.reload({ waitUntil: 'load' });
  await page.locator('.user-panel__name').waitFor();
  assert.equal(await page.locator('.user-panel__name').textContent(), 'Deniz Yılmaz');

  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.locator('.auth-card').waitFor();
  const stored = await page.evaluate(() => [localStorage.getItem('accessToken'), localStorage.getItem('refreshToken'), localStorage.getItem('user')]);
  assert.deepEqual(stored, [null, null, null]);

  await page.setViewportSize({ width: 900, height: 600 });
  await page.screenshot({ path: path.join(screenshotDir, 'sign-in-900x600.png') });
  await page.getByRole('button', { name: 'Register', exact: true }).click();
  await page.getByText('Terms of Service').waitFor();
  await page.screenshot({ path: path.join(screenshotDir, 'register-900x600.png') });
  await page.setViewportSize({ width: 1280, height: 800 });
  assert.deepEqual(pageErrors, []);
});

/** A one-time hand-off code for a user, as the signed-in web page would ask for it. */
async function handoffCode(username: string): Promise<string> {
  const call = async (path: string, body: unknown, token?: string) => {
    const response = await fetch(service.url + path, {
      method: 'POST',
      headers: { 'content-type': 'application/json', ...(token ? { authorization: `Bearer ${token}` } : {}) },
      body: JSON.stringify(body),
    });
    assert.ok(response.ok, `${path}: ${response.status}`);
    return response.json();
  };
  const session = await call('/api/auth/login', { identifier: username, password: E2E_PASSWORD });
  return (await call('/api/auth/handoff', {}, session.accessToken)).code;
}

test('a hand-off code in the start address signs in; while someone is signed in it asks first', async () => {
  await page.goto(`${server.url}/?code=${await handoffCode('ayse')}`, { waitUntil: 'load' });
  await page.locator('.user-panel__name').waitFor();
  assert.equal(await page.locator('.user-panel__name').textContent(), 'Ayşe Demir');
  assert.equal(new URL(page.url()).search, '', 'the code is removed from the address');

  // Another link while Ayşe is signed in: nothing changes until she agrees.
  await page.goto(`${server.url}/?code=${await handoffCode('mert')}`, { waitUntil: 'load' });
  const prompt = page.getByRole('alertdialog');
  await prompt.waitFor();
  await page.screenshot({ path: path.join(screenshotDir, 'handoff-confirm-1280x800.png') });
  await prompt.getByRole('button', { name: 'Keep current account' }).click();
  await prompt.waitFor({ state: 'detached' });
  assert.equal(await page.locator('.user-panel__name').textContent(), 'Ayşe Demir');

  await page.goto(`${server.url}/?code=${await handoffCode('mert')}`, { waitUntil: 'load' });
  await page.getByRole('alertdialog').getByRole('button', { name: 'Switch account' }).click();
  await page.locator('.user-panel__name', { hasText: 'Mert Kaya' }).waitFor();
  const storedUser = await page.evaluate(() => JSON.parse(localStorage.getItem('user') ?? '{}').username);
  assert.equal(storedUser, 'mert');
  assert.deepEqual(pageErrors, []);
});
