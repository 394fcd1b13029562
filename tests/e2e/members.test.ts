// The member list, the member popout and the member menu in the browser build against the local
// service: the seeded members with their presence, the popout of a message author, and the server
// owner timing a member out and removing another, with the list following the service's events.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { json, serverIdOf, serviceCall, type DemoSession } from './support/session.ts';

interface Member {
  userId: string;
  username: string;
  displayName: string;
  timedOutUntil: string | null;
}

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;
let loungeId: string;

async function serviceMembers(): Promise<Member[]> {
  return json<Member[]>(await serviceCall(deniz, 'GET', `/servers/${loungeId}/members`));
}

const memberRow = (name: string): Locator =>
  page.locator('.member-column .member-card', { has: page.locator('.member-card__name', { hasText: name }) });
const toast = (text: string): Locator => page.locator('.toast-stack', { hasText: text });

async function menuOn(name: string): Promise<Locator> {
  await memberRow(name).click({ button: 'right' });
  const menu = page.locator('.member-context-menu');
  await menu.waitFor();
  return menu;
}

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  loungeId = await serverIdOf(deniz, 'Corvane Lounge');
  await page.locator('.member-column .member-card').first().waitFor({ timeout: 20_000 });
});

test('the member list shows the seeded members grouped, with their presence', async () => {
  const members = await serviceMembers();
  await page.waitForFunction(
    (count) => document.querySelectorAll('.member-column .member-card').length === count,
    members.length,
    { timeout: 10_000 },
  );
  for (const member of members) assert.equal(await memberRow(member.displayName).count(), 1, member.displayName);

  const dot = async (name: string) => memberRow(name).locator('.ui-avatar__status').getAttribute('aria-label');
  // The user sees themselves online once the hub is connected; mert is online and emma away in the seed.
  await page.waitForFunction(
    (id) => document.querySelector(`.member-card[data-user-id="${id}"] .ui-avatar__status.is-online`) !== null,
    deniz.user.id,
    { timeout: 15_000 },
  );
  assert.equal(await dot('Deniz Yılmaz'), 'Online');
  assert.equal(await dot('Mert Kaya'), 'Online');
  assert.equal(await dot('Emma Stone'), 'Away');
  assert.equal(await dot('John Carter'), 'Offline');
  assert.match((await memberRow('John Carter').getAttribute('class'))!, /is-offline/);

  const titles = await page.locator('.member-group__title').allTextContents();
  assert.ok(
    titles.some((title) => title.startsWith('Moderator')),
    `groups: ${titles.join(', ')}`,
  );
  assert.ok(
    titles.some((title) => title.startsWith('Offline')),
    `groups: ${titles.join(', ')}`,
  );
  // The moderator role's colour names its holder.
  assert.equal(
    await memberRow('Mert Kaya')
      .locator('.member-card__name')
      .evaluate((node) => getComputedStyle(node).color),
    'rgb(230, 126, 34)',
  );
  await e2e.screenshot(page, 'members-1280x800');
});

test('clicking a message author opens the member popout, Escape closes it', async () => {
  const author = page.locator('.channel-view .message-row__author').last();
  await author.waitFor({ timeout: 15_000 });
  const name = (await author.textContent())!.trim();
  await author.click();
  const popout = page.locator('.member-popout');
  await popout.waitFor();
  assert.equal((await popout.locator('.member-popout__name').textContent())!.trim().length > 0, true);
  assert.match((await popout.textContent())!, new RegExp(name.split(' ')[0]));
  const box = (await popout.boundingBox())!;
  assert.ok(
    box.x >= 16 && box.y >= 16 && box.x + box.width <= 1280 - 16 && box.y + box.height <= 800 - 16,
    'the popout stays inside the window',
  );
  await e2e.screenshot(page, 'members-popout-1280x800');
  await page.keyboard.press('Escape');
  await popout.waitFor({ state: 'detached' });
});

test('the owner times a member out and removes another; the list follows the service', async () => {
  let menu = await menuOn('John Carter');
  await e2e.screenshot(page, 'members-menu-1280x800');
  await menu.getByRole('menuitem', { name: 'Apply timeout' }).click();
  const dialog = page.getByRole('dialog', { name: 'Apply timeout' });
  await dialog.getByRole('radio', { name: '6 hours' }).click();
  await dialog.getByLabel('Reason').fill('cooling off');
  await dialog.getByRole('button', { name: 'Apply timeout' }).click();
  await toast('Timeout was applied to John Carter').waitFor();
  await dialog.waitFor({ state: 'detached' });
  const john = (await serviceMembers()).find((member) => member.username === 'john')!;
  assert.ok(john.timedOutUntil && Date.parse(john.timedOutUntil) > Date.now() + 5 * 3_600_000);

  // The menu now offers to clear the timeout: the store holds the service's state.
  menu = await menuOn('John Carter');
  await menu.getByRole('menuitemradio', { name: 'Clear timeout' }).waitFor();
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });

  menu = await menuOn('Oliver Smith');
  await menu.getByRole('menuitem', { name: 'Remove from server' }).click();
  const confirm = page.getByRole('alertdialog', { name: 'Remove from server' });
  await confirm.getByRole('button', { name: 'Remove from server' }).click();
  await toast('Oliver Smith was removed from the server').waitFor();
  await memberRow('Oliver Smith').waitFor({ state: 'detached', timeout: 10_000 });
  assert.equal(
    (await serviceMembers()).some((member) => member.username === 'oliver'),
    false,
  );
  assert.deepEqual(e2e.pageErrors, []);
});
