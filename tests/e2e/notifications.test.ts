// Notifications in the browser build against the local service: another user's mention raises the
// channel's mention badge and the bell live, opening the channel clears both (here and on the
// service), and an item opened from the notification center lands on its channel and message.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, json, serviceCall, signInDemo, type DemoSession } from './support/session.ts';

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string>;

const row = (name: string): Locator => page.locator(`.channel-sidebar [data-channel-name="${name}"]`);
const mentionBadge = (name: string): Locator => row(name).locator('.channel-row__mentions');
const bell = (): Locator => page.getByRole('button', { name: 'Open notifications' });
const bellBadge = (): Locator => bell().locator('.ui-badge');

async function bellCount(): Promise<string | null> {
  return (await bellBadge().count()) === 0 ? null : bellBadge().textContent();
}

/** Waits until `read` gives `expected`, then checks it (so a failure names the last value seen). */
async function eventually<T>(read: () => Promise<T>, expected: T, what: string): Promise<void> {
  const deadline = Date.now() + 10_000;
  let last = await read();
  while (last !== expected && Date.now() < deadline) {
    await page.waitForTimeout(100);
    last = await read();
  }
  assert.equal(last, expected, what);
}

async function serviceUnread(): Promise<number> {
  return (await json<{ unreadCount: number }>(await serviceCall(deniz, 'GET', '/notifications/unread-count')))
    .unreadCount;
}

async function mentionDeniz(channel: string, text: string): Promise<{ id: string }> {
  return json(
    await serviceCall(mert, 'POST', `/channels/${channelIds[channel]}/messages`, {
      content: `${text} <@${deniz.user.id}>`,
    }),
  );
}

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  mert = await signInDemo('mert');
  channelIds = await channelIdsOf(deniz, 'Corvane Lounge');
  await row('general').waitFor({ timeout: 20_000 });
});

test("another user's mention raises the channel's mention badge and the bell live", async () => {
  await row('random').click();
  await page.waitForFunction(() =>
    document.querySelector('[data-channel-name="random"]')?.classList.contains('is-active'),
  );
  // The seed leaves one mention in #general and a friend request unread.
  assert.equal(await mentionBadge('general').textContent(), '1');
  assert.equal(await bellCount(), '2');

  await mentionDeniz('general', 'Are you around?');
  await eventually(() => mentionBadge('general').textContent(), '2', 'the mention badge of #general');
  await eventually(bellCount, '3', 'the bell');
  assert.equal(await mentionBadge('random').count(), 0, 'the open channel has no badge');
});

test('opening the channel clears its mention badge and its part of the bell', async () => {
  await row('general').click();
  await page.waitForFunction(() =>
    document.querySelector('[data-channel-name="general"]')?.classList.contains('is-active'),
  );
  await eventually(() => mentionBadge('general').count(), 0, 'the mention badge of #general');
  await eventually(bellCount, '1', 'the bell keeps the friend request');
  await eventually(serviceUnread, 1, 'the service read the mentions too');

  // A mention in the channel on screen is read at once: no badge, no bell, nothing unread.
  await mentionDeniz('general', 'Right here');
  await page.locator('.message-row', { hasText: 'Right here' }).waitFor({ timeout: 10_000 });
  await eventually(serviceUnread, 1, 'the mention on screen was marked read on the service');
  assert.equal(await mentionBadge('general').count(), 0);
  assert.equal(await bellCount(), '1');
});

test('an item opened from the notification center lands on its channel and message', async () => {
  const message = await mentionDeniz('random', 'Have a look at this idea');
  await eventually(bellCount, '2', 'the bell counts the new mention');
  await page.locator('.server-rail__home').click();
  await page.locator('.workspace-page.is-friends').waitFor();

  await bell().click();
  const center = page.getByRole('dialog', { name: /Notifications/ });
  await center.waitFor();
  const item = center.locator('.notification-item', { hasText: 'Have a look at this idea' });
  assert.match((await item.textContent())!, /Mert Kaya mentioned you/);
  assert.match((await item.textContent())!, /Corvane Lounge • #random/);
  await e2e.screenshot(page, 'notifications-1280x800');

  await item.locator('.notification-item__open').click();
  await center.waitFor({ state: 'detached' });
  await page.waitForFunction(
    () => document.querySelector('[data-channel-name="random"]')?.classList.contains('is-active'),
    null,
    { timeout: 10_000 },
  );
  await page.locator(`.message-row.is-highlighted[data-message-id="${message.id}"]`).waitFor({ timeout: 10_000 });
  await eventually(bellCount, '1', 'the opened item is read');
  await eventually(serviceUnread, 1, 'and read on the service');
  assert.deepEqual(e2e.pageErrors, []);
});

test('the center in Turkish on a small window', async () => {
  await e2e.withSignedInPage(
    'deniz',
    { viewport: { width: 900, height: 600 }, locale: 'tr-TR' },
    async ({ page: turkish }) => {
      await turkish.getByRole('button', { name: 'Bildirimleri aç' }).click();
      const center = turkish.getByRole('dialog', { name: /Bildirimler/ });
      await center.waitFor();
      assert.ok(await center.getByRole('button', { name: 'Okundu olarak işaretle', exact: true }).isEnabled());
      const box = (await center.boundingBox())!;
      assert.ok(box.y >= 0 && box.y + box.height <= 600 && box.x + box.width <= 900, 'the panel fits the window');
      await e2e.screenshot(turkish, 'notifications-tr-900x600');
    },
  );
});
