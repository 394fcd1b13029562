// Windows for voice tests: Chromium's fake microphone playing a tone file, loopback media, and a
// signed-in page with the voice probes, noise suppression off (so a pure tone passes unchanged
// and its frequency can be checked) and the join and leave cues silent.
import { after, before } from 'node:test';
import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchBrowser } from './browser.ts';
import { MEDIA_BROWSER_ARGS, setUpE2E, waitForWorkspace, type E2E } from './fixture.ts';
import { openSignedIn, type DemoSession } from './session.ts';
import { installVoiceProbes, toneWav, type PlayedSound } from './voiceProbe.ts';

const AUDIO_DIR = path.resolve(import.meta.dirname, '../../../build/e2e-audio');

/** Chromium switches for a browser whose fake microphone plays `wav`. */
export function voiceArgs(wav: string): string[] {
  return [`--use-file-for-fake-audio-capture=${wav}`, ...MEDIA_BROWSER_ARGS];
}

export interface VoiceWindow {
  context: BrowserContext;
  page: Page;
  session: DemoSession;
}

export interface VoiceWindowOptions {
  locale?: string;
  viewport?: { width: number; height: number };
}

export async function openVoiceWindow(
  e2e: E2E,
  browser: Browser,
  username: string,
  options: VoiceWindowOptions = {},
): Promise<VoiceWindow> {
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1280, height: 800 },
    locale: options.locale ?? 'en-US',
  });
  await installVoiceProbes(context);
  await context.addInitScript(`
    if (localStorage.getItem('corvane-settings') === null) {
      localStorage.setItem('corvane-settings', JSON.stringify({ state: { noiseSuppressionEnabled: false, roomSoundEffectsVolume: 0 }, version: 1 }));
    }
  `);
  const page = await context.newPage();
  page.on('pageerror', (error) => e2e.pageErrors.push(String(error)));
  const session = await openSignedIn(page, e2e.baseUrl + '/', username);
  await waitForWorkspace(page);
  return { context, page, session };
}

/** The tone of `hz` is heard: loud enough and at its frequency. */
export const near = (sound: PlayedSound, hz: number) => sound.rms > 0.01 && Math.abs(sound.peakHz - hz) < 20;
export const silent = (sound: PlayedSound) => sound.rms < 0.003;

/**
 * A file's set-up for two people talking: the fixture's browser plays an 880 Hz tone on its fake
 * microphone, `second` a 440 Hz one. Windows opened through `open` close after the file (or
 * earlier with `closeWindows`).
 */
export class VoicePair {
  readonly e2e: E2E = setUpE2E({
    media: true,
    browserArgs: voiceArgs(toneWav(path.join(AUDIO_DIR, 'tone-880.wav'), 880)),
  });
  second!: Browser;
  private readonly windows: VoiceWindow[] = [];

  constructor() {
    before(async () => {
      await this.e2e.start();
      this.second = await launchBrowser(voiceArgs(toneWav(path.join(AUDIO_DIR, 'tone-440.wav'), 440)));
    });
    after(async () => {
      await this.closeWindows();
      await this.second?.close();
    });
  }

  async open(browser: Browser, username: string, options: VoiceWindowOptions = {}): Promise<VoiceWindow> {
    const window = await openVoiceWindow(this.e2e, browser, username, options);
    this.windows.push(window);
    return window;
  }

  async closeWindows(): Promise<void> {
    for (const window of this.windows.splice(0)) await window.context.close().catch(() => undefined);
  }
}
