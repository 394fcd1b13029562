// Calls in conversations and stage channels end to end: the browser build in Chromium against
// devservice and a real media server on loopback, two users in two browsers, each with a tone of
// its own on the fake microphone (880 Hz for deniz, 440 Hz for the other), checked on what the
// pages receive and play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Browser, Page } from 'playwright-core';
import { json, serverIdOf, serviceCall } from './support/session.ts';
import { waitForSound } from './support/voiceProbe.ts';
import { near, silent, VoicePair, type VoiceWindowOptions } from './support/voiceWindow.ts';

const pair = new VoicePair();
const e2e = pair.e2e;
const open = (browser: Browser, username: string, options?: VoiceWindowOptions) =>
  pair.open(browser, username, options);
const closeWindows = () => pair.closeWindows();

async function openConversation(page: Page, name: string): Promise<void> {
  await page.locator('.server-rail__home').click();
  await page.locator('.conversation-list .conversation-row', { hasText: name }).first().click();
  await page.locator('.conversation-view .conversation-header__title', { hasText: name }).waitFor({ timeout: 15_000 });
}

test('a call in a direct conversation rings the other user with a join button, and both hear each other', async () => {
  const deniz = await open(e2e.browser, 'deniz');
  const mert = await open(pair.second, 'mert', { locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  await openConversation(deniz.page, 'Mert Kaya');

  await deniz.page.locator('.conversation-call__call').click();
  // The caller is in the call at once and told that the ring went out.
  await deniz.page.locator('.conversation-call__voice.is-live').waitFor({ timeout: 20_000 });
  await deniz.page.locator('.toast-card.is-success', { hasText: 'Call sent.' }).waitFor();
  assert.match(await deniz.page.locator('.presence-button').innerText(), /Mert Kaya/);

  // The other side rings: an invitation with its buttons, and a call item in the notification center.
  const ring = mert.page.locator('.toast-card.has-actions');
  await ring.waitFor({ timeout: 10_000 });
  assert.equal(
    await ring.locator('.toast-card__message').innerText(),
    'Deniz Yılmaz seni sesli sohbet için sesli sohbete çağırıyor',
  );
  assert.deepEqual(await ring.locator('.toast-card__action').allInnerTexts(), ['Katıl', 'Kapat']);
  await e2e.screenshot(mert.page, 'call-ringing-tr-900');
  await mert.page.locator('.notification-launcher__badge').waitFor();

  await ring.locator('.toast-card__action').first().click();
  await mert.page.locator('.conversation-view .conversation-call__voice.is-live').waitFor({ timeout: 20_000 });
  assert.equal(await ring.count(), 0, 'answering dismisses the invitation');

  // Each side plays the other's tone.
  assert.ok(near(await waitForSound(deniz.page, (s) => near(s, 440)), 440));
  assert.ok(near(await waitForSound(mert.page, (s) => near(s, 880)), 880));
  await deniz.page.locator('.conversation-summary__voice .conversation-pill').nth(1).waitFor();
  await e2e.screenshot(deniz.page, 'call-live-1280');
  await e2e.screenshot(mert.page, 'call-live-tr-900');

  // Leaving from the header ends the call for that side; the other hears nothing more.
  await mert.page.locator('.conversation-call__voice.is-live').click();
  await mert.page.locator('.conversation-call__voice:not(.is-live)').waitFor({ timeout: 10_000 });
  await waitForSound(deniz.page, silent);
  await deniz.page.locator('.user-voice__button.is-leave').click();
  await deniz.page.locator('.conversation-call__voice:not(.is-live)').waitFor({ timeout: 10_000 });
  const conversations = await json<{ id: string; type: string; members: { username: string }[] }[]>(
    await serviceCall(deniz.session, 'GET', '/conversations'),
  );
  const direct = conversations.find((c) => c.type === 'direct' && c.members.some((m) => m.username === 'mert'))!;
  assert.deepEqual(
    await json<unknown[]>(await serviceCall(deniz.session, 'GET', `/conversations/${direct.id}/voice/participants`)),
    [],
  );
  await closeWindows();
});

test('on a stage a listener raises a hand, a moderator promotes them, they speak and are heard, mute from the panel, and are demoted', async () => {
  const deniz = await open(e2e.browser, 'deniz');
  const john = await open(pair.second, 'john', { locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  const johnId = john.session.user.id;
  const card = (page: Page, section: string) =>
    page.locator(`.stage-section.is-${section} .stage-card[data-user-id="${johnId}"]`);

  // Selecting the stage shows it without joining; the join button enters its room.
  for (const { page } of [deniz, john]) {
    await page.locator('.channel-sidebar .channel-row[data-channel-name="Town Hall"]').click();
    await page.locator('.stage-view:not(.is-live)').waitFor();
    await page.locator('.stage-view__join').click();
    await page.locator('.stage-view.is-live').waitFor({ timeout: 20_000 });
  }
  await card(deniz.page, 'listeners').waitFor({ timeout: 10_000 });
  // The audience hears the speaker; the speaker hears nothing of the audience.
  await waitForSound(john.page, (s) => near(s, 880));
  await waitForSound(deniz.page, silent);
  await e2e.screenshot(john.page, 'stage-listener-tr-900');

  await john.page.locator('.stage-view__hand').click();
  await card(deniz.page, 'raised').waitFor({ timeout: 10_000 });
  await e2e.screenshot(deniz.page, 'stage-raised-hand-1280');
  await card(deniz.page, 'raised').locator('.stage-card__action.is-promote').click();

  // Promoted, the new speaker's room is joined again with a token that lets them speak.
  await card(deniz.page, 'speakers').waitFor({ timeout: 10_000 });
  assert.ok(near(await waitForSound(deniz.page, (s) => near(s, 440), 30_000), 440));
  await john.page.locator('.stage-view__role-chip.is-speaker').waitFor();
  assert.equal(await john.page.locator('.stage-view__hand').count(), 0, 'a speaker has no hand to raise');
  await e2e.screenshot(deniz.page, 'stage-speaking-1280');
  await e2e.screenshot(john.page, 'stage-speaker-tr-900');

  // A speaker mutes and unmutes from the user panel as in a voice room.
  await john.page.locator('.user-voice__button.is-mic').click();
  await waitForSound(deniz.page, silent);
  await john.page.locator('.user-voice__button.is-mic').click();
  await waitForSound(deniz.page, (s) => near(s, 440));

  // Demoted, they are back in the audience and can no longer be heard.
  await card(deniz.page, 'speakers').locator('.stage-card__action.is-demote').click();
  await card(deniz.page, 'listeners').waitFor({ timeout: 20_000 });
  await waitForSound(deniz.page, silent, 30_000);
  await john.page.locator('.stage-view__hand').waitFor({ timeout: 20_000 });

  await john.page.locator('.user-voice__button.is-leave').click();
  await john.page.locator('.stage-view:not(.is-live)').waitFor({ timeout: 10_000 });
  await card(deniz.page, 'listeners').waitFor({ state: 'detached', timeout: 10_000 });
  await closeWindows();
});

test('a member who joins a voice channel while server-muted listens, and is heard as soon as the mute is lifted', async () => {
  const deniz = await open(e2e.browser, 'deniz');
  const john = await open(pair.second, 'john');
  const serverId = await serverIdOf(deniz.session, 'Corvane Lounge');
  const mute = (isMuted: boolean) =>
    serviceCall(deniz.session, 'PUT', `/servers/${serverId}/members/${john.session.user.id}/mute`, { isMuted });
  assert.ok((await mute(true)).ok);
  for (const { page } of [deniz, john]) {
    await page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
    await page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
  }
  await john.page.locator('.user-voice__button.is-mic[aria-pressed="true"]').waitFor();
  await waitForSound(john.page, (s) => near(s, 880));
  await waitForSound(deniz.page, silent);
  assert.equal(await john.page.locator('.toast-card.is-error').count(), 0);

  assert.ok((await mute(false)).ok);
  await waitForSound(deniz.page, (s) => near(s, 440));
  await john.page.locator('.user-voice__button.is-mic[aria-pressed="false"]').waitFor();

  // Muted again during the call: the media server closes the line as well.
  assert.ok((await mute(true)).ok);
  await waitForSound(deniz.page, silent);
});

test('no script errors on the call and stage pages', () => {
  assert.deepEqual(e2e.pageErrors, []);
});
