// The home workspace in the browser build against the local service: the seeded conversations
// newest first (and a new message moving its conversation up live), a friend request sent from the
// panel and accepted by the other user through the service, and creating a group.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { json, serviceCall, signInDemo, type DemoSession } from './support/session.ts';

interface Summary {
  id: string;
  type: string;
  name: string | null;
  lastMessageAt: string | null;
  updatedAt: string;
}

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;

const newestFirst = (list: Summary[]) =>
  list
    .slice()
    .sort((a, b) => Date.parse(b.lastMessageAt ?? b.updatedAt) - Date.parse(a.lastMessageAt ?? a.updatedAt))
    .map((entry) => entry.id);

async function rowIds(target: Page = page): Promise<string[]> {
  return target
    .locator('.conversation-list .conversation-row[data-conversation-id]')
    .evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.conversationId ?? ''));
}

async function waitForRows(expected: string[]): Promise<void> {
  await page
    .waitForFunction(
      (ids) =>
        JSON.stringify(
          Array.from(
            document.querySelectorAll<HTMLElement>('.conversation-list .conversation-row[data-conversation-id]'),
          ).map((row) => row.dataset.conversationId),
        ) === JSON.stringify(ids),
      expected,
      { timeout: 10_000 },
    )
    .catch(async () => assert.deepEqual(await rowIds(), expected));
}

async function goHome(target: Page): Promise<void> {
  await target
    .locator('.server-rail')
    .getByRole('button', { name: /(Home|Ana sayfa)$/ })
    .click();
  await target.locator('.conversation-list').waitFor({ timeout: 20_000 });
  await target.locator('.friends-panel').waitFor();
}

before(async () => {
  // The first load ends by opening the first server; home is chosen after that.
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  await goHome(page);
});

test('the seeded conversations show newest first, and a new message moves its conversation to the top', async () => {
  const summaries = await json<Summary[]>(await serviceCall(deniz, 'GET', '/conversations'));
  assert.ok(summaries.length >= 2, 'the seed has a direct and a group conversation');
  const order = newestFirst(summaries);
  await waitForRows(order);
  assert.equal(await page.locator('.conversation-row.is-active').count(), 1, 'the newest conversation is selected');
  await e2e.screenshot(page, 'home-en-1280x800');

  // Someone else writes in the older conversation: it rises to the top with its preview.
  const older = summaries.find((entry) => entry.id === order[order.length - 1])!;
  const ayse = await signInDemo('ayse');
  const mert = await signInDemo('mert');
  const members = await json<{ members: { username: string }[] }>(
    await serviceCall(deniz, 'GET', `/conversations/${older.id}`),
  );
  const author = members.members.some((member) => member.username === 'ayse') ? ayse : mert;
  await json(
    await serviceCall(author, 'POST', `/conversations/${older.id}/messages`, {
      content: 'Fresh   news\nfor the inbox',
    }),
  );
  await waitForRows([older.id, ...order.slice(0, -1)]);
  assert.match(
    (await page
      .locator(`.conversation-row[data-conversation-id="${older.id}"] .conversation-row__preview`)
      .textContent()) ?? '',
    /Fresh news for the inbox$/,
  );
});

test('a friend request sent from the panel is shown accepted as soon as the other user accepts it', async () => {
  const panel = page.locator('.friends-panel');
  await panel.getByRole('searchbox', { name: 'Search users' }).fill('oliv');
  const result = panel.locator('.user-search .person-row', { hasText: 'Oliver Smith' });
  await result.getByRole('button', { name: 'Send request' }).click();
  await panel.locator('.outgoing-requests .person-row', { hasText: 'Oliver Smith' }).waitFor({ timeout: 10_000 });
  await result.getByRole('button', { name: 'Withdraw' }).waitFor();

  const oliver = await signInDemo('oliver');
  const overview = await json<{ incomingRequests: { friendshipId: string; user: { username: string } }[] }>(
    await serviceCall(oliver, 'GET', '/friends'),
  );
  const request = overview.incomingRequests.find((entry) => entry.user.username === 'deniz');
  assert.ok(request, 'oliver received the request');
  const accepted = await serviceCall(oliver, 'POST', `/friends/requests/${request.friendshipId}/accept`);
  assert.equal(accepted.status, 204);

  // The hub's friendship event reloads the overview: no page action in between.
  await panel.locator('.friends-list .person-row', { hasText: 'Oliver Smith' }).waitFor({ timeout: 10_000 });
  assert.equal(await panel.locator('.outgoing-requests .person-row', { hasText: 'Oliver Smith' }).count(), 0);
  // The search result follows: a friend is offered a message instead of the withdrawal.
  await result.getByRole('button', { name: /^(Open|Start message)$/ }).waitFor({ timeout: 10_000 });
  await panel.locator('.friends-list').scrollIntoViewIfNeeded();
  await e2e.screenshot(page, 'home-friends-en-1280x800');
});

test('creating a group from the dialog lists it, selects it and the service holds it', async () => {
  await page.locator('.friends-panel').getByRole('button', { name: 'Create group' }).click();
  const dialog = page.getByRole('dialog', { name: 'Create a new group' });
  await dialog.waitFor();
  await dialog.getByLabel(/Group name/).fill('Film gecesi');
  await dialog.locator('.group-picker__person', { hasText: 'Mert Kaya' }).click();
  await dialog.locator('.group-picker__person', { hasText: 'Oliver Smith' }).click();
  await dialog.getByText('2 selected').waitFor();
  await e2e.screenshot(page, 'home-group-dialog-en-1280x800');
  await dialog.getByRole('button', { name: 'Create group' }).click();
  await dialog.waitFor({ state: 'detached', timeout: 10_000 });

  const active = page.locator('.conversation-row.is-active');
  await active.filter({ hasText: 'Film gecesi' }).waitFor({ timeout: 10_000 });
  const id = await active.getAttribute('data-conversation-id');
  const stored = await json<{ type: string; name: string; members: { username: string }[] }>(
    await serviceCall(deniz, 'GET', `/conversations/${id}`),
  );
  assert.equal(stored.type, 'group');
  assert.equal(stored.name, 'Film gecesi');
  assert.deepEqual(stored.members.map((member) => member.username).sort(), ['deniz', 'mert', 'oliver']);
  assert.deepEqual(e2e.pageErrors, []);
});

test('the home workspace in Turkish and in a small window', async () => {
  await e2e.withSignedInPage('deniz', { locale: 'tr-TR' }, async ({ page: tr }) => {
    await goHome(tr);
    await tr.locator('.conversation-list').getByRole('heading', { name: 'Sohbetler' }).waitFor();
    await tr.locator('.friends-panel').getByRole('heading', { name: 'Arkadaşlar ve istekler' }).waitFor();
    await e2e.screenshot(tr, 'home-tr-1280x800');
    await tr.setViewportSize({ width: 900, height: 600 });
    await e2e.screenshot(tr, 'home-tr-900x600');
  });
  await page.setViewportSize({ width: 900, height: 600 });
  await e2e.screenshot(page, 'home-en-900x600');
  await page.setViewportSize({ width: 1280, height: 800 });
});
