// Voice rooms end to end: the browser build in Chromium against devservice and a real media
// server on loopback. Two users in two browsers, each with a tone of its own on the fake
// microphone (880 Hz and 440 Hz), join the same voice channel and hear each other; mute, deafen,
// a server mute, leaving, a third user's sidebar, a reload, the media server dying mid-call and a
// sign-out during a join are checked on what the pages receive and play.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import type { Browser, Page } from 'playwright-core';
import { channelIdsOf, json, serverIdOf, serviceCall, testControl } from './support/session.ts';
import { inboundAudio, waitForSound } from './support/voiceProbe.ts';
import { near, silent, VoicePair, type VoiceWindow, type VoiceWindowOptions } from './support/voiceWindow.ts';

const pair = new VoicePair();
const e2e = pair.e2e;
const voiceWindow = (browser: Browser, username: string, options?: VoiceWindowOptions) =>
  pair.open(browser, username, options);

const channelRow = (page: Page, name: string) =>
  page.locator(`.channel-sidebar .channel-row[data-channel-name="${name}"]`);
const cards = (page: Page) => page.locator('.voice-view.is-live .voice-card');
const card = (page: Page, userId: string) => page.locator(`.voice-view.is-live .voice-card[data-user-id="${userId}"]`);
const roster = (page: Page, channelId: string) =>
  page.locator(`.voice-participants[data-voice-channel="${channelId}"] [data-user-id]`);

async function joinLounge(page: Page): Promise<void> {
  await channelRow(page, 'Lounge').click();
  await page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
}

/** The received audio keeps arriving (what it carries is checked on what the page plays). */
async function rising(page: Page): Promise<void> {
  const first = await inboundAudio(page);
  await page.waitForTimeout(1000);
  const second = await inboundAudio(page);
  assert.ok(second.bytes > first.bytes, `inbound audio bytes rise (${first.bytes} → ${second.bytes})`);
}

let a: VoiceWindow;
let b: VoiceWindow;
let lounge: string;
let serverId: string;

test('two users in one voice channel hear each other, and mute, deafen and a server mute silence what they should', async () => {
  a = await voiceWindow(e2e.browser, 'deniz');
  b = await voiceWindow(pair.second, 'john', { locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  lounge = (await channelIdsOf(a.session, 'Corvane Lounge')).Lounge;
  serverId = await serverIdOf(a.session, 'Corvane Lounge');

  await joinLounge(a.page);
  await joinLounge(b.page);
  for (const page of [a.page, b.page])
    await page.waitForFunction(() => document.querySelectorAll('.voice-view.is-live .voice-card').length === 2, null, {
      timeout: 20_000,
    });

  // Each side plays the other's tone: deniz hears 440 Hz, john hears 880 Hz.
  assert.ok(near(await waitForSound(a.page, (s) => near(s, 440)), 440));
  assert.ok(near(await waitForSound(b.page, (s) => near(s, 880)), 880));
  await rising(a.page);
  await rising(b.page);
  await e2e.screenshot(a.page, 'voice-two-users-1280');
  await e2e.screenshot(b.page, 'voice-two-users-tr-900');
  assert.equal(await card(a.page, b.session.user.id).getAttribute('data-state'), 'speaking');

  // The user panel shows where the user is.
  assert.match(await a.page.locator('.presence-button').innerText(), /Corvane Lounge \/ Lounge/);

  // Mute: the other side hears nothing and the card says the microphone is off; unmute brings it back.
  await a.page.locator('.user-voice__button.is-mic').click();
  await card(b.page, a.session.user.id).and(b.page.locator('[data-state="micOff"]')).waitFor({ timeout: 10_000 });
  await waitForSound(b.page, silent);
  await a.page.locator('.user-voice__button.is-mic').click();
  await waitForSound(b.page, (s) => near(s, 880));

  // Deafen: nothing plays for the deafened user, and their microphone is off for the other; undeafen restores both.
  await b.page.locator('.user-voice__button.is-deafen').click();
  await waitForSound(b.page, silent);
  await waitForSound(a.page, silent);
  await b.page.locator('.user-voice__button.is-deafen').click();
  await waitForSound(b.page, (s) => near(s, 880));
  await waitForSound(a.page, (s) => near(s, 440));

  // A server mute from the owner silences john while he keeps listening; lifting it reopens his microphone.
  assert.ok(
    (await serviceCall(a.session, 'PUT', `/servers/${serverId}/members/${b.session.user.id}/mute`, { isMuted: true }))
      .ok,
  );
  await waitForSound(a.page, silent);
  await b.page.locator('.user-voice__button.is-mic[aria-pressed="true"]').waitFor({ timeout: 10_000 });
  await waitForSound(b.page, (s) => near(s, 880));
  assert.ok(
    (await serviceCall(a.session, 'PUT', `/servers/${serverId}/members/${b.session.user.id}/mute`, { isMuted: false }))
      .ok,
  );
  await waitForSound(a.page, (s) => near(s, 440));
});

test('a third user sees the roster change live, and a leave reaches every view within a second', async () => {
  const c = await voiceWindow(e2e.browser, 'mert', { locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  await roster(c.page, lounge).first().waitFor({ timeout: 10_000 });
  assert.deepEqual(
    (await roster(c.page, lounge).evaluateAll((rows) => rows.map((row) => row.getAttribute('data-user-id')))).sort(),
    [a.session.user.id, b.session.user.id].sort(),
  );
  await e2e.screenshot(c.page, 'voice-roster-tr-900');

  await b.page.locator('.user-voice__button.is-leave').click();
  const started = Date.now();
  await card(a.page, b.session.user.id).waitFor({ state: 'detached', timeout: 1000 });
  await roster(a.page, lounge)
    .and(a.page.locator(`[data-user-id="${b.session.user.id}"]`))
    .waitFor({ state: 'detached', timeout: 1000 });
  await roster(c.page, lounge)
    .and(c.page.locator(`[data-user-id="${b.session.user.id}"]`))
    .waitFor({ state: 'detached', timeout: 1000 });
  assert.ok(Date.now() - started < 1500);
  assert.equal(await b.page.locator('.user-voice').count(), 0, 'the panel shows no voice controls after leaving');
  await c.context.close();
});

test('a reload inside the voice channel takes the user back into it', async () => {
  await a.page.reload({ waitUntil: 'load' });
  await a.page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
  assert.equal(await cards(a.page).count(), 1);
  assert.equal(await channelRow(a.page, 'Lounge').getAttribute('aria-current'), 'page');
});

test('the media server dying mid-call resets the session without a word, a join while it is down says so, and joining again works', async () => {
  await joinLounge(b.page);
  await waitForSound(a.page, (s) => near(s, 440));
  const leaveCalls = async () =>
    (await json<{ method: string; path: string }[]>(await testControl('GET', '/requests'))).filter((r) =>
      r.path.endsWith('/voice/leave'),
    ).length;
  const before = await leaveCalls();

  await e2e.media!.kill();
  await a.page.locator('.voice-view.is-live').waitFor({ state: 'detached', timeout: 30_000 });
  assert.equal(await a.page.locator('.toast-card.is-error').count(), 0, 'no error toast');
  assert.equal(await leaveCalls(), before, 'no leave call is sent for a lost media server');
  assert.equal(
    await a.page.evaluate(() => sessionStorage.getItem('corvane.voice.resume') !== null),
    true,
    'the resume record stays',
  );

  // Joining while it is down says so in the view, with the address that did not answer.
  await a.page.locator('.voice-view__join').click();
  const notice = a.page.locator('.voice-view__notice[role="alert"]');
  await notice.waitFor({ timeout: 20_000 });
  assert.ok((await notice.innerText()).includes(e2e.media!.url), 'the notice names the address');

  await e2e.restartMedia();
  await a.page.locator('.voice-view__join').click();
  await a.page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
  await b.page.locator('.voice-view.is-live').waitFor({ state: 'detached', timeout: 30_000 });
  await joinLounge(b.page);
  await waitForSound(a.page, (s) => near(s, 440));
  await waitForSound(b.page, (s) => near(s, 880));
});

test('signing out while a join waits for the service leaves no room and no captured microphone', async () => {
  await b.page.locator('.user-voice__button.is-leave').click();
  await b.page.locator('.voice-view.is-live').waitFor({ state: 'detached' });
  await json(
    await testControl('POST', '/failures', {
      method: 'POST',
      path: `/api/channels/${lounge}/voice/join`,
      delayMs: 2500,
      count: 1,
    }),
  );
  await channelRow(b.page, 'Lounge').click();
  await b.page.locator('.voice-view__state-chip.is-connecting').waitFor();
  await b.page.locator('.user-panel__action.is-danger').click();
  await b.page.locator('.auth-field__input').first().waitFor({ timeout: 10_000 });
  await b.page.waitForTimeout(4000);
  const state = await b.page.evaluate(() => {
    const w = window as unknown as { __pcs: RTCPeerConnection[]; __tracks?: MediaStreamTrack[] };
    return {
      openConnections: w.__pcs.filter((pc) => pc.connectionState !== 'closed').length,
      liveTracks: (w.__tracks ?? []).filter((track) => track.readyState === 'live').length,
    };
  });
  assert.deepEqual(state, { openConnections: 0, liveTracks: 0 });
  // The superseded join told the service before the session went: deniz sees john leave again.
  await card(a.page, b.session.user.id).waitFor({ state: 'detached', timeout: 5000 });
  await roster(a.page, lounge)
    .and(a.page.locator(`[data-user-id="${b.session.user.id}"]`))
    .waitFor({ state: 'detached', timeout: 5000 });
  await waitForSound(a.page, silent);
});

test('no script errors on the voice pages', () => {
  assert.deepEqual(e2e.pageErrors, []);
});
