// The browser build of the client: the page boots and everything the bundle
// ships (fonts, worklet module, cue sounds, icons) is served and usable.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import type { Page } from 'playwright-core';
import { setUpE2E } from './support/fixture.ts';

const e2e = setUpE2E({ service: false });
let page: Page;

before(async () => {
  ({ page } = await e2e.openPage());
});

test('the page renders its root without script errors', async () => {
  await page.waitForSelector('#root > *');
  assert.deepEqual(e2e.pageErrors, []);
});

test('Inter and Manrope load in the weights the interface uses, including Turkish letters', async () => {
  const loaded = await page.evaluate(async () => {
    const faces: Array<[string, string]> = [
      ['Inter', '400'],
      ['Inter', '600'],
      ['Inter', '800'],
      ['Manrope', '700'],
      ['Manrope', '800'],
    ];
    const results: Record<string, boolean> = {};
    for (const [family, weight] of faces) {
      await document.fonts.load(`${weight} 16px ${family}`, 'Şğıİ çöü');
      // check() answers true for a family that failed to load (the fallback renders),
      // so look at the faces themselves: latin and latin-ext must both be loaded.
      const loadedFaces = Array.from(document.fonts).filter(
        (face) => face.family.replace(/["']/g, '') === family && face.weight === weight && face.status === 'loaded',
      );
      results[`${family} ${weight}`] = loadedFaces.length >= 2;
    }
    return results;
  });
  for (const [face, ok] of Object.entries(loaded)) assert.ok(ok, `${face} did not load`);
});

test('the noise-suppression worklet module loads into an audio context', async () => {
  const result = await page.evaluate(async () => {
    const context = new AudioContext({ sampleRate: 48000 });
    try {
      await context.audioWorklet.addModule('/rnnoise-worklet.js');
      new AudioWorkletNode(context, 'rnnoise-processor');
      return 'ok';
    } catch (error) {
      return String(error);
    } finally {
      await context.close();
    }
  });
  assert.equal(result, 'ok');
});

test('both voice cues decode as short audio clips', async () => {
  const durations = await page.evaluate(async () => {
    const context = new OfflineAudioContext(1, 48000, 48000);
    const out: number[] = [];
    for (const name of ['join', 'out']) {
      const bytes = await new Promise<ArrayBuffer>((resolve, reject) => {
        const xhr = new XMLHttpRequest();
        xhr.open('GET', `/sounds/voice/${name}.wav`);
        xhr.responseType = 'arraybuffer';
        xhr.onload = () => (xhr.status === 200 ? resolve(xhr.response) : reject(new Error(String(xhr.status))));
        xhr.onerror = () => reject(new Error('network'));
        xhr.send();
      });
      out.push((await context.decodeAudioData(bytes)).duration);
    }
    return out;
  });
  for (const duration of durations) assert.ok(duration > 0.1 && duration < 1.5, `cue lasts ${duration}s`);
});
