// The media server on loopback: writes its configuration (loopback only, key and secret from
// settings) and runs it. Used by `make run` (tools/run.sh), the end-to-end and host tests and
// the benchmark.
//
//   node tools/media-server.mjs config <file>   writes the configuration for the settings
//                                               DEVSERVICE_MEDIA_KEY / DEVSERVICE_MEDIA_SECRET
import { spawn } from 'node:child_process';
import { writeFile, mkdtemp, rm } from 'node:fs/promises';
import { randomBytes } from 'node:crypto';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const ROOT = path.resolve(import.meta.dirname, '..');
export const MEDIA_SERVER_BIN = process.env.MEDIA_SERVER_BIN ?? path.join(ROOT, 'build/livekit/bin/livekit-server');
export const MEDIA_PORT = 7880;
export const MEDIA_UDP_PORT = 7882;

/**
 * The configuration text. Command-line flags alone leave listeners on other interfaces, so every
 * listener is pinned to loopback here; the TCP fallback is off because its listener ignores the
 * bind address.
 */
export function mediaConfig({ key, secret, port = MEDIA_PORT, udpPort = MEDIA_UDP_PORT }) {
  if (!/^[A-Za-z0-9_-]+$/.test(key)) throw new Error('the media key may hold only letters, digits, "-" and "_"');
  if (secret.length < 32) throw new Error('the media secret must be at least 32 characters');
  if (!/^[A-Za-z0-9_-]+$/.test(secret)) throw new Error('the media secret may hold only letters, digits, "-" and "_"');
  return [
    `port: ${port}`,
    'bind_addresses:',
    '  - 127.0.0.1',
    'keys:',
    `  ${key}: ${secret}`,
    'rtc:',
    '  node_ip: 127.0.0.1',
    '  use_external_ip: false',
    '  enable_loopback_candidate: true',
    `  udp_port: ${udpPort}`,
    '  tcp_port: 0',
    '  interfaces:',
    '    includes: [lo]',
    '  ips:',
    '    includes: [127.0.0.1/32]',
    'logging:',
    '  level: warn',
    '',
  ].join('\n');
}

/** Fresh credentials for one test run. */
export function randomMediaCredentials() {
  return { key: `test-${randomBytes(4).toString('hex')}`, secret: randomBytes(24).toString('hex') };
}

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/**
 * Starts the media server with fresh or given credentials; resolves once it accepts connections.
 * `stop()` ends it (SIGTERM, then SIGKILL); `kill()` ends it at once, as a crash would.
 */
export async function startMediaServer({ key, secret, port = MEDIA_PORT, udpPort = MEDIA_UDP_PORT, quiet = true } = {}) {
  const credentials = key && secret ? { key, secret } : randomMediaCredentials();
  if (await portOpen(port)) throw new Error(`port ${port} is taken: stop whatever listens there (for example \`make run\`) and run again`);
  const dir = await mkdtemp(path.join(os.tmpdir(), 'corvane-media-'));
  const config = path.join(dir, 'livekit.yaml');
  await writeFile(config, mediaConfig({ ...credentials, port, udpPort }), { mode: 0o600 });
  const child = spawn(MEDIA_SERVER_BIN, ['--config', config], { stdio: ['ignore', quiet ? 'ignore' : 'inherit', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    stderr = (stderr + chunk).slice(-4000);
    if (!quiet) process.stderr.write(chunk);
  });
  let exited = false;
  const exit = new Promise((resolve) => child.once('exit', () => resolve((exited = true))));
  child.once('error', () => undefined);
  const deadline = Date.now() + 15000;
  while (!(await portOpen(port))) {
    if (exited || child.exitCode !== null) throw new Error(`the media server did not start: ${stderr.trim() || 'no output'} (${MEDIA_SERVER_BIN})`);
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error('the media server did not start listening within 15 s');
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  const cleanup = () => rm(dir, { recursive: true, force: true });
  return {
    url: `ws://127.0.0.1:${port}`,
    ...credentials,
    pid: child.pid,
    async kill() {
      if (!exited) child.kill('SIGKILL');
      await exit;
      await cleanup();
    },
    async stop() {
      if (!exited) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
        await exit;
        clearTimeout(timer);
      }
      await cleanup();
    },
  };
}

if (import.meta.url === `file://${process.argv[1]}` && process.argv[2] === 'config') {
  const file = process.argv[3];
  const key = process.env.DEVSERVICE_MEDIA_KEY;
  const secret = process.env.DEVSERVICE_MEDIA_SECRET;
  if (!file || !key || !secret) {
    console.error('usage: DEVSERVICE_MEDIA_KEY=... DEVSERVICE_MEDIA_SECRET=... node tools/media-server.mjs config <file>');
    process.exit(2);
  }
  try {
    await writeFile(file, mediaConfig({ key, secret }), { mode: 0o600 });
  } catch (error) {
    console.error(`media server: ${error instanceof Error ? error.message : error}`);
    process.exit(2);
  }
}
