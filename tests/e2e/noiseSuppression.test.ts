// Noise suppression in the browser build: the settings' microphone test runs the capture through
// the same processing graph as a voice session, so with a noisy voice on Chromium's fake
// microphone the meter drops, but stays above zero, once RNNoise is switched on. RNNoise comes
// inlined in the bundle: no WebAssembly file is ever requested.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { setUpE2E, waitForWorkspace } from './support/fixture.ts';
import { noisyVoiceWav } from './support/wav.ts';

const ROOT = path.resolve(import.meta.dirname, '../..');

const NOISE = noisyVoiceWav(path.join(ROOT, 'build/e2e-audio/noisy-voice.wav'), 4, 0.02, 0.002);

const e2e = setUpE2E({ browserArgs: [`--use-file-for-fake-audio-capture=${NOISE}`] });
let page: Page;
/** The meter multiplies by the gain: at 25 % the noisy input stays below the meter's cap. */
const INPUT_GAIN = 25;
const requested: string[] = [];

const settings = (): Locator => page.locator('.user-settings');

/** The meter's readings every 50 ms for 3 s, sorted, once it has had a second to settle. */
async function meterReadings(): Promise<number[]> {
  await page.waitForTimeout(1000);
  return page.evaluate(async () => {
    const values: number[] = [];
    for (let i = 0; i < 60; i += 1) {
      values.push(Number(document.querySelector('.settings-meter')?.getAttribute('aria-valuenow') ?? 'NaN'));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return values.sort((a, b) => a - b);
  });
}

before(async () => {
  ({ page } = await e2e.signedInPage('deniz'));
  page.on('request', (request) => requested.push(request.url()));
  // The platform's own processing off, so the meter hears the input as the file holds it.
  await page.evaluate(
    (inputGain) =>
      localStorage.setItem(
        'corvane-settings',
        JSON.stringify({
          state: {
            localePreference: 'en',
            noiseSuppressionEnabled: false,
            echoCancellationEnabled: false,
            autoGainControlEnabled: false,
            inputGain,
          },
          version: 1,
        }),
      ),
    INPUT_GAIN,
  );
  await page.reload();
  await waitForWorkspace(page);
});

test('the microphone test hears a noisy voice with the noise removed once RNNoise is on, loaded without a WebAssembly request', async () => {
  await page.locator('.user-panel').getByRole('button', { name: 'Settings', exact: true }).click();
  await settings().waitFor();
  const noiseSwitch = settings().getByRole('switch', { name: 'RNNoise' });
  assert.equal(await noiseSwitch.getAttribute('aria-checked'), 'false');

  await settings().getByRole('button', { name: 'Test microphone' }).click();
  const raw = await meterReadings();
  await noiseSwitch.click();
  assert.equal(await noiseSwitch.getAttribute('aria-checked'), 'true');
  const denoised = await meterReadings();
  await settings().getByRole('button', { name: 'Stop test' }).click();

  // The noise fills every band of the meter; what RNNoise leaves is the voice, in a few bands.
  // Frames the main thread does not answer in time play unprocessed (on a busy machine, many),
  // so the quieter quarter of the readings is what shows the suppression.
  const at = (readings: number[], q: number) => readings[Math.floor(q * (readings.length - 1))];
  const shown = `raw ${JSON.stringify(raw)}, denoised ${JSON.stringify(denoised)}`;
  assert.ok(at(raw, 0.5) >= 15, `the noisy voice shows on the meter: ${shown}`);
  assert.ok(at(denoised, 0.25) < at(raw, 0.5) * 0.5, `RNNoise lowers the meter: ${shown}`);
  assert.ok(at(denoised, 0.9) > 0, `the voice passes the processing graph: ${shown}`);
  assert.ok(
    requested.some((url) => /\/assets\/rnnoise-[\w-]+\.js$/.test(url)),
    'RNNoise came in its own script chunk',
  );
  assert.deepEqual(
    requested.filter((url) => /\.wasm(\?|$)/.test(url)),
    [],
  );
  assert.deepEqual(e2e.pageErrors, []);
});
