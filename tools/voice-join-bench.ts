// `make bench`: voice join time, from the click on a voice channel to the first remote audio
// packet at the other user, in Debian's Chromium against devservice and the real media server on
// loopback; beside it a bare livekit-client page joining the same room. Prints, never asserts; the
// exit status is non-zero only when the figure could not be measured.
import os from 'node:os';
import path from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { createServer, type ViteDevServer } from 'vite';
import { startDevService, type DevService } from '../devservice/src/index.ts';
import { mintMediaToken } from '../devservice/src/media.ts';
import { serveBundle, type StaticServer } from '../tests/e2e/support/staticServer.ts';
import { openSignedIn } from '../tests/e2e/support/session.ts';
import { installVoiceProbes, toneWav } from '../tests/e2e/support/voiceProbe.ts';
import { waitForWorkspace } from '../tests/e2e/support/fixture.ts';
import { E2E_PASSWORD, E2E_SERVICE_PORT } from '../tests/e2e/support/devService.ts';
import { startMediaServer, type MediaServer } from '../tests/e2e/support/mediaServer.ts';

const ROOT = path.resolve(import.meta.dirname, '..');
const RUNS = Number(process.env.BENCH_JOIN_RUNS ?? 5);
const TONE = toneWav(path.join(ROOT, 'build/bench-audio/tone-660.wav'), 660);

/** Starts watching the listener's inbound audio: the time (ms since the epoch) its first new packets arrive. */
async function watchFirstPacket(listener: Page): Promise<void> {
  await listener.evaluate(`(async () => {
    const w = window;
    clearInterval(w.__watch);
    const seen = new Set();
    for (const pc of w.__pcs) {
      const stats = await pc.getStats();
      stats.forEach((r) => { if (r.type === 'inbound-rtp' && r.kind === 'audio') seen.add(r.ssrc); });
    }
    w.__firstPacketAt = null;
    w.__watch = setInterval(async () => {
      for (const pc of w.__pcs) {
        if (pc.connectionState === 'closed') continue;
        const stats = await pc.getStats();
        stats.forEach((r) => {
          if (r.type === 'inbound-rtp' && r.kind === 'audio' && r.bytesReceived > 0 && !seen.has(r.ssrc) && w.__firstPacketAt === null) w.__firstPacketAt = Date.now();
        });
      }
    }, 5);
  })()`);
  await listener.waitForTimeout(300);
}

async function firstPacketAt(listener: Page): Promise<number> {
  const handle = await listener.waitForFunction('window.__firstPacketAt', null, { timeout: 20000, polling: 5 });
  return Number(await handle.jsonValue());
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length % 2
    ? sorted[(sorted.length - 1) / 2]
    : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
};

let media: MediaServer | null = null;
let service: DevService | null = null;
let bundle: StaticServer | null = null;
let vite: ViteDevServer | null = null;
let browser: Browser | null = null;
try {
  media = await startMediaServer();
  service = await startDevService({
    port: E2E_SERVICE_PORT,
    quiet: true,
    demoPassword: E2E_PASSWORD,
    mediaUrl: media.url,
    mediaKey: media.key,
    mediaSecret: media.secret,
  });
  bundle = await serveBundle(path.join(ROOT, 'build/client'));
  vite = await createServer({
    configFile: false,
    root: path.join(ROOT, 'tools/bench'),
    logLevel: 'error',
    server: { host: '127.0.0.1', port: 0, fs: { allow: [ROOT] } },
    optimizeDeps: { include: ['livekit-client'] },
  });
  await vite.listen();
  const address = vite.httpServer!.address() as { port: number };
  const bareOrigin = `http://127.0.0.1:${address.port}`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--autoplay-policy=no-user-gesture-required',
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
      `--use-file-for-fake-audio-capture=${TONE}`,
      '--allow-loopback-in-peer-connection',
      '--disable-features=WebRtcHideLocalIpsWithMdns',
    ],
  });
  const open = async (username: string) => {
    const context = await browser!.newContext();
    await installVoiceProbes(context);
    const page = await context.newPage();
    const session = await openSignedIn(page, bundle!.url + '/', username);
    await waitForWorkspace(page);
    return { page, session };
  };
  const listener = await open('john');
  const joiner = await open('deniz');
  const lounge = listener.page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]');
  await lounge.click();
  await listener.page.locator('.voice-view.is-live').waitFor({ timeout: 20000 });
  const channelId = await lounge.getAttribute('data-row-id');

  const barePage = await (await browser.newContext()).newPage();
  await barePage.goto(`${bareOrigin}/index.html`);
  await barePage.waitForFunction('typeof window.bareJoin === "function"', null, { timeout: 60000 });

  const app: number[] = [];
  const bare: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    await watchFirstPacket(listener.page);
    const clicked = Date.now();
    await joiner.page.locator('.channel-sidebar .channel-row[data-channel-name="Lounge"]').click();
    app.push((await firstPacketAt(listener.page)) - clicked);
    await joiner.page.locator('.user-voice__button.is-leave').click();
    await joiner.page.locator('.voice-view.is-live').waitFor({ state: 'detached' });

    const token = await mintMediaToken(
      { key: media.key, secret: media.secret },
      {
        userId: `bench-${run}`,
        displayName: 'Bench',
        room: `channel:${channelId}`,
        canPublishMicrophone: true,
        canShareScreen: false,
      },
    );
    await watchFirstPacket(listener.page);
    const started = Date.now();
    await barePage.evaluate(
      ({ url, token }) => (window as unknown as { bareJoin(u: string, t: string): Promise<void> }).bareJoin(url, token),
      { url: media.url, token },
    );
    bare.push((await firstPacketAt(listener.page)) - started);
    await barePage.evaluate(() => (window as unknown as { bareLeave(): Promise<void> }).bareLeave());
    await listener.page.waitForTimeout(500);
  }
  const list = (values: number[]) => values.map((v) => `${v}`).join(', ');
  console.log(
    `voice join time, click to the first remote audio packet at the other user (${RUNS} runs, Chromium, media server on loopback):`,
  );
  console.log(`  application  median ${median(app)} ms  (${list(app)})`);
  console.log(`  bare livekit-client page  median ${median(bare)} ms  (${list(bare)})`);
  console.log(`  load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores while measuring`);
} catch (error) {
  console.error('voice join bench could not measure:', error);
  process.exitCode = 1;
} finally {
  await browser?.close();
  await vite?.close();
  await bundle?.close();
  await service?.close();
  await media?.stop();
}
