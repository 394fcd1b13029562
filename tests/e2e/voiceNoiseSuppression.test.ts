// A voice room with the default microphone processing (RNNoise on), through the real media
// server: the room shows as joined without waiting for the noise-suppression graph, and what each
// user says reaches the other through it. Chromium's fake microphone plays a voice over noise.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import type { Page, Route } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { installVoiceProbes, waitForSound } from './support/voiceProbe.ts';
import { noisyVoiceWav } from './support/wav.ts';

const ROOT = path.resolve(import.meta.dirname, '../..');
const VOICE = noisyVoiceWav(path.join(ROOT, 'build/e2e-audio/voice-over-noise.wav'), 4, 0.2, 0.002);

const e2e = setUpE2E({
  media: true,
  browserArgs: [`--use-file-for-fake-audio-capture=${VOICE}`],
});
let deniz: Page;
let john: Page;
let held: Route[] = [];
let holding = true;

/** Signed in with the default microphone processing; only the join and leave cues are silent. */
async function open(username: string): Promise<Page> {
  const { page, context } = await e2e.signedInPage(username);
  await installVoiceProbes(context);
  // RNNoise's script chunk waits while `holding`, as it would on a slow machine or network.
  await context.route(/\/assets\/rnnoise-[\w-]+\.js$/, async (route) => {
    if (holding) held.push(route);
    else await route.continue();
  });
  await page.evaluate(() =>
    localStorage.setItem(
      'corvane-settings',
      JSON.stringify({ state: { localePreference: 'en', roomSoundEffectsVolume: 0 }, version: 1 }),
    ),
  );
  await page.reload();
  await waitForWorkspace(page);
  return page;
}

const joined = (page: Page) => page.locator('.voice-view.is-live .voice-view__state-chip.is-connected');

before(async () => {
  deniz = await open('deniz');
  john = await open('john');
});

test('with noise suppression on, the room shows joined while RNNoise still loads, and each user hears the other through it', async () => {
  const switchOn = await deniz.evaluate(
    () => JSON.parse(localStorage.getItem('corvane-settings') ?? '{}').state?.noiseSuppressionEnabled ?? true,
  );
  assert.equal(switchOn, true, 'noise suppression is on by default');

  await deniz.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
  await joined(deniz).waitFor({ timeout: 20_000 });
  assert.ok(held.length > 0, 'the join asked for RNNoise, which is still held');

  holding = false;
  for (const route of held) await route.continue();
  held = [];

  await john.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
  await joined(john).waitFor({ timeout: 20_000 });
  await e2e.screenshot(deniz, 'voice-noise-suppression-joined');

  // Both microphones go out through the processing graph, and the voice survives it.
  for (const listener of [john, deniz]) {
    await listener.locator('audio.voice-audio-output').waitFor({ state: 'attached', timeout: 20_000 });
    await waitForSound(listener, (sound) => sound.rms > 0.02 && sound.peakHz > 100 && sound.peakHz < 3000, 20_000);
  }
  assert.deepEqual(e2e.pageErrors, []);
});
