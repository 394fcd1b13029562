// Windows for voice tests: Chromium's fake microphone playing a tone file, loopback media, and a
// signed-in page with the voice probes, noise suppression off (so a pure tone passes unchanged
// and its frequency can be checked) and the join and leave cues silent.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import type { E2E } from './fixture.ts';
import { waitForWorkspace } from './fixture.ts';
import { openSignedIn, type DemoSession } from './session.ts';
import { installVoiceProbes, type PlayedSound } from './voiceProbe.ts';

/** Chromium switches for a browser whose fake microphone plays `wav`. */
export function voiceArgs(wav: string): string[] {
  return [`--use-file-for-fake-audio-capture=${wav}`, '--allow-loopback-in-peer-connection', '--disable-features=WebRtcHideLocalIpsWithMdns'];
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

export async function openVoiceWindow(e2e: E2E, browser: Browser, username: string, options: VoiceWindowOptions = {}): Promise<VoiceWindow> {
  const context = await browser.newContext({ viewport: options.viewport ?? { width: 1280, height: 800 }, locale: options.locale ?? 'en-US' });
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
