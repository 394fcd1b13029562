// Command-line start: `npx tsx devservice/src/main.ts` (settings from the environment).
import { startDevService, DEFAULT_DEMO_PASSWORD } from './index.js';

function intFromEnv(name: string, fallback: number): number {
  const raw = process.env[name];
  if (raw === undefined || raw === '') return fallback;
  const n = Number(raw);
  if (!Number.isInteger(n) || n < 0) {
    console.error(`[devservice] ${name} must be a whole number, got "${raw}"`);
    process.exit(2);
  }
  return n;
}

const port = intFromEnv('DEVSERVICE_PORT', 8787);
if (port > 65535) {
  console.error('[devservice] DEVSERVICE_PORT must be at most 65535');
  process.exit(2);
}

try {
  const service = await startDevService({
    port,
    testControls: process.env.DEVSERVICE_TEST_CONTROLS === '1',
    seed: process.env.DEVSERVICE_SEED === 'empty' ? 'empty' : 'demo',
    tokenKey: process.env.DEVSERVICE_TOKEN_KEY || undefined,
    demoPassword: process.env.DEVSERVICE_DEMO_PASSWORD || DEFAULT_DEMO_PASSWORD,
    accessTokenSeconds: intFromEnv('DEVSERVICE_ACCESS_TOKEN_SECONDS', 15 * 60) || 15 * 60,
    pingIntervalMs: intFromEnv('DEVSERVICE_PING_INTERVAL_MS', 15_000) || 15_000,
    mediaUrl: process.env.DEVSERVICE_MEDIA_URL || undefined,
    dataDir: process.env.DEVSERVICE_DATA_DIR || undefined,
    downloadsDir: process.env.DEVSERVICE_DOWNLOADS_DIR || undefined,
    mediaKey: process.env.DEVSERVICE_MEDIA_KEY || undefined,
    mediaSecret: process.env.DEVSERVICE_MEDIA_SECRET || undefined,
  });
  console.log(`devservice listening on ${service.url}`);
  if (process.env.DEVSERVICE_DATA_DIR) console.error(`[devservice] state kept in ${process.env.DEVSERVICE_DATA_DIR}`);
  let stopping = false;
  const stop = () => {
    // The state is written first, so a close that hangs on a stuck connection loses nothing.
    service.flush();
    if (stopping) process.exit(0);
    stopping = true;
    setTimeout(() => process.exit(0), 3000).unref();
    void service.close().finally(() => process.exit(0));
  };
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
} catch (e) {
  console.error('[devservice] could not start:', e instanceof Error ? e.message : e);
  process.exit(1);
}
