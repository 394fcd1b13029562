// Direct conversations in the browser build against the local service, with two people signed in
// on two pages: a message, its edit and a reaction reach the other side live, typing shows there,
// and the first message to a friend without a conversation creates it.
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

const bundleDir = path.resolve(import.meta.dirname, '../../build/client');
const screenshotDir = path.resolve(import.meta.dirname, '../../build/screenshots');

interface ConversationInfo {
  id: string;
  type: string;
  members: { userId: string; username: string }[];
}

let service: DevService;
let server: StaticServer;
let browser: Browser;
let denizContext: BrowserContext;
let mertContext: BrowserContext;
let denizPage: Page;
let mertPage: Page;
let deniz: DemoSession;
let mert: DemoSession;
let directId: string;
const pageErrors: string[] = [];

async function json<T>(response: Response): Promise<T> {
  if (!response.ok) throw new Error(`${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

/** Goes to the home workspace and opens the conversation whose row shows `name`. */
async function openConversation(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: 'Home' }).click();
  await page.locator('.conversation-list .conversation-row', { hasText: name }).first().click();
  await page.locator('.conversation-view .conversation-header__title', { hasText: name }).waitFor({ timeout: 15_000 });
}

const composer = (page: Page): Locator => page.locator('.conversation-composer textarea');
const rowWithText = (page: Page, text: string): Locator => page.locator('.conversation-view .message-row', { hasText: text });

async function newestMessage(session: DemoSession, conversationId: string): Promise<{ id: string; content: string }> {
  const page = await json<{ messages: { id: string; content: string }[] }>(await serviceCall(session, 'GET', `/conversations/${conversationId}/messages?limit=5`));
  return page.messages[page.messages.length - 1];
}

before(async () => {
  service = await startServiceForBrowser();
  server = await serveBundle(bundleDir);
  browser = await launchBrowser();
  await mkdir(screenshotDir, { recursive: true });
  denizContext = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  mertContext = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  denizPage = await denizContext.newPage();
  mertPage = await mertContext.newPage();
  for (const page of [denizPage, mertPage]) page.on('pageerror', (error) => pageErrors.push(String(error)));
  deniz = await openSignedIn(denizPage, server.url + '/', 'deniz');
  mert = await openSignedIn(mertPage, server.url + '/', 'mert');
  const conversations = await json<ConversationInfo[]>(await serviceCall(deniz, 'GET', '/conversations'));
  directId = conversations.find((c) => c.type === 'direct' && c.members.some((m) => m.username === 'mert'))!.id;
  // The first load ends by opening the first server; going home before that would be undone.
  for (const page of [denizPage, mertPage]) await page.locator('.channel-sidebar .channel-row').first().waitFor({ timeout: 20_000 });
});

after(async () => {
  await browser?.close();
  await server?.close();
  await service?.close();
});

test('a direct message, its edit and a reaction reach the other person live', async () => {
  await openConversation(denizPage, 'Mert Kaya');
  await openConversation(mertPage, 'Deniz Yılmaz');
  await rowWithText(mertPage, 'Are you joining the raid tonight?').waitFor();

  // Typing shows on the other side before the message arrives.
  await composer(denizPage).click();
  await composer(denizPage).pressSequentially('See you at nine', { delay: 20 });
  await mertPage.locator('.conversation-view .typing-line', { hasText: 'Deniz Yılmaz' }).waitFor({ timeout: 10_000 });
  await composer(denizPage).press('Enter');
  assert.equal(await composer(denizPage).inputValue(), '');
  await rowWithText(mertPage, 'See you at nine').waitFor({ timeout: 10_000 });
  assert.equal(await rowWithText(denizPage, 'See you at nine').count(), 1, 'the sender sees it once (the send answer and the hub event)');
  const sent = await newestMessage(deniz, directId);
  assert.equal(sent.content, 'See you at nine');
  const ownRow = denizPage.locator(`.message-row[data-message-id="${sent.id}"]`);
  assert.match((await ownRow.getAttribute('class'))!, /is-self/);

  // Mert reacts through the picker; Deniz sees the pill.
  const mertRow = mertPage.locator(`.message-row[data-message-id="${sent.id}"]`);
  await mertRow.hover();
  await mertRow.getByRole('button', { name: 'Add reaction' }).click();
  await mertPage.getByRole('button', { name: 'React with 🔥' }).click();
  const denizPill = ownRow.locator('.reaction-pill', { hasText: '🔥' });
  await denizPill.waitFor({ timeout: 10_000 });
  assert.match(await denizPill.innerText(), /1/);
  assert.match((await mertRow.locator('.reaction-pill', { hasText: '🔥' }).getAttribute('class'))!, /is-current-user/);
  assert.doesNotMatch((await denizPill.getAttribute('class'))!, /is-current-user/);

  // Deniz edits the message; Mert sees the new text marked as edited.
  await ownRow.hover();
  await ownRow.getByRole('button', { name: 'Edit' }).click();
  const editor = ownRow.locator('textarea.message-edit__input');
  await editor.fill('See you at ten');
  await editor.press('Enter');
  await mertRow.locator('.message-row__content', { hasText: 'See you at ten' }).waitFor({ timeout: 10_000 });
  assert.match(await mertRow.locator('.message-row__edited').innerText(), /Edited/);
  assert.equal((await newestMessage(mert, directId)).content, 'See you at ten');

  await denizPage.screenshot({ path: path.join(screenshotDir, 'conversation-1280x800-en.png') });
  assert.deepEqual(pageErrors, []);
});

test("a friend's first message creates the direct conversation and selects it", async () => {
  await denizPage.getByRole('button', { name: 'Home' }).click();
  const ayse = denizPage.locator('.friends-list .person-row', { hasText: 'Ayşe Demir' });
  await ayse.getByRole('button', { name: 'Message' }).click();
  await denizPage.locator('.conversation-list .conversation-row.is-draft', { hasText: 'Ayşe Demir' }).waitFor({ timeout: 10_000 });
  assert.equal(await composer(denizPage).getAttribute('placeholder'), 'Start a chat with @ayse');
  await denizPage.screenshot({ path: path.join(screenshotDir, 'conversation-draft-1280x800-en.png') });

  await composer(denizPage).fill('Hi Ayşe, want to join the raid?');
  await composer(denizPage).press('Enter');
  await rowWithText(denizPage, 'Hi Ayşe, want to join the raid?').waitFor({ timeout: 10_000 });
  await denizPage.locator('.conversation-list .conversation-row.is-draft').waitFor({ state: 'detached', timeout: 10_000 });
  await denizPage.locator('.conversation-list .conversation-row.is-active', { hasText: 'Ayşe Demir' }).waitFor({ timeout: 10_000 });
  assert.equal(await composer(denizPage).getAttribute('placeholder'), 'Send a message to @ayse');

  const conversations = await json<ConversationInfo[]>(await serviceCall(deniz, 'GET', '/conversations'));
  const created = conversations.filter((c) => c.type === 'direct' && c.members.some((m) => m.username === 'ayse'));
  assert.equal(created.length, 1, 'one direct conversation with Ayşe');
  assert.equal((await newestMessage(deniz, created[0].id)).content, 'Hi Ayşe, want to join the raid?');
  assert.deepEqual(pageErrors, []);
});

test('the conversation view in Turkish fits a small window', async () => {
  const context = await browser.newContext({ viewport: { width: 900, height: 600 }, locale: 'tr-TR' });
  try {
    const page = await context.newPage();
    await openSignedIn(page, server.url + '/', 'mert');
    await page.locator('.channel-sidebar .channel-row').first().waitFor({ timeout: 20_000 });
    await page.getByRole('button', { name: 'Ana sayfa' }).click();
    await page.locator('.conversation-list .conversation-row', { hasText: 'Hafta sonu planı' }).first().click();
    await page.locator('.conversation-view .conversation-header__title', { hasText: 'Hafta sonu planı' }).waitFor({ timeout: 15_000 });
    assert.equal(await composer(page).getAttribute('placeholder'), 'Hafta sonu planı grubuna mesaj gönder');
    const header = await page.locator('.conversation-header').boundingBox();
    const view = await page.locator('.conversation-view').boundingBox();
    assert.ok(header && view && header.width <= view.width + 1, 'the header stays inside the view');
    await page.screenshot({ path: path.join(screenshotDir, 'conversation-900x600-tr.png') });

    // The direct conversation adds the people actions to the header, which must still fit.
    await page.locator('.conversation-list .conversation-row', { hasText: 'Deniz Yılmaz' }).first().click();
    await page.getByRole('button', { name: 'Kişi ekle' }).waitFor({ timeout: 15_000 });
    const overflow = await page.locator('.conversation-header').evaluate((element) => element.scrollWidth - element.clientWidth);
    assert.ok(overflow <= 1, `the header does not overflow (${overflow}px)`);
    await page.screenshot({ path: path.join(screenshotDir, 'conversation-direct-900x600-tr.png') });
  } finally {
    await context.close();
  }
});
