// The member list, the member popout and the member menu in the browser build against the local
// service: the seeded members with their presence, the popout of a message author, and the server
// owner timing a member out and removing another, with the list following the service's events.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, BrowserContext, Locator, Page } from 'playwright-core';
import type { DevService } from '../../devservice/src/index.ts';
import { launchBrowser } from './support/browser.ts';
import { startServiceForBrowser } from './support/devService.ts';
import { openSignedIn, serviceCall, type DemoSession } from './support/session.ts';
import { serveBundle, type StaticServer } from './support/staticServer.ts';

const bundleDir = path.resolve(process.env.CORVANE_BUNDLE_DIR ?? path.resolve(import.meta.dirname, '../../build/client'));
const screenshotDir = path.resolve(import.meta.dirname, '../../build/screenshots');

interface Member {
  userId: string;
  username: string;
  displayName: string;
  timedOutUntil: string | null;
}

let service: DevService;
let server: StaticServer;
let browser: Browser;
let context: BrowserContext;
let page: Page;
let deniz: DemoSession;
let loungeId: string;
const pageErrors: string[] = [];

async function json<T>(response: Response): Promise<T> {
  if (!response.ok) throw new Error(`${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

async function serviceMembers(): Promise<Member[]> {
  return json<Member[]>(await serviceCall(deniz, 'GET', `/servers/${loungeId}/members`));
}

const memberRow = (name: string): Locator => page.locator('.member-column .member-card', { has: page.locator('.member-card__name', { hasText: name }) });
const toast = (text: string): Locator => page.locator('.toast-stack', { hasText: text });

async function menuOn(name: string): Promise<Locator> {
  await memberRow(name).click({ button: 'right' });
  const menu = page.locator('.member-context-menu');
  await menu.waitFor();
  return menu;
}

before(async () => {
  service = await startServiceForBrowser();
  server = await serveBundle(bundleDir);
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await mkdir(screenshotDir, { recursive: true });
  deniz = await openSignedIn(page, server.url + '/', 'deniz');
  const servers = await json<{ id: string; name: string }[]>(await serviceCall(deniz, 'GET', '/servers'));
  loungeId = servers.find((entry) => entry.name === 'Corvane Lounge')!.id;
  await page.locator('.member-column .member-card').first().waitFor({ timeout: 20_000 });
  await page.evaluate(() => document.fonts.ready);
});

after(async () => {
  await browser?.close();
  await server?.close();
  await service?.close();
});

test('the member list shows the seeded members grouped, with their presence', async () => {
  const members = await serviceMembers();
  await page.waitForFunction((count) => document.querySelectorAll('.member-column .member-card').length === count, members.length, { timeout: 10_000 });
  for (const member of members) assert.equal(await memberRow(member.displayName).count(), 1, member.displayName);

  const dot = async (name: string) => memberRow(name).locator('.ui-avatar__status').getAttribute('aria-label');
  // The user sees themselves online once the hub is connected; mert is online and emma away in the seed.
  await page.waitForFunction((id) => document.querySelector(`.member-card[data-user-id="${id}"] .ui-avatar__status.is-online`) !== null, deniz.user.id, { timeout: 15_000 });
  assert.equal(await dot('Deniz Yılmaz'), 'Online');
  assert.equal(await dot('Mert Kaya'), 'Online');
  assert.equal(await dot('Emma Stone'), 'Away');
  assert.equal(await dot('John Carter'), 'Offline');
  assert.match((await memberRow('John Carter').getAttribute('class'))!, /is-offline/);

  const titles = await page.locator('.member-group__title').allTextContents();
  assert.ok(titles.some((title) => title.startsWith('Moderator')), `groups: ${titles.join(', ')}`);
  assert.ok(titles.some((title) => title.startsWith('Offline')), `groups: ${titles.join(', ')}`);
  // The moderator role's colour names its holder.
  assert.equal(await memberRow('Mert Kaya').locator('.member-card__name').evaluate((node) => getComputedStyle(node).color), 'rgb(230, 126, 34)');
  await page.screenshot({ path: path.join(screenshotDir, 'members-1280x800.png') });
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
  assert.ok(box.x >= 16 && box.y >= 16 && box.x + box.width <= 1280 - 16 && box.y + box.height <= 800 - 16, 'the popout stays inside the window');
  await page.screenshot({ path: path.join(screenshotDir, 'members-popout-1280x800.png') });
  await page.keyboard.press('Escape');
  await popout.waitFor({ state: 'detached' });
});

test('the owner times a member out and removes another; the list follows the service', async () => {
  let menu = await menuOn('John Carter');
  await page.screenshot({ path: path.join(screenshotDir, 'members-menu-1280x800.png') });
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
  assert.equal((await serviceMembers()).some((member) => member.username === 'oliver'), false);
  assert.deepEqual(pageErrors, []);
});
