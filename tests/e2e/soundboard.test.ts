// The soundboard end to end, against devservice and the real media server: a clip played by one
// user in the Lounge voice channel is heard by the other (measured on what their page plays),
// who sees who played it; deafened, nothing plays; the panel in both languages and sizes.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { installVoiceProbes, playedSound, waitForSound } from './support/voiceProbe.ts';

const e2e = setUpE2E({ media: true });
let deniz: Page;
let john: Page;

/** Signed in with the probes that listen to what the page plays, and the join and leave cues silent. */
async function soundWindow(
  username: string,
  options: { locale?: string; viewport?: { width: number; height: number } } = {},
): Promise<Page> {
  const { page, context } = await e2e.signedInPage(username, options);
  await installVoiceProbes(context);
  await page.evaluate(() =>
    localStorage.setItem('corvane-settings', JSON.stringify({ state: { roomSoundEffectsVolume: 0 }, version: 1 })),
  );
  await page.reload();
  await waitForWorkspace(page);
  return page;
}

async function joinLounge(page: Page): Promise<void> {
  await page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
  await page.locator('.voice-view.is-live .soundboard-panel').waitFor({ timeout: 20_000 });
}

/** How many times the page started the Chime clip. */
const chimePlays = (page: Page) =>
  page.evaluate(
    () =>
      [...(window as unknown as { __played: Set<HTMLMediaElement> }).__played].filter((el) =>
        el.currentSrc.includes('chime.wav'),
      ).length,
  );

/** Whether the page has fetched the soundboard's own chunk. */
const soundboardChunkLoaded = (page: Page) =>
  page.evaluate(() =>
    performance.getEntriesByType('resource').some((entry) => /\/assets\/soundboard-[^/]*\.js$/.test(entry.name)),
  );

before(async () => {
  deniz = await soundWindow('deniz');
  john = await soundWindow('john');
  // The soundboard loads the first time the user stands in a voice channel, not with the application.
  assert.equal(await soundboardChunkLoaded(deniz), false);
  await joinLounge(deniz);
  assert.equal(await soundboardChunkLoaded(deniz), true);
  await joinLounge(john);
});

test('a clip one user plays is heard by the other, who sees who played it', async () => {
  const panel = deniz.locator('.soundboard-panel');
  assert.deepEqual(await panel.locator('.soundboard-panel__clip').allTextContents(), ['Boop', 'Chime', 'Fanfare']);
  await panel.getByRole('button', { name: 'Chime' }).click();

  // The Chime clip is one 660 Hz note: John's page plays it, and Deniz's too.
  const heard = await waitForSound(john, (s) => s.rms > 0.01 && Math.abs(s.peakHz - 660) < 15, 10_000, 'chime.wav');
  assert.ok(heard.rms > 0.01, `John hears the clip (rms ${heard.rms.toFixed(4)})`);
  await john.locator('.soundboard-panel__played', { hasText: 'Deniz Yılmaz played Chime' }).waitFor();
  await deniz.locator('.soundboard-panel__played', { hasText: 'Deniz Yılmaz played Chime' }).waitFor();
  assert.equal(await chimePlays(deniz), 1);
  await e2e.screenshot(deniz, 'soundboard-en-1280');
  assert.deepEqual(e2e.pageErrors, []);
});

test('deafened, a clip played by the other user does not play', async () => {
  await john.locator('.user-voice__button.is-deafen').click();
  await john.locator('.user-voice__button.is-deafen.is-active').waitFor();
  const before = await chimePlays(john);
  await deniz.locator('.soundboard-panel').getByRole('button', { name: 'Chime' }).click();
  // Deniz hears the second play; by then John's push has arrived too, and nothing started.
  await waitForSound(deniz, (s) => s.rms > 0.01, 10_000, 'chime.wav');
  await john.waitForTimeout(500);
  assert.equal(await chimePlays(john), before);
  assert.equal((await playedSound(john, 400, 'chime.wav')).rms, 0);
  await john.locator('.user-voice__button.is-deafen').click();
  assert.deepEqual(e2e.pageErrors, []);
});

test('the panel reads well in Turkish in a small window', async () => {
  const mert = await soundWindow('mert', { locale: 'tr-TR', viewport: { width: 900, height: 600 } });
  await joinLounge(mert);
  await mert.locator('.soundboard-panel').getByRole('button', { name: 'Fanfare' }).click();
  await mert.locator('.soundboard-panel__played', { hasText: 'Mert Kaya, Fanfare klibini çaldı' }).waitFor();
  await mert.locator('.soundboard-panel').scrollIntoViewIfNeeded();
  await e2e.screenshot(mert, 'soundboard-tr-900');
  await e2e.screenshot(deniz, 'soundboard-en-1280-after');
  assert.deepEqual(e2e.pageErrors, []);
});
