// Direct conversations in the browser build against the local service, with two people signed in
// on two pages: a message, its edit and a reaction reach the other side live, typing shows there,
// and the first message to a friend without a conversation creates it.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';
import { json, serviceCall, until, type DemoSession } from './support/session.ts';

interface ConversationInfo {
  id: string;
  type: string;
  members: { userId: string; username: string }[];
}

const e2e = setUpE2E();
let denizPage: Page;
let mertPage: Page;
let deniz: DemoSession;
let mert: DemoSession;
let directId: string;

/** Goes to the home workspace and opens the conversation whose row shows `name`. */
async function openConversation(page: Page, name: string): Promise<void> {
  await page.getByRole('button', { name: 'Home' }).click();
  await page.locator('.conversation-list .conversation-row', { hasText: name }).first().click();
  await page.locator('.conversation-view .conversation-header__title', { hasText: name }).waitFor({ timeout: 15_000 });
}

const composer = (page: Page): Locator => page.locator('.conversation-composer textarea');
const rowWithText = (page: Page, text: string): Locator =>
  page.locator('.conversation-view .message-row', { hasText: text });

async function newestMessage(session: DemoSession, conversationId: string): Promise<{ id: string; content: string }> {
  const page = await json<{ messages: { id: string; content: string }[] }>(
    await serviceCall(session, 'GET', `/conversations/${conversationId}/messages?limit=5`),
  );
  return page.messages[page.messages.length - 1];
}

before(async () => {
  // Signed in means the first load is over: it ends by opening the first server, so going home
  // before that would be undone.
  ({ page: denizPage, session: deniz } = await e2e.signedInPage('deniz'));
  ({ page: mertPage, session: mert } = await e2e.signedInPage('mert'));
  const conversations = await json<ConversationInfo[]>(await serviceCall(deniz, 'GET', '/conversations'));
  directId = conversations.find((c) => c.type === 'direct' && c.members.some((m) => m.username === 'mert'))!.id;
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
  assert.equal(
    await rowWithText(denizPage, 'See you at nine').count(),
    1,
    'the sender sees it once (the send answer and the hub event)',
  );
  const sent = await newestMessage(deniz, directId);
  assert.equal(sent.content, 'See you at nine');
  const ownRow = denizPage.locator(`.message-row[data-message-id="${sent.id}"]`);
  assert.match((await ownRow.getAttribute('class'))!, /is-self/);

  // Mert reacts through the picker; Deniz sees the pill.
  const mertRow = mertPage.locator(`.message-row[data-message-id="${sent.id}"]`);
  await mertRow.hover();
  await mertRow.getByRole('button', { name: 'Add reaction' }).click();
  await mertPage.getByRole('button', { name: 'React with fire', exact: true }).click();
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

  await e2e.screenshot(denizPage, 'conversation-1280x800-en');
  assert.deepEqual(e2e.pageErrors, []);
});

test("a friend's first message creates the direct conversation and selects it", async () => {
  await denizPage.getByRole('button', { name: 'Home' }).click();
  const ayse = denizPage.locator('.friends-list .person-row', { hasText: 'Ayşe Demir' });
  await ayse.getByRole('button', { name: 'Message' }).click();
  await denizPage
    .locator('.conversation-list .conversation-row.is-draft', { hasText: 'Ayşe Demir' })
    .waitFor({ timeout: 10_000 });
  assert.equal(await composer(denizPage).getAttribute('placeholder'), 'Start a chat with @ayse');
  await e2e.screenshot(denizPage, 'conversation-draft-1280x800-en');

  await composer(denizPage).fill('Hi Ayşe, want to join the raid?');
  await composer(denizPage).press('Enter');
  await rowWithText(denizPage, 'Hi Ayşe, want to join the raid?').waitFor({ timeout: 10_000 });
  await denizPage
    .locator('.conversation-list .conversation-row.is-draft')
    .waitFor({ state: 'detached', timeout: 10_000 });
  await denizPage
    .locator('.conversation-list .conversation-row.is-active', { hasText: 'Ayşe Demir' })
    .waitFor({ timeout: 10_000 });
  assert.equal(await composer(denizPage).getAttribute('placeholder'), 'Send a message to @ayse');

  const conversations = await json<ConversationInfo[]>(await serviceCall(deniz, 'GET', '/conversations'));
  const created = conversations.filter((c) => c.type === 'direct' && c.members.some((m) => m.username === 'ayse'));
  assert.equal(created.length, 1, 'one direct conversation with Ayşe');
  assert.equal((await newestMessage(deniz, created[0].id)).content, 'Hi Ayşe, want to join the raid?');
  assert.deepEqual(e2e.pageErrors, []);
});

test('a reader further up keeps their place when a message comes, and the bar leads back to it', async () => {
  await openConversation(denizPage, 'Mert Kaya');
  for (let index = 1; index <= 25; index += 1) {
    await json(
      await serviceCall(mert, 'POST', `/conversations/${directId}/messages`, { content: `Filler line ${index}` }),
    );
  }
  await rowWithText(denizPage, 'Filler line 25').waitFor({ timeout: 10_000 });
  const scroller = denizPage.locator('.conversation-view .timeline-scroller');
  const fromEnd = () => scroller.evaluate((element) => element.scrollHeight - element.scrollTop - element.clientHeight);
  await until(async () => (await fromEnd()) < 2, 'the conversation at its end');

  await scroller.evaluate((element) => element.scrollTo({ top: 0 }));
  await until(async () => (await scroller.evaluate((element) => element.scrollTop)) < 1, 'the reader at the top');
  await json(
    await serviceCall(mert, 'POST', `/conversations/${directId}/messages`, { content: 'Arrived while reading back' }),
  );
  const bar = denizPage.locator('.conversation-view .timeline-new-bar');
  await bar.waitFor({ timeout: 10_000 });
  assert.ok((await scroller.evaluate((element) => element.scrollTop)) < 1, 'the reader stays where they were');
  await e2e.screenshot(denizPage, 'conversation-new-bar-1280x800-en');

  await bar.click();
  await rowWithText(denizPage, 'Arrived while reading back').waitFor({ timeout: 10_000 });
  await until(async () => (await fromEnd()) < 2, 'the conversation back at its end');
  await bar.waitFor({ state: 'detached' });
  assert.deepEqual(e2e.pageErrors, []);
});

test('the conversation view in Turkish fits a small window', async () => {
  await e2e.withSignedInPage('mert', { viewport: { width: 900, height: 600 }, locale: 'tr-TR' }, async ({ page }) => {
    await page.getByRole('button', { name: 'Ana sayfa' }).click();
    await page.locator('.conversation-list .conversation-row', { hasText: 'Hafta sonu planı' }).first().click();
    await page
      .locator('.conversation-view .conversation-header__title', { hasText: 'Hafta sonu planı' })
      .waitFor({ timeout: 15_000 });
    assert.equal(await composer(page).getAttribute('placeholder'), 'Hafta sonu planı grubuna mesaj gönder');
    const header = await page.locator('.conversation-header').boundingBox();
    const view = await page.locator('.conversation-view').boundingBox();
    assert.ok(header && view && header.width <= view.width + 1, 'the header stays inside the view');
    await e2e.screenshot(page, 'conversation-900x600-tr');

    // The direct conversation adds the people actions to the header, which must still fit.
    await page.locator('.conversation-list .conversation-row', { hasText: 'Deniz Yılmaz' }).first().click();
    await page.getByRole('button', { name: 'Kişi ekle' }).waitFor({ timeout: 15_000 });
    const overflow = await page
      .locator('.conversation-header')
      .evaluate((element) => element.scrollWidth - element.clientWidth);
    assert.ok(overflow <= 1, `the header does not overflow (${overflow}px)`);
    await e2e.screenshot(page, 'conversation-direct-900x600-tr');
  });
});
