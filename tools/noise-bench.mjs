// `make bench`: the noise-suppression cost per 10 ms frame in the worklet path, measured in
// Debian's Chromium on the real processing graph (client/voice/noiseSuppression/benchPage.ts,
// served by Vite's development server so the page can import it). Prints, never asserts; the exit
// status is non-zero only when the figure could not be measured.
import os from 'node:os';
import path from 'node:path';
import { createServer } from 'vite';
import { chromium } from 'playwright-core';

const repoRoot = path.resolve(import.meta.dirname, '..');
const seconds = Number(process.env.BENCH_NOISE_SECONDS ?? 10);
const TARGET_MEDIAN_MS = 0.5;

const server = await createServer({
  configFile: false,
  root: path.join(repoRoot, 'client'),
  publicDir: path.join(repoRoot, 'client/public'),
  logLevel: 'error',
  server: {
    host: '127.0.0.1',
    port: 0,
    // Cross-origin isolation gives the page a fine clock.
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
    fs: { allow: [repoRoot] },
  },
  optimizeDeps: { noDiscovery: true, include: [] },
});
let browser;
try {
  await server.listen();
  const address = server.httpServer.address();
  const origin = `http://127.0.0.1:${address.port}`;
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--autoplay-policy=no-user-gesture-required'],
  });
  const page = await browser.newPage();
  await page.goto(`${origin}/favicon.svg`);
  const figures = await page.evaluate(
    async ({ url, seconds }) => (await import(url)).runNoiseBench(seconds),
    { url: '/voice/noiseSuppression/benchPage.ts', seconds },
  );
  if (!figures.frames) throw new Error('no frame reached the main thread');
  const ms = (value) => `${value.toFixed(3)} ms`;
  console.log(`noise suppression, main-thread cost per 10 ms frame (${figures.frames} frames over ${seconds} s, Chromium${figures.isolated ? '' : ', coarse clock'}):`);
  console.log(`  median ${ms(figures.medianMs)} (target at most ${TARGET_MEDIAN_MS} ms)  p99 ${ms(figures.p99Ms)}  worst ${ms(figures.worstMs)}  mean ${ms(figures.meanMs)}`);
  console.log(`  RNNoise alone, frame after frame: median ${ms(figures.rnnoiseOnlyMedianMs)}`);
  console.log(`  frames sent to the main thread: ${figures.frames} of about ${seconds * 100} captured (the others passed unprocessed at the six-frame cap)`);
  console.log(`  wall-clock times; load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores while measuring`);
} catch (error) {
  console.error('noise-suppression bench could not measure:', error);
  process.exitCode = 1;
} finally {
  await browser?.close();
  await server.close();
}
