// Signing in and out in the browser build against the local service.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { E2E_PASSWORD } from './support/devService.ts';
import { setUpE2E } from './support/fixture.ts';
import { json, serviceCall, signInDemo } from './support/session.ts';

const e2e = setUpE2E();
let page: Page;

before(async () => {
  ({ page } = await e2e.openPage());
});

async function signIn(identifier: string, password: string) {
  await page.getByLabel('Username or email').fill(identifier);
  await page.getByLabel('Password').fill(password);
  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
}

test('a wrong password is refused under the form with the service’s text', async () => {
  await page.waitForSelector('.auth-card');
  await e2e.screenshot(page, 'sign-in-1280x800');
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
  await e2e.screenshot(page, 'register-1280x800');
  await page.getByRole('button', { name: 'Open text' }).first().click();
  await page.getByRole('dialog').getByText('Be respectful to other people.').waitFor();
  await e2e.screenshot(page, 'agreement-1280x800');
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
  await e2e.screenshot(page, 'signed-in-1280x800');

  await page.reload({ waitUntil: 'load' });
  await page.locator('.user-panel__name').waitFor();
  assert.equal(await page.locator('.user-panel__name').textContent(), 'Deniz Yılmaz');

  await page.getByRole('button', { name: 'Sign out' }).click();
  await page.locator('.auth-card').waitFor();
  const stored = await page.evaluate(() => [
    localStorage.getItem('accessToken'),
    localStorage.getItem('refreshToken'),
    localStorage.getItem('user'),
  ]);
  assert.deepEqual(stored, [null, null, null]);

  await page.setViewportSize({ width: 900, height: 600 });
  await e2e.screenshot(page, 'sign-in-900x600');
  await page.getByRole('button', { name: 'Register', exact: true }).click();
  await page.getByText('Terms of Service').waitFor();
  await e2e.screenshot(page, 'register-900x600');
  await page.setViewportSize({ width: 1280, height: 800 });
  assert.deepEqual(e2e.pageErrors, []);
});

/** A one-time hand-off code for a user, as the signed-in web page would ask for it. */
async function handoffCode(username: string): Promise<string> {
  const session = await signInDemo(username);
  return (await json<{ code: string }>(await serviceCall(session, 'POST', '/auth/handoff', {}))).code;
}

test('a hand-off code in the start address signs in; while someone is signed in it asks first', async () => {
  await page.goto(`${e2e.baseUrl}/?code=${await handoffCode('ayse')}`, { waitUntil: 'load' });
  await page.locator('.user-panel__name').waitFor();
  assert.equal(await page.locator('.user-panel__name').textContent(), 'Ayşe Demir');
  assert.equal(new URL(page.url()).search, '', 'the code is removed from the address');

  // Another link while Ayşe is signed in: nothing changes until she agrees.
  await page.goto(`${e2e.baseUrl}/?code=${await handoffCode('mert')}`, { waitUntil: 'load' });
  const prompt = page.getByRole('alertdialog');
  await prompt.waitFor();
  await e2e.screenshot(page, 'handoff-confirm-1280x800');
  await prompt.getByRole('button', { name: 'Keep current account' }).click();
  await prompt.waitFor({ state: 'detached' });
  assert.equal(await page.locator('.user-panel__name').textContent(), 'Ayşe Demir');

  await page.goto(`${e2e.baseUrl}/?code=${await handoffCode('mert')}`, { waitUntil: 'load' });
  await page.getByRole('alertdialog').getByRole('button', { name: 'Switch account' }).click();
  await page.locator('.user-panel__name', { hasText: 'Mert Kaya' }).waitFor();
  const storedUser = await page.evaluate(() => JSON.parse(localStorage.getItem('user') ?? '{}').username);
  assert.equal(storedUser, 'mert');
  assert.deepEqual(e2e.pageErrors, []);
});

test('before sign-in the page comes in the browser’s language and fetches only that language’s texts', async () => {
  for (const { locale, own, other, submit } of [
    { locale: 'tr-TR', own: 'language-tr', other: 'language-en', submit: 'Giriş yap' },
    { locale: 'en-US', own: 'language-en', other: 'language-tr', submit: 'Sign in' },
  ]) {
    const window = await e2e.openPage({ locale, viewport: { width: 900, height: 600 } });
    try {
      await window.page.locator('.auth-card').waitFor();
      assert.equal(await window.page.getByRole('button', { name: submit, exact: true }).count(), 1);
      // No text of the page is a bare key.
      assert.doesNotMatch(
        await window.page.locator('body').innerText(),
        /\b(login|common|app|errors)\.[a-z]+\.[A-Za-z.]+/,
      );
      const scripts = await window.page.evaluate(() =>
        performance.getEntriesByType('resource').map((entry) => entry.name),
      );
      assert.ok(
        scripts.some((name) => name.includes(`/${own}-`)),
        `${own} was fetched`,
      );
      assert.ok(!scripts.some((name) => name.includes(`/${other}-`)), `${other} was not fetched`);
      if (locale === 'tr-TR') await e2e.screenshot(window.page, 'sign-in-tr-900x600');
    } finally {
      await window.context.close();
    }
  }
});
