// What a user hears in a voice room, measured where it plays: the one output element that carries
// every remote voice after the per-member volume and the local mute. Two users in the Lounge
// voice channel send Chromium's fake microphone (a 440 Hz tone file) through the real media server.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { installVoiceProbes, playedSound, toneWav, waitForSound } from './support/voiceProbe.ts';

const ROOT = path.resolve(import.meta.dirname, '../..');
const TONE = toneWav(path.join(ROOT, 'build/e2e-audio/tone-440.wav'), 440);

const e2e = setUpE2E({
  media: true,
  browserArgs: [`--use-file-for-fake-audio-capture=${TONE}`],
});
let deniz: Page;
let john: Page;
let johnId: string;
let denizId: string;

/**
 * Signed in with the microphone processing off (RNNoise removes a steady tone, which is not
 * speech, and automatic gain and echo cancellation would move its level while it is measured),
 * the join and leave cues silent, and the probes that listen to what the page plays.
 */
async function openWithoutNoiseSuppression(username: string): Promise<{ page: Page; userId: string }> {
  const { page, session, context } = await e2e.signedInPage(username);
  await installVoiceProbes(context);
  await page.evaluate(() => {
    const state = {
      localePreference: 'en',
      noiseSuppressionEnabled: false,
      autoGainControlEnabled: false,
      echoCancellationEnabled: false,
      roomSoundEffectsVolume: 0,
    };
    localStorage.setItem('corvane-settings', JSON.stringify({ state, version: 1 }));
  });
  await page.reload();
  await waitForWorkspace(page);
  return { page, userId: session.user.id };
}

async function joinLounge(page: Page): Promise<void> {
  await page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
  await page.locator('.voice-view.is-live').waitFor({ timeout: 20_000 });
}

async function memberMenu(page: Page, name: string): Promise<Locator> {
  await page
    .locator('.member-column .member-card', { has: page.locator('.member-card__name', { hasText: name }) })
    .click({ button: 'right' });
  const menu = page.locator('.member-context-menu');
  await menu.waitFor();
  return menu;
}

before(async () => {
  ({ page: deniz, userId: denizId } = await openWithoutNoiseSuppression('deniz'));
  ({ page: john, userId: johnId } = await openWithoutNoiseSuppression('john'));
  await joinLounge(deniz);
  await joinLounge(john);
});

test("the other user's tone plays at the listener's output and shows them speaking; louder at a member volume of 200, silent when muted only for me", async () => {
  // What Deniz hears plays through the one output element of the mix.
  await deniz.locator('audio.voice-audio-output').waitFor({ state: 'attached', timeout: 20_000 });
  const normal = await waitForSound(deniz, (sound) => Math.abs(sound.peakHz - 440) < 10);

  // The speaking monitors: John's voice as Deniz receives it, and Deniz's own microphone.
  await deniz.locator(`.voice-card.is-speaking[data-user-id="${johnId}"]`).waitFor({ timeout: 10_000 });
  await deniz.locator(`.voice-card.is-speaking[data-user-id="${denizId}"]`).waitFor({ timeout: 10_000 });

  const menu = await memberMenu(deniz, 'John Carter');
  await menu.getByLabel('User volume').fill('200');
  const loud = await playedSound(deniz);
  assert.ok(
    loud.rms > normal.rms * 1.6,
    `twice the volume is louder: rms ${normal.rms.toFixed(4)} -> ${loud.rms.toFixed(4)}`,
  );

  await menu.getByRole('menuitemradio', { name: 'Mute only for me' }).click();
  await waitForSound(deniz, (sound) => sound.rms < normal.rms / 100);
  // John still hears Deniz: the mute is Deniz's alone.
  await waitForSound(john, (sound) => Math.abs(sound.peakHz - 440) < 10);
  assert.deepEqual(e2e.pageErrors, []);
});

test('an output device chosen in the settings during the call routes the output element there', async () => {
  await deniz.locator('.user-panel').getByRole('button', { name: 'Settings', exact: true }).click();
  const settings = deniz.locator('.user-settings');
  const select = settings.getByLabel('Output device');
  await deniz.waitForFunction(() => {
    const element = Array.from(document.querySelectorAll<HTMLSelectElement>('.user-settings select')).find(
      (s) => s.labels?.[0]?.textContent === 'Output device',
    );
    return !!element && element.options.length > 1;
  });
  const deviceId = await select.locator('option').nth(1).getAttribute('value');
  await select.selectOption(deviceId!);
  await deniz.waitForFunction(
    (id) =>
      (document.querySelector('audio.voice-audio-output') as HTMLAudioElement & { sinkId: string })?.sinkId === id,
    deviceId,
  );
  assert.equal(await deniz.locator('.toast-card', { hasText: 'output device could not be applied' }).count(), 0);

  await select.selectOption('');
  await deniz.waitForFunction(
    () => (document.querySelector('audio.voice-audio-output') as HTMLAudioElement & { sinkId: string })?.sinkId === '',
  );
  await settings.getByRole('button', { name: 'Close', exact: true }).click();
});
