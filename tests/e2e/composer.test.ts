// The composer in the browser build against the local service: a typed message reaching the
// timeline, a mention picked from the suggestions and sent as a token, a file uploaded through the
// service's storage and shown, a GIF from the service's stand-in provider, a poll, and slow mode
// after a send.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import {
  channelIdsOf,
  json,
  SERVICE_ORIGIN,
  serverIdOf,
  serviceCall,
  testControl,
  type DemoSession,
} from './support/session.ts';

// A 4x4 red PNG.
const PNG_BYTES = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEklEQVR4nGP4z8CAB+GTG8HSALfKY52fTcuYAAAAAElFTkSuQmCC',
  'base64',
);

const e2e = setUpE2E();
let page: Page;
let deniz: DemoSession;
let loungeId = '';
let channelIds: Record<string, string> = {};

interface Message {
  id: string;
  content: string;
  attachments: { fileName: string; url: string }[];
  poll: { question: string; options: { label: string }[] } | null;
  linkPreview: { url: string; siteName: string | null } | null;
}

async function newest(channel: string): Promise<Message> {
  const page = await json<{ messages: Message[] }>(
    await serviceCall(deniz, 'GET', `/channels/${channelIds[channel]}/messages?limit=1`),
  );
  return page.messages.at(-1)!;
}

/** Waits until the newest message of the channel satisfies `check`. */
async function waitForNewest(channel: string, check: (message: Message) => boolean): Promise<Message> {
  const deadline = Date.now() + 10_000;
  for (;;) {
    const message = await newest(channel);
    if (check(message)) return message;
    if (Date.now() > deadline) throw new Error(`the newest message of #${channel} is ${JSON.stringify(message)}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const channelRow = (p: Page, name: string): Locator => p.locator(`.channel-sidebar [data-channel-name="${name}"]`);
const messageRow = (p: Page, id: string): Locator => p.locator(`.channel-view .message-row[data-message-id="${id}"]`);
const textBox = (p: Page): Locator => p.locator('.composer__input');

async function openChannel(p: Page, name: string): Promise<void> {
  await channelRow(p, name).click();
  await p.locator(`.channel-view[data-channel-id="${channelIds[name]}"] .composer__input`).waitFor({ timeout: 15_000 });
}

before(async () => {
  ({ page, session: deniz } = await e2e.signedInPage('deniz'));
  loungeId = await serverIdOf(deniz, 'Corvane Lounge');
  channelIds = await channelIdsOf(deniz, 'Corvane Lounge');
  await channelRow(page, 'general').waitFor({ timeout: 20_000 });
  await openChannel(page, 'general');
});

test('a typed message is sent with Enter and shows in the timeline; the text box empties', async () => {
  await textBox(page).fill('Hello from the composer');
  await textBox(page).press('Enter');
  const sent = await waitForNewest('general', (m) => m.content === 'Hello from the composer');
  await messageRow(page, sent.id).waitFor({ timeout: 10_000 });
  assert.equal(await textBox(page).inputValue(), '');
});

test('a mention picked from the suggestions is sent as a token and shown with the name', async () => {
  await textBox(page).pressSequentially('Thanks @mer');
  const suggestions = page.locator('.mention-suggestions');
  await suggestions.waitFor();
  await e2e.screenshot(page, 'composer-mention-1280x800');
  await textBox(page).press('Enter');
  assert.equal(await textBox(page).inputValue(), 'Thanks @Mert Kaya ');
  await textBox(page).pressSequentially('for the fix');
  await textBox(page).press('Enter');
  const sent = await waitForNewest('general', (m) => m.content.startsWith('Thanks <@'));
  const users = await json<{ id: string; username: string }[]>(await testControl('GET', '/users'));
  const mertId = users.find((u) => u.username === 'mert')!.id;
  assert.equal(sent.content, `Thanks <@${mertId}> for the fix`);
  const row = messageRow(page, sent.id);
  await row.waitFor({ timeout: 10_000 });
  assert.match((await row.locator('.message-row__content').textContent()) ?? '', /Thanks @Mert Kaya for the fix/);
});

test('a picked file is uploaded through the service storage and shown in the message', async () => {
  await testControl('DELETE', '/requests');
  await page
    .locator('[data-testid="composer-file-input"]')
    .setInputFiles({ name: 'red-square.png', mimeType: 'image/png', buffer: PNG_BYTES });
  await page.locator('.composer-attachment').waitFor();
  assert.match((await page.locator('.composer-attachment__meta').textContent()) ?? '', /B$/);
  await e2e.screenshot(page, 'composer-attachment-1280x800');
  await textBox(page).fill('The colour we talked about');
  await textBox(page).press('Enter');
  const sent = await waitForNewest('general', (m) => m.attachments.length === 1);
  assert.equal(sent.attachments[0]!.fileName, 'red-square.png');
  const log = await json<{ method: string; path: string; status: number }[]>(await testControl('GET', '/requests'));
  assert.ok(
    log.some((entry) => entry.method === 'POST' && entry.path.startsWith('/storage/upload') && entry.status < 300),
    'the bytes went to the storage service',
  );
  const stored = await fetch(
    sent.attachments[0]!.url.startsWith('http') ? sent.attachments[0]!.url : SERVICE_ORIGIN + sent.attachments[0]!.url,
  );
  assert.deepEqual(Buffer.from(await stored.arrayBuffer()), PNG_BYTES);
  const row = messageRow(page, sent.id);
  await row.waitFor({ timeout: 10_000 });
  await row.locator('img').first().waitFor();
  await page.locator('.composer-attachment').waitFor({ state: 'detached' });
});

test('a GIF picked from the provider is sent as its address with a provider preview', async () => {
  await page.getByRole('button', { name: 'Add GIF' }).click();
  const picker = page.locator('.gif-picker');
  await picker.locator('.gif-picker__item').first().waitFor({ timeout: 10_000 });
  await picker.getByRole('searchbox').fill('cats');
  await picker.getByRole('button', { name: 'cats happy dance' }).waitFor({ timeout: 10_000 });
  await e2e.screenshot(page, 'composer-gif-1280x800');
  const log = await json<{ method: string; path: string; query: Record<string, string> }[]>(
    await testControl('GET', '/requests'),
  );
  const search = log.find((entry) => entry.method === 'GET' && entry.path.endsWith('/gifs/search'));
  assert.equal(search?.query.q, 'cats');
  assert.equal(search?.query.locale, 'en_US');
  await picker.getByRole('button', { name: 'cats happy dance' }).click();
  await picker.waitFor({ state: 'detached' });
  const sent = await waitForNewest('general', (m) => m.content.includes('/media/'));
  assert.equal(sent.content, `${SERVICE_ORIGIN}/gif-provider/media/500-md.gif`);
  assert.equal(sent.linkPreview?.siteName, 'KLIPY');
  await messageRow(page, sent.id).waitFor({ timeout: 10_000 });
});

test('a poll is created from the add menu with its trimmed options', async () => {
  await page.getByRole('button', { name: 'Add to message' }).click();
  await page.getByRole('menuitem', { name: 'Create poll' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('Question').fill('Where do we meet?');
  await dialog.getByLabel('Option 1').fill(' Online ');
  await dialog.getByLabel('Option 2').fill('online');
  const create = dialog.getByRole('button', { name: 'Create poll' });
  assert.equal(await create.isDisabled(), true, 'options equal ignoring case are refused');
  await dialog.getByLabel('Option 2').fill('Office');
  await e2e.screenshot(page, 'composer-poll-1280x800');
  await create.click();
  await dialog.waitFor({ state: 'detached' });
  const sent = await waitForNewest('general', (m) => m.poll !== null);
  assert.equal(sent.poll!.question, 'Where do we meet?');
  assert.deepEqual(
    sent.poll!.options.map((o) => o.label),
    ['Online', 'Office'],
  );
  await messageRow(page, sent.id).waitFor({ timeout: 10_000 });
});

test('in slow mode a member sees the wait after sending and cannot send again', async () => {
  await json(
    await serviceCall(deniz, 'PATCH', `/servers/${loungeId}/channels/${channelIds.random}`, {
      name: 'random',
      topic: null,
      slowmodeSeconds: 60,
    }),
  );
  await e2e.withSignedInPage(
    'john',
    { viewport: { width: 900, height: 600 }, locale: 'tr-TR' },
    async ({ page: johnPage }) => {
      await channelRow(johnPage, 'random').waitFor({ timeout: 20_000 });
      await openChannel(johnPage, 'random');
      await johnPage.locator('.composer__slowmode').waitFor();
      await textBox(johnPage).fill('Bir mesaj');
      await textBox(johnPage).press('Enter');
      await waitForNewest('random', (m) => m.content === 'Bir mesaj');
      const waiting = johnPage.locator('.composer__slowmode.is-waiting');
      await waiting.waitFor({ timeout: 10_000 });
      assert.match(
        (await waiting.textContent()) ?? '',
        /^Yavaş mod açık\. (60|59) saniye sonra yeniden gönderebilirsin\.$/,
      );
      await e2e.screenshot(johnPage, 'composer-slowmode-900x600-tr');
      await textBox(johnPage).fill('İkinci mesaj');
      await textBox(johnPage).press('Enter');
      assert.equal(await johnPage.locator('.composer__send').isDisabled(), true);
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal((await newest('random')).content, 'Bir mesaj');
      assert.equal(await textBox(johnPage).inputValue(), 'İkinci mesaj');
    },
  );
});

test('the page raised no script errors', () => {
  assert.deepEqual(e2e.pageErrors, []);
});
