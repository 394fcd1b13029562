// Server settings in the browser build against the local service: the owner uploads an avatar and
// renames the server (the window closes and every view shows the new name) and creates and edits a role; a
// moderator sees only the sections their permissions allow; the server's notification
// preferences open from the server rail's menu and save a choice.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { dragOntoUpperHalf } from './support/pointer.ts';
import { json, serverIdOf, serviceCall, type DemoSession } from './support/session.ts';

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;
let loungeId: string;

async function sectionsShown(target: Page): Promise<string[]> {
  return target
    .locator('.server-settings__section-button')
    .evaluateAll((buttons) => buttons.map((button) => (button as HTMLElement).dataset.section ?? ''));
}

async function railMenu(target: Page, serverId: string, item: string): Promise<void> {
  await target.locator(`.server-rail__server[data-server-id="${serverId}"]`).click({ button: 'right' });
  await target.getByRole('menuitem', { name: item }).click();
}

const shot = (name: string) => e2e.screenshot(page, name);

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  loungeId = await serverIdOf(deniz, 'Corvane Lounge');
  await page.locator(`.server-rail__server[data-server-id="${loungeId}"]`).click();
  await page.locator('.server-header__trigger').waitFor({ timeout: 20_000 });
});

test('the owner uploads an avatar and renames the server from the sidebar menu; the window closes on success', async () => {
  await page.locator('.server-header__trigger').click();
  await page.getByRole('menuitem', { name: 'Server settings' }).click();
  await page.locator('.server-settings').waitFor();
  assert.equal(await page.locator('.server-settings__content').getAttribute('data-section'), 'general');
  assert.deepEqual(await sectionsShown(page), [
    'general',
    'permissions',
    'roles',
    'reactionRoles',
    'emojis',
    'stickers',
    'sounds',
    'directory',
    'moderation',
    'bans',
    'invites',
  ]);
  await shot('server-settings-general-1280x800');

  // The avatar goes to storage through an upload session, then the server record carries it.
  const png = Buffer.from(
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
    'base64',
  );
  await page
    .locator('[data-testid="icon-file"]')
    .setInputFiles({ name: 'lounge.png', mimeType: 'image/png', buffer: png });
  await page.getByText('Server avatar updated').waitFor({ timeout: 10_000 });
  const withIcon = await json<{ iconUrl: string | null }>(await serviceCall(deniz, 'GET', `/servers/${loungeId}`));
  assert.ok(withIcon.iconUrl, 'the service stores the avatar');
  await page.locator('.ss-general__avatar img').waitFor();
  assert.equal(await page.getByRole('button', { name: 'Change avatar' }).count(), 1);

  await page.getByLabel('Server name').fill('  Lounge After Dark ');
  await page.getByRole('button', { name: 'Save changes' }).click();
  await page.locator('.server-settings').waitFor({ state: 'detached', timeout: 10_000 });
  await page.waitForFunction(
    () => document.querySelector('.server-header__name')?.textContent === 'Lounge After Dark',
    null,
    { timeout: 10_000 },
  );
  const stored = await json<{ name: string }>(await serviceCall(deniz, 'GET', `/servers/${loungeId}`));
  assert.equal(stored.name, 'Lounge After Dark');
  // The rail button's name may go on with the server's mention count.
  assert.match(
    (await page.locator(`.server-rail__server[data-server-id="${loungeId}"]`).getAttribute('aria-label')) ?? '',
    /^Lounge After Dark(, |$)/,
  );
});

test('the owner creates a role from the rail menu, names and colours it, and drags it up the order', async () => {
  const before = await json<{ id: string }[]>(await serviceCall(deniz, 'GET', `/servers/${loungeId}/roles`));
  await railMenu(page, loungeId, 'Server settings');
  await page.locator('.server-settings').waitFor();
  await page.locator('.server-settings__section-button[data-section="roles"]').click();
  const items = page.locator('.ss-role-item');
  const count = await items.count();
  await page.getByRole('button', { name: 'Create role' }).click();
  await page.waitForFunction((n) => document.querySelectorAll('.ss-role-item').length === n + 1, count, {
    timeout: 10_000,
  });

  const after = await json<{ id: string; name: string }[]>(
    await serviceCall(deniz, 'GET', `/servers/${loungeId}/roles`),
  );
  const created = after.find((role) => !before.some((old) => old.id === role.id));
  assert.ok(created, 'the service holds the new role');
  // The list can grow from the hub's roles event a moment before the create answer selects the role.
  await page.waitForFunction(
    (id) => document.querySelector('.ss-role-editor')?.getAttribute('data-role-id') === id,
    created.id,
    { timeout: 10_000 },
  );

  await page.getByLabel('Role name').fill('Night shift');
  await page.getByRole('button', { name: '#9B59B6' }).click();
  await page.getByRole('button', { name: 'Save role' }).click();
  await page.getByText('Role saved').waitFor({ timeout: 10_000 });
  const saved = (
    await json<{ id: string; name: string; colorHex: string }[]>(
      await serviceCall(deniz, 'GET', `/servers/${loungeId}/roles`),
    )
  ).find((role) => role.id === created.id)!;
  assert.deepEqual([saved.name, saved.colorHex], ['Night shift', '#9B59B6']);
  await page.locator(`.ss-role-item[data-role-id="${created.id}"]`).getByText('Night shift').waitFor();
  await shot('server-settings-roles-1280x800');

  // Dragging the new role onto the upper half of Member puts it above Member.
  const memberRole = after.find((role) => role.name === 'Member')!;
  await dragOntoUpperHalf(
    page,
    page.locator(`.ss-role-item[data-role-id="${created.id}"]`),
    page.locator(`.ss-role-item[data-role-id="${memberRole.id}"]`),
    -8,
  );
  await page.getByText('Role order saved').waitFor({ timeout: 10_000 });
  const ranked = (
    await json<{ id: string; name: string; position: number }[]>(
      await serviceCall(deniz, 'GET', `/servers/${loungeId}/roles`),
    )
  )
    .filter((role) => role.name !== '@everyone')
    .sort((a, b) => b.position - a.position)
    .map((role) => role.name);
  assert.deepEqual(ranked, ['Admin', 'Moderator', 'Night shift', 'Member']);
  const shown = await page
    .locator('.ss-role-item')
    .evaluateAll((items) => items.map((item) => item.querySelector('.ss-role-item__name')?.textContent));
  assert.deepEqual(shown, ['Admin', 'Moderator', 'Night shift', 'Member', '@everyone']);
  await page.keyboard.press('Escape');
  await page.locator('.server-settings').waitFor({ state: 'detached' });
});

test('a moderator sees only the sections their permissions allow', async () => {
  await e2e.withSignedInPage('mert', {}, async ({ page: modPage }) => {
    await modPage.locator(`.server-rail__server[data-server-id="${loungeId}"]`).click();
    await modPage.locator('.server-header__trigger').waitFor({ timeout: 20_000 });

    // The rail's menu offers the settings by the same rule as the sidebar header: some section to show.
    await modPage.locator(`.server-rail__server[data-server-id="${loungeId}"]`).click({ button: 'right' });
    await modPage.getByRole('menuitem', { name: 'Notification settings' }).waitFor();
    assert.equal(await modPage.getByRole('menuitem', { name: 'Server settings' }).count(), 1);
    await modPage.keyboard.press('Escape');

    await modPage.locator('.server-header__trigger').click();
    await modPage.getByRole('menuitem', { name: 'Server settings' }).click();
    await modPage.locator('.server-settings').waitFor();
    assert.deepEqual(await sectionsShown(modPage), ['moderation', 'bans', 'invites']);
    assert.equal(await modPage.locator('.server-settings__content').getAttribute('data-section'), 'moderation');
    await modPage.locator('.server-settings__section-button[data-section="invites"]').click();
    await modPage.getByText('Invite history').waitFor();
    await modPage.getByRole('button', { name: 'Create 24-hour invite' }).waitFor();
  });
});

test('notification settings open from the rail menu and save the chosen level', async () => {
  await railMenu(page, loungeId, 'Notification settings');
  const dialog = page.locator('.notification-prefs-dialog');
  await dialog
    .getByRole('group', { name: 'Server notifications' })
    .getByRole('button', { name: 'Only mentions' })
    .click();
  await page.waitForFunction(
    () => document.querySelector('.notification-prefs-dialog [aria-pressed="true"]')?.textContent === 'Only mentions',
    null,
    { timeout: 10_000 },
  );
  const prefs = await json<{ server: { level: string } }>(
    await serviceCall(deniz, 'GET', `/servers/${loungeId}/notification-preferences`),
  );
  assert.equal(prefs.server.level, 'MentionsOnly');
  await shot('server-notifications-1280x800');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
});

test('the window reads well small and in Turkish', async () => {
  await page.evaluate(() => {
    const raw = localStorage.getItem('corvane-settings');
    const stored = raw ? (JSON.parse(raw) as { state?: Record<string, unknown>; version?: number }) : {};
    localStorage.setItem(
      'corvane-settings',
      JSON.stringify({ state: { ...(stored.state ?? {}), localePreference: 'tr' }, version: stored.version ?? 1 }),
    );
  });
  await page.setViewportSize({ width: 900, height: 600 });
  await page.reload({ waitUntil: 'load' });
  await page.locator(`.server-rail__server[data-server-id="${loungeId}"]`).click();
  await railMenu(page, loungeId, 'Sunucu ayarları');
  await page.locator('.server-settings').waitFor();
  assert.equal(await page.locator('.server-settings__section-button[data-section="general"]').textContent(), 'Genel');
  await shot('server-settings-general-tr-900x600');
  await page.locator('.server-settings__section-button[data-section="permissions"]').click();
  await page.locator('.ss-rule, .ss-section .ss-muted').first().waitFor();
  await shot('server-settings-permissions-tr-900x600');
  await page.locator('.server-settings__section-button[data-section="invites"]').click();
  await shot('server-settings-invites-tr-900x600');
  await page.getByRole('button', { name: 'Sunucu ayarlarını kapat' }).click();
  await page.locator('.server-settings').waitFor({ state: 'detached' });
  assert.deepEqual(e2e.pageErrors, []);
});
