// A service outage seen by two people in the browser build: Deniz has a channel with a thread panel
// open in one window and the direct conversation with Mert in another; Mert writes before the
// service process is stopped and started again on its data folder, while Deniz's hub is still
// reconnecting after it came back, and afterwards.
// Every message shows exactly once, in order, in the channel, the thread panel and the
// conversation, and the unread and mention badges say what the service says. Closing the thread
// panel afterwards leaves the channel on screen live.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { channelIdsOf, json, serviceCall, signInDemo, until, type DemoSession } from './support/session.ts';

const e2e = setUpE2E({ service: 'process' });
let channelPage: Page;
let conversationPage: Page;
let mertPage: Page;
let deniz: DemoSession;
let mert: DemoSession;
let channelIds: Record<string, string> = {};
let directId: string;
let threadId: string;

const channelRow = (page: Page, name: string): Locator =>
  page.locator(`.channel-sidebar [data-channel-name="${name}"]`);
const banner = (page: Page): Locator => page.locator('.connection-banner');

async function openChannel(page: Page, name: string): Promise<void> {
  await channelRow(page, name).click();
  await page.locator(`.channel-view[data-channel-id="${channelIds[name]}"]`).waitFor({ timeout: 15_000 });
}

async function send(path: string, content: string): Promise<string> {
  return (await json<{ id: string }>(await serviceCall(mert, 'POST', path, { content, attachments: [] }))).id;
}

const inChannel = (content: string) => send(`/channels/${channelIds.general}/messages`, content);
const inThread = (content: string) => send(`/channels/${threadId}/messages`, content);
const inConversation = (content: string) => send(`/conversations/${directId}/messages`, content);

/** Waits until every id shows as a message row in `scope`, then checks each shows once and in this order. */
async function showsOnceInOrder(scope: Locator, ids: string[], where: string): Promise<void> {
  for (const id of ids)
    await scope.locator(`.message-row[data-message-id="${id}"]`).first().waitFor({ timeout: 20_000 });
  const shown = await scope
    .locator('.message-row')
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-message-id')));
  for (const id of ids)
    assert.equal(shown.filter((entry) => entry === id).length, 1, `${where}: message ${id} shows once`);
  const positions = ids.map((id) => shown.indexOf(id));
  assert.deepEqual(
    [...positions].sort((a, b) => a - b),
    positions,
    `${where}: in the order they were sent`,
  );
}

/** Waits until the badges agree with the service (they catch up asynchronously), or fails with both sides. */
async function badgesMatchService(): Promise<void> {
  const read = async () => {
    const service = {
      randomUnread:
        (
          await json<{ unreadCount: number }>(
            await serviceCall(deniz, 'GET', `/channels/${channelIds.random}/read-state`),
          )
        ).unreadCount > 0,
      randomMentions:
        (
          await json<{ channelId: string; count: number }[]>(
            await serviceCall(deniz, 'GET', '/notifications/channel-tag-counts'),
          )
        ).find((entry) => entry.channelId === channelIds.random)?.count ?? 0,
      notifications: String(
        (await json<{ unreadCount: number }>(await serviceCall(deniz, 'GET', '/notifications/unread-count')))
          .unreadCount,
      ),
    };
    const row = channelRow(channelPage, 'random');
    const shown = {
      randomUnread: /\bis-unread\b/.test((await row.getAttribute('class')) ?? ''),
      randomMentions: Number(
        (await row
          .locator('.channel-row__mentions')
          .textContent({ timeout: 200 })
          .catch(() => '0')) || 0,
      ),
      launcher:
        (await channelPage
          .locator('.notification-launcher__badge')
          .textContent({ timeout: 200 })
          .catch(() => '0')) || '0',
    };
    return { service, shown };
  };
  const deadline = Date.now() + 15_000;
  for (;;) {
    const { service, shown } = await read();
    const agree =
      service.randomUnread === shown.randomUnread &&
      service.randomMentions === shown.randomMentions &&
      service.notifications === shown.launcher;
    if (agree) {
      assert.ok(service.randomUnread && service.randomMentions > 0, 'the mention sent during the outage counts');
      return;
    }
    if (Date.now() > deadline)
      assert.fail(`the badges ${JSON.stringify(shown)} do not match the service ${JSON.stringify(service)}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

before(async () => {
  await e2e.start();
  mert = await signInDemo('mert');
  channelIds = await channelIdsOf(mert, 'Corvane Lounge');
  threadId = (
    await json<{ id: string }>(
      await serviceCall(mert, 'POST', `/channels/${channelIds.general}/threads`, {
        name: 'Outage drill',
        rootMessageId: null,
        autoArchiveMinutes: 1440,
      }),
    )
  ).id;

  ({ page: channelPage, session: deniz } = await e2e.signedInPage('deniz'));
  const conversations = await json<{ id: string; type: string; members: { username: string }[] }[]>(
    await serviceCall(deniz, 'GET', '/conversations'),
  );
  directId = conversations.find((c) => c.type === 'direct' && c.members.some((m) => m.username === 'mert'))!.id;
  await openChannel(channelPage, 'general');
  await channelPage.getByRole('button', { name: 'Threads' }).click();
  await channelPage.locator(`.thread-chip[data-thread-id="${threadId}"]`).click();
  await channelPage.locator(`.thread-panel[data-thread-id="${threadId}"]`).waitFor({ timeout: 15_000 });

  ({ page: conversationPage } = await e2e.signedInPage('deniz'));
  await conversationPage.getByRole('button', { name: 'Home' }).click();
  await conversationPage.locator('.conversation-list .conversation-row', { hasText: 'Mert Kaya' }).first().click();
  await conversationPage
    .locator('.conversation-view .conversation-header__title', { hasText: 'Mert Kaya' })
    .waitFor({ timeout: 15_000 });

  ({ page: mertPage } = await e2e.signedInPage('mert'));
  await openChannel(mertPage, 'general');
});

test('messages from before, during and after a service outage each show once, and the badges match the service', async () => {
  const channel = channelPage.locator(
    `.channel-view[data-channel-id="${channelIds.general}"] .channel-view__body > :not(.thread-panel)`,
  );
  const thread = channelPage.locator(`.thread-panel[data-thread-id="${threadId}"]`);
  const conversation = conversationPage.locator('.conversation-view');

  // Before: Mert writes in the channel from his window; the thread and the conversation get news too.
  await mertPage.locator('.channel-view .composer__input').first().fill('Before the outage');
  await mertPage.locator('.channel-view .composer__input').first().press('Enter');
  const channelSent = [
    await until(async () => newestIn(channelIds.general, 'Before the outage'), 'the first channel message'),
  ];
  const threadSent = [await inThread('Thread: before the outage')];
  const conversationSent = [await inConversation('Conversation: before the outage')];
  await showsOnceInOrder(channel, channelSent, 'channel before');

  // The outage. Once the service is back (and before Deniz's hub has rejoined) Mert writes more,
  // including a mention of Deniz in a channel that is not open.
  await e2e.service.restart(1500, async () => {
    await banner(channelPage).waitFor({ timeout: 15_000 });
    await banner(conversationPage).waitFor({ timeout: 15_000 });
  });
  channelSent.push(await inChannel('During the outage'));
  threadSent.push(await inThread('Thread: during the outage'));
  conversationSent.push(await inConversation('Conversation: during the outage'));
  await send(`/channels/${channelIds.random}/messages`, `<@${deniz.user.id}> are you back?`);
  assert.equal(await banner(channelPage).count(), 1, 'Deniz was still reconnecting while Mert wrote');
  await e2e.screenshot(channelPage, 'reconnect-during-outage-1280x800');

  await banner(channelPage).waitFor({ state: 'detached', timeout: 30_000 });
  await banner(conversationPage).waitFor({ state: 'detached', timeout: 30_000 });

  // After: live again.
  await mertPage.locator('.channel-view .composer__input').first().fill('After the outage');
  await mertPage.locator('.channel-view .composer__input').first().press('Enter');
  channelSent.push(
    await until(async () => newestIn(channelIds.general, 'After the outage'), 'the last channel message'),
  );
  threadSent.push(await inThread('Thread: after the outage'));
  conversationSent.push(await inConversation('Conversation: after the outage'));

  await showsOnceInOrder(channel, channelSent, 'channel');
  await showsOnceInOrder(thread, threadSent, 'thread panel');
  await showsOnceInOrder(conversation, conversationSent, 'conversation');
  await badgesMatchService();
  await e2e.screenshot(channelPage, 'reconnect-after-outage-1280x800');
  await e2e.screenshot(conversationPage, 'reconnect-conversation-after-outage-1280x800');
  assert.deepEqual(e2e.pageErrors, []);
});

test('closing the thread panel keeps the channel on screen live: typing and messages from Mert still arrive', async () => {
  await channelPage
    .locator(`.thread-panel[data-thread-id="${threadId}"]`)
    .getByRole('button', { name: 'Close' })
    .click();
  await channelPage.locator('.thread-panel').waitFor({ state: 'detached' });
  const composer = mertPage.locator('.channel-view .composer__input').first();
  await composer.click();
  // A typing entry lives 3 s after its call, and calls go at most every 2 s: Mert keeps typing
  // until Deniz's window shows the line, so a slow moment on a loaded machine cannot hide it.
  const typingLine = channelPage.locator('.channel-view .typing-line', { hasText: 'Mert Kaya' });
  await until(
    async () => {
      await composer.pressSequentially(' still here', { delay: 30 });
      return typingLine.isVisible();
    },
    'the typing line of Mert in the channel',
    20_000,
  );
  const content = (await composer.inputValue()).trim();
  await composer.press('Enter');
  const id = await until(async () => newestIn(channelIds.general, content), 'the message');
  await channelPage.locator(`.channel-view .message-row[data-message-id="${id}"]`).waitFor({ timeout: 10_000 });
  assert.deepEqual(e2e.pageErrors, []);
});

async function newestIn(channelId: string, content: string): Promise<string | null> {
  const page = await json<{ messages: { id: string; content: string }[] }>(
    await serviceCall(mert, 'GET', `/channels/${channelId}/messages?limit=5`),
  );
  return page.messages.find((message) => message.content === content)?.id ?? null;
}
