// Voice in the real host: signed in as deniz, the host joins the "Lounge" voice channel with
// Chromium's fake microphone playing an 880 Hz tone (no fake permission prompt: the host's own
// permission handling grants the capture to the application origin), and john, in Debian's
// Chromium on the browser build, hears that tone through the real media server.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { hostBinary, launchHost, Desktop, repoRoot, waitFor } from './harness.mjs';
import { signIn as signInAs, startLocalService } from './service.mjs';
import { startMediaServer } from '../../../tools/media-server.mjs';

const PORT = 8787;
const API = `http://127.0.0.1:${PORT}/api`;
const PASSWORD = 'voice-host-test-password';
const TONE_HZ = 880;
const BROWSER_ARGS = ['--allow-loopback-in-peer-connection', '--disable-features=WebRtcHideLocalIpsWithMdns'];

/** A sine tone for the fake microphone, written by the end-to-end tests' WAV writer. */
function toneWav(file, hz) {
  const script = `import(${JSON.stringify(path.join(repoRoot, 'tests/e2e/support/voiceProbe.ts'))}).then((m) => m.toneWav(${JSON.stringify(file)}, ${hz}))`;
  execFileSync(process.execPath, ['--import', 'tsx', '--input-type=module', '-e', script], { cwd: repoRoot, stdio: 'inherit' });
  return file;
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml', '.wav': 'audio/wav', '.woff2': 'font/woff2', '.png': 'image/png' };

/** Serves the browser build on loopback (the page falls back to index.html). */
function serveBundle(dir) {
  const server = createServer(async (request, response) => {
    const wanted = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(wanted).replace(/^(\.\.[/\\])+/, ''));
    try {
      const body = await readFile(file.startsWith(dir) && path.extname(file) ? file : path.join(dir, 'index.html'));
      response.writeHead(200, { 'content-type': TYPES[path.extname(file)] ?? 'text/html' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const signIn = (username) => signInAs(username, PASSWORD);

/** The loudest frequency and level of what the page plays through its remote-voice output. */
const PLAYED = `(async () => {
  const output = document.querySelector('audio.voice-audio-output');
  if (!output || !(output.srcObject instanceof MediaStream)) return { rms: 0, peakHz: 0 };
  const context = new AudioContext({ sampleRate: 48000 });
  const analyser = context.createAnalyser();
  analyser.fftSize = 8192;
  context.createMediaStreamSource(output.srcObject).connect(analyser);
  await context.resume();
  await new Promise((r) => setTimeout(r, 600));
  const time = new Float32Array(analyser.fftSize);
  analyser.getFloatTimeDomainData(time);
  const freq = new Float32Array(analyser.frequencyBinCount);
  analyser.getFloatFrequencyData(freq);
  let peak = 1;
  for (let i = 1; i < freq.length; i += 1) if (freq[i] > freq[peak]) peak = i;
  const rms = Math.sqrt(time.reduce((sum, v) => sum + v * v, 0) / time.length);
  await context.close();
  return { rms, peakHz: (peak * 48000) / analyser.fftSize };
})()`;

let desktop;
let media;
let bundle;
let browser;
let page;

before(async () => {
  desktop = await Desktop.start();
  media = await startMediaServer();
  await startLocalService(desktop, PASSWORD, { DEVSERVICE_MEDIA_URL: media.url, DEVSERVICE_MEDIA_KEY: media.key, DEVSERVICE_MEDIA_SECRET: media.secret });
  bundle = await serveBundle(path.join(repoRoot, 'build/client'));
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--autoplay-policy=no-user-gesture-required', '--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', ...BROWSER_ARGS],
  });
});

after(async () => {
  page?.close();
  await browser?.close();
  await new Promise((resolve) => (bundle ? bundle.close(resolve) : resolve()));
  await desktop?.close();
  await media?.stop();
});

test('the host joins a voice channel with its microphone and a browser user hears it', { timeout: 240000 }, async () => {
  const tone = toneWav(path.join(desktop.dir, 'tone-880.wav'), TONE_HZ);
  // The fake microphone through the engine's own switches; no fake permission prompt.
  Object.assign(desktop.env, { QTWEBENGINE_CHROMIUM_FLAGS: ['--use-fake-device-for-media-stream', `--use-file-for-fake-audio-capture=${tone}`, ...BROWSER_ARGS].join(' ') });
  let host;
  ({ host, page } = await launchHost(desktop));
  const evaluate = (expression) => page.evaluate(expression);
  // The pure tone would be taken for noise: the host's microphone goes out unprocessed.
  await evaluate(`localStorage.setItem('corvane-settings', JSON.stringify({ state: { noiseSuppressionEnabled: false, roomSoundEffectsVolume: 0 }, version: 1 })); location.reload(); true`);
  await waitFor('the page to load again with the host bridge', () => evaluate(`document.readyState === 'complete' && typeof window.corvane?.invoke === 'function'`).catch(() => false), { timeoutMs: 30000 });
  const deniz = await signIn('deniz');
  const handoff = await (await fetch(`${API}/auth/handoff`, { method: 'POST', headers: { authorization: `Bearer ${deniz.accessToken}` } })).json();
  const second = desktop.spawn('corvane-handoff', hostBinary, [`corvane://auth?code=${encodeURIComponent(handoff.code)}`]);
  assert.deepEqual(await second.waitExit(30000), { code: 0, signal: null }, second.output);
  await waitFor('the host to be signed in with its channels', () => evaluate(`document.querySelector('.channel-row[data-channel-name="Lounge"]') !== null`), { timeoutMs: 60000 });

  await evaluate(`document.querySelector('.channel-row[data-channel-name="Lounge"]').click()`);
  await waitFor('the host to be live in the voice channel', () => evaluate(`document.querySelector('.voice-view.is-live') !== null`), { timeoutMs: 30000 });

  // john, in the browser build, joins the same channel and hears the host's tone.
  const context = await browser.newContext();
  const listener = await context.newPage();
  const john = await signIn('john');
  await listener.goto(`http://127.0.0.1:${bundle.address().port}/`);
  await listener.evaluate((s) => {
    localStorage.setItem('accessToken', s.accessToken);
    localStorage.setItem('refreshToken', s.refreshToken);
    localStorage.setItem('user', JSON.stringify(s.user));
    localStorage.setItem('corvane-settings', JSON.stringify({ state: { roomSoundEffectsVolume: 0 }, version: 1 }));
  }, john);
  await listener.reload();
  await listener.locator('.channel-row[data-channel-name="Lounge"]').click({ timeout: 60000 });
  await listener.locator(`.voice-view.is-live .voice-card[data-user-id="${deniz.user.id}"]`).waitFor({ timeout: 30000 });

  let heard = { rms: 0, peakHz: 0 };
  await waitFor('the browser user to hear the host\'s tone', async () => {
    heard = await listener.evaluate(PLAYED);
    return heard.rms > 0.005 && Math.abs(heard.peakHz - TONE_HZ) < 20;
  }, { timeoutMs: 30000, intervalMs: 200 }).catch((error) => {
    error.message += ` (last heard: ${JSON.stringify(heard)}; host output: ${host.output.slice(-2000)})`;
    throw error;
  });
  // The host's own view shows john in the room.
  await waitFor('the host to list john', () => evaluate(`document.querySelector('.voice-view.is-live .voice-card[data-user-id="${john.user.id}"]') !== null`), { timeoutMs: 20000 });

  // Push-to-talk: chosen in the audio settings, the default shortcut is registered with the host;
  // john hears nothing until the key is held (with the window unfocused), and the tone while it is.
  const heardTone = (sound) => sound.rms > 0.005 && Math.abs(sound.peakHz - TONE_HZ) < 20;
  const listen = (what, check) =>
    waitFor(what, async () => check((heard = await listener.evaluate(PLAYED))), { timeoutMs: 20000, intervalMs: 200 }).catch((error) => {
      error.message += ` (last heard: ${JSON.stringify(heard)})`;
      throw error;
    });
  await evaluate(`[...document.querySelectorAll('.user-panel__action')].find((b) => b.textContent.trim() === 'Settings').click(); true`);
  await waitFor('the audio settings', () => evaluate(`[...document.querySelectorAll('.segmented__option')].some((b) => b.textContent.trim() === 'Push to talk')`), { timeoutMs: 20000 });
  await evaluate(`[...document.querySelectorAll('.segmented__option')].find((b) => b.textContent.trim() === 'Push to talk').click(); true`);
  await waitFor('the shortcut to be registered', () => evaluate(`document.body.innerText.includes('The shortcut is registered in the desktop app.')`), { timeoutMs: 20000 });
  await listen('silence while the key is up', (sound) => sound.rms < 0.003);
  // Another window has the focus: the shortcut is system-wide.
  await evaluate(`document.activeElement?.blur(); true`);
  await desktop.xdotool('keydown', 'alt+shift+v');
  try {
    await listen('the tone while the key is held', heardTone);
  } finally {
    await desktop.xdotool('keyup', 'v');
    await desktop.xdotool('keyup', 'alt+shift');
  }
  await listen('silence once the key is released', (sound) => sound.rms < 0.003);
  await context.close();
});
