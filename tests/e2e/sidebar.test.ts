// The server sidebar in the browser build against the local service: seeded channels with their
// unread and mention badges, switching channels, a badge raised by another user's message,
// creating and reordering channels as the owner (and the rollback when the service refuses), and
// creating an invite and copying its link.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { dragOntoUpperHalf } from './support/pointer.ts';
import { json, serverIdOf, serviceCall, signInDemo, testControl, type DemoSession } from './support/session.ts';

interface ChannelInfo {
  id: string;
  name: string;
  type: string;
  categoryId: string | null;
  position: number;
}

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;
let loungeId: string;

async function serviceChannels(): Promise<ChannelInfo[]> {
  return json<ChannelInfo[]>(await serviceCall(deniz, 'GET', `/servers/${loungeId}/channels`));
}

const row = (name: string): Locator => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);

/** The channel rows from top to bottom, as names. */
async function rowOrder(): Promise<string[]> {
  return page
    .locator('.channel-sidebar .channel-row')
    .evaluateAll((rows) => rows.map((element) => (element as HTMLElement).dataset.channelName ?? ''));
}

/** Waits until the rows stand in the given order (the service's answer may still be on its way). */
async function waitForOrder(expected: string[]): Promise<void> {
  await page
    .waitForFunction(
      (names) => {
        const rows = Array.from(document.querySelectorAll<HTMLElement>('.channel-sidebar .channel-row')).map(
          (element) => element.dataset.channelName,
        );
        return JSON.stringify(rows) === JSON.stringify(names);
      },
      expected,
      { timeout: 10_000 },
    )
    .catch(async () => assert.deepEqual(await rowOrder(), expected));
}

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz', { permissions: ['clipboard-read', 'clipboard-write'] }));
  loungeId = await serverIdOf(deniz, 'Corvane Lounge');
  await row('general').waitFor({ timeout: 20_000 });
});

test('the seeded channels show with their unread and mention badges', async () => {
  const channels = await serviceChannels();
  const readStates = await json<{ channelId: string; unreadCount: number }[]>(
    await serviceCall(deniz, 'GET', `/servers/${loungeId}/read-states`),
  );
  const activeId = await page.locator('.channel-sidebar .channel-row.is-active').getAttribute('data-row-id');
  assert.ok(activeId, 'a channel is active after the server opened');

  const visible = await rowOrder();
  const expectedNames = channels
    .slice()
    .sort((a, b) => a.position - b.position)
    .map((channel) => channel.name);
  assert.deepEqual(new Set(visible), new Set(expectedNames), 'every channel the user can see is listed');

  let unreadSeen = 0;
  for (const channel of channels.filter((entry) => entry.type === 'text' || entry.type === 'announcement')) {
    const count = readStates.find((state) => state.channelId === channel.id)?.unreadCount ?? 0;
    const unread = (await row(channel.name).getAttribute('class'))!.includes('is-unread');
    assert.equal(unread, count > 0 && channel.id !== activeId, `${channel.name}: ${count} unread`);
    if (unread) unreadSeen += 1;
  }
  assert.ok(unreadSeen > 0, 'the seed leaves unread channels');
  // The seed tags the user once in #general.
  assert.equal(await row('general').locator('.channel-row__mentions').textContent(), '1');
  await e2e.screenshot(page, 'sidebar-1280x800');
});

test('switching channels moves the active mark and clears the unread mark', async () => {
  await row('random').click();
  await page.waitForFunction(() =>
    document.querySelector('[data-channel-name="random"]')?.classList.contains('is-active'),
  );
  const classes = (await row('random').getAttribute('class'))!;
  assert.ok(!classes.includes('is-unread'));
  assert.equal(await page.locator('.channel-sidebar .channel-row.is-active').count(), 1);
  await row('rules').click();
  await page.waitForFunction(() =>
    document.querySelector('[data-channel-name="rules"]')?.classList.contains('is-active'),
  );
  assert.ok(!(await row('random').getAttribute('class'))!.includes('is-active'));
});

test("another user's message raises the unread mark of its channel only", async () => {
  const randomId = (await serviceChannels()).find((channel) => channel.name === 'random')!.id;
  assert.ok(!(await row('random').getAttribute('class'))!.includes('is-unread'));
  const mert = await signInDemo('mert');
  await json(await serviceCall(mert, 'POST', `/channels/${randomId}/messages`, { content: 'Fresh news in random' }));
  await page.waitForFunction(
    () => document.querySelector('[data-channel-name="random"]')?.classList.contains('is-unread'),
    null,
    { timeout: 10_000 },
  );
  assert.ok(!(await row('rules').getAttribute('class'))!.includes('is-unread'), 'the channel on screen stays read');
});

test('the owner creates a channel at the end of the list', async () => {
  await page.getByRole('button', { name: 'Add channel' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('Name').fill('release-notes');
  await dialog.getByLabel('Topic').fill('What shipped this week');
  await dialog.getByRole('button', { name: 'Create channel' }).click();
  await dialog.waitFor({ state: 'detached' });
  await row('release-notes').waitFor();
  const order = await rowOrder();
  assert.equal(order.at(-1), 'release-notes', 'a channel made from the toolbar goes to the end of the top level');

  const channels = await serviceChannels();
  const created = channels.find((channel) => channel.name === 'release-notes')!;
  assert.equal(created.categoryId, null);
  assert.equal(
    created.position,
    Math.max(...channels.filter((channel) => channel.categoryId === null).map((channel) => channel.position)),
  );
});

test('the owner reorders channels by dragging, and the service keeps the order', async () => {
  const before = await rowOrder();
  await dragOntoUpperHalf(page, row('ideas'), row('general'));
  const expected = before.filter((name) => name !== 'ideas');
  expected.splice(expected.indexOf('general'), 0, 'ideas');
  await waitForOrder(expected);

  const channels = await serviceChannels();
  const chat = channels.filter(
    (channel) => channel.categoryId === channels.find((entry) => entry.name === 'general')!.categoryId,
  );
  const inService = chat.sort((a, b) => a.position - b.position).map((channel) => channel.name);
  assert.deepEqual(inService.slice(0, 2), ['ideas', 'general']);
  await e2e.screenshot(page, 'sidebar-reordered-1280x800');
});

test('a refused reorder is rolled back with an error toast', async () => {
  const before = await rowOrder();
  // The refusal comes late, so the order applied at once can be seen before it is undone.
  await json(
    await testControl('POST', '/failures', {
      method: 'PUT',
      path: `/api/servers/${loungeId}/channels/layout`,
      status: 403,
      code: 'servers.forbidden',
      message: 'Not allowed.',
      delayMs: 1500,
      count: 1,
    }),
  );
  await dragOntoUpperHalf(page, row('announcements'), row('random'));
  const moved = before.filter((name) => name !== 'announcements');
  moved.splice(moved.indexOf('random'), 0, 'announcements');
  await waitForOrder(moved);
  assert.equal(await page.locator('.channel-tree.is-reordering').count(), 1);
  await page.locator('.toast-card.is-error').first().waitFor({ timeout: 10_000 });
  await waitForOrder(before);
  assert.equal(await page.locator('.channel-tree.is-reordering').count(), 0);
  await testControl('DELETE', '/failures');
});

test('an invite is created and its link copied', async () => {
  await page.locator('.server-header__trigger').click();
  await page.getByRole('menuitem', { name: 'Create invite' }).click();
  const dialog = page.getByRole('dialog');
  const code = dialog.locator('[data-invite-code]:not([data-invite-code=""])');
  await code.waitFor();
  const inviteCode = (await code.getAttribute('data-invite-code'))!;
  const link = await dialog.getByRole('textbox').inputValue();
  assert.equal(link, `http://127.0.0.1:8787/en/invite/${inviteCode}`);

  await dialog.getByRole('button', { name: 'Copy link' }).click();
  await dialog.getByRole('button', { name: 'Copied' }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  await e2e.screenshot(page, 'sidebar-invite-1280x800');

  const invites = await json<{ code: string }[]>(await serviceCall(deniz, 'GET', `/servers/${loungeId}/invites`));
  assert.ok(
    invites.some((invite) => invite.code === inviteCode),
    'the service knows the invite',
  );
  await dialog.getByRole('button', { name: 'Close' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.deepEqual(e2e.pageErrors, []);
});
