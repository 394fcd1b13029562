// Debian's Chromium driven by playwright-core: headless, no sandbox (CI runs as
// root), background networking off (the machine has no outside network), fake
// media devices for the microphone path.
import { chromium, type Browser } from 'playwright-core';

/** `extraArgs` go after the defaults (for example a file for the fake microphone). */
export async function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      '--autoplay-policy=no-user-gesture-required',
      ...extraArgs,
    ],
  });
}
