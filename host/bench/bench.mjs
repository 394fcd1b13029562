// Start-up, memory and initial-download figures of the desktop host, next to
// a bare Qt WebEngine window that loads a tiny page from a custom scheme.
//
// Both run side by side, alternating, in one private desktop (Xvfb, a window
// manager, a session bus with a tray host). For each run it records:
//   - start-up: from spawning the process to the page's first contentful
//     paint (performance.timeOrigin + the paint entry's startTime, read over
//     the DevTools protocol);
//   - memory: PSS summed over the process and all its descendants (the web
//     engine's helper processes) once the page has loaded;
// and, once, the brotli size of the scripts and style sheets the client loads
// before sign-in. Then, against the local service in the same desktop (with a
// Secret Service for the session's tokens), the signed-in figures of the host:
//   - sign-in: from the click on "Sign in" to the open channel's first message
//     row painted (a start with an empty credential store);
//   - session restore: from spawning the process to the first message row
//     painted (the tokens of that sign-in in the credential store);
//   - signed-in memory: PSS of the whole process tree with the workspace open;
// each as the median and worst of the runs, the times as ratios to the bare
// engine's first paint. Targets are printed beside the figures and never fail
// the run; the exit status is non-zero only when a figure could not be measured.

import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { brotliCompressSync, constants as zlibConstants } from 'node:zlib';
import { performance } from 'node:perf_hooks';
import { Desktop, FakeTrayWatcher, PageSession, delay, freePort, repoRoot, run, waitFor } from '../tests/integration/harness.mjs';
import { startKeyring } from '../tests/integration/platform_fakes.mjs';
import { startLocalService } from '../tests/integration/service.mjs';

const runs = Number(process.env.BENCH_RUNS ?? 5);
const warmups = Number(process.env.BENCH_WARMUPS ?? 1);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 1500);
const bareBinary = process.env.BENCH_BARE_BINARY;
const hostBinary = process.env.BENCH_HOST_BINARY ?? path.join(repoRoot, 'build/host/corvane');
const clientDir = process.env.BENCH_CLIENT_DIR ?? path.join(repoRoot, 'build/client');

const TARGET_STARTUP_RATIO = 1.3;
const TARGET_MEMORY_EXTRA_MB = 60;
const TARGET_SIGNED_IN_MEMORY_EXTRA_MB = 80;
const TARGET_RESTORE_RATIO = 3;
const TARGET_INITIAL_KB = 100;
const SERVICE_PASSWORD = 'corvane-bench-password';
const BENCH_USER = process.env.BENCH_USER ?? 'deniz';

// ---------------------------------------------------------------- memory

/** Every descendant of `rootPid` (and the root itself), from the ppid field of /proc/PID/stat. */
async function processTree(rootPid) {
  const children = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = await readFile(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    // The command name may hold spaces and parentheses: the fields after it start after the last ')'.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ppid = Number(fields[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(entry));
  }
  const tree = [];
  const queue = [rootPid];
  while (queue.length > 0) {
    const pid = queue.shift();
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

/** PSS in kB summed over a process tree. Throws when the root cannot be read. */
async function treePssKb(rootPid) {
  const pids = await processTree(rootPid);
  let total = 0;
  for (const pid of pids) {
    let rollup;
    try {
      rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
    } catch (error) {
      if (pid === rootPid) throw new Error(`cannot read /proc/${pid}/smaps_rollup: ${error.message}`);
      continue; // a helper that ended meanwhile
    }
    const match = rollup.match(/^Pss:\s+(\d+) kB/m);
    if (!match) throw new Error(`no Pss line in /proc/${pid}/smaps_rollup`);
    total += Number(match[1]);
  }
  return { kb: total, processes: pids.length };
}

// ---------------------------------------------------------------- one run

const FCP_PROBE = `(() => {
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  if (!paint || document.readyState !== 'complete') return null;
  return { fcpEpochMs: performance.timeOrigin + paint.startTime, url: location.href };
})()`;

async function measureOnce(desktop, subject) {
  const port = await freePort();
  const startedAt = performance.timeOrigin + performance.now();
  const child = desktop.spawn(subject.name, subject.binary, [], { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, ...subject.env });
  let page;
  try {
    page = await PageSession.connect(port, { timeoutMs: 60000, process: child });
    const paint = await waitFor(
      `${subject.name}: first contentful paint`,
      async () => {
        if (!child.running) throw Object.assign(new Error(`${subject.name} exited ${JSON.stringify(child.exit)}: ${child.output}`), { fatal: true });
        return page.evaluate(FCP_PROBE);
      },
      { timeoutMs: 60000, intervalMs: 25 },
    );
    await delay(settleMs);
    const memory = await treePssKb(child.pid);
    return { startupMs: paint.fcpEpochMs - startedAt, pssKb: memory.kb, processes: memory.processes, url: paint.url };
  } finally {
    page?.close();
    await child.stop();
  }
}

// ---------------------------------------------------------------- signed in

// Records, in the page, when the first message row has been painted: the second animation frame
// after it appears in the document. `performance.timeOrigin` + the value is the epoch time.
const PAINT_WATCH = `(() => {
  if (!document.documentElement) return false;
  const bench = (window.__corvaneBench ??= {});
  if (bench.watching) return true;
  bench.watching = true;
  const painted = () => requestAnimationFrame(() => requestAnimationFrame(() => { bench.paintedAt ??= performance.now(); }));
  if (document.querySelector('.message-row')) { bench.late = true; painted(); return true; }
  const observer = new MutationObserver(() => {
    if (!document.querySelector('.message-row')) return;
    observer.disconnect();
    painted();
  });
  observer.observe(document.documentElement, { childList: true, subtree: true });
  return true;
})()`;

const PAINTED = `(() => { const b = window.__corvaneBench; return b && b.paintedAt !== undefined ? { epochMs: performance.timeOrigin + b.paintedAt, pageMs: b.paintedAt, late: b.late === true } : null; })()`;

// Types the demo user's name and password into the sign-in form and presses "Sign in"; answers
// the page time of the click.
const signInClick = (username, password) => `(() => {
  const form = document.querySelector('form.auth-form');
  const identifier = form?.querySelector('input[name="identifier"]');
  const secret = form?.querySelector('input[name="password"]');
  const submit = form?.querySelector('button[type="submit"]');
  if (!identifier || !secret || !submit) return null;
  const setValue = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  setValue(identifier, ${JSON.stringify(username)});
  setValue(secret, ${JSON.stringify(password)});
  const at = performance.now();
  submit.click();
  return at;
})()`;

async function forgetStoredSession(desktop) {
  for (const key of ['accessToken', 'refreshToken', 'user']) {
    await run('secret-tool', ['clear', 'server', 'com.vemo.corvane.beta', 'user', key], desktop.env);
  }
}

async function spawnWithPage(desktop, name) {
  const port = await freePort();
  const startedAt = performance.timeOrigin + performance.now();
  const child = desktop.spawn(name, hostBinary, [], { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` });
  try {
    const page = await PageSession.connect(port, { timeoutMs: 60000, process: child });
    return { child, page, startedAt };
  } catch (error) {
    await child.stop();
    throw error;
  }
}

const alive = (child) => {
  if (!child.running) throw Object.assign(new Error(`corvane exited ${JSON.stringify(child.exit)}: ${child.output}`), { fatal: true });
};

/** One start with an empty credential store: the click on "Sign in" to the first message row painted, then the memory. */
async function measureSignIn(desktop) {
  await forgetStoredSession(desktop);
  const { child, page } = await spawnWithPage(desktop, 'corvane sign-in');
  try {
    const clickAt = await waitFor(
      'the sign-in form',
      async () => {
        alive(child);
        const ready = await page.evaluate(`document.querySelector('form.auth-form input[name="password"]') !== null`);
        if (!ready) return null;
        await page.evaluate(PAINT_WATCH);
        return page.evaluate(signInClick(BENCH_USER, SERVICE_PASSWORD));
      },
      { timeoutMs: 60000, intervalMs: 25 },
    );
    const painted = await waitFor('the first message row after signing in', async () => (alive(child), page.evaluate(PAINTED)), { timeoutMs: 60000, intervalMs: 25 });
    await delay(settleMs);
    const memory = await treePssKb(child.pid);
    return { ms: painted.pageMs - clickAt, pssKb: memory.kb, processes: memory.processes };
  } finally {
    page.close();
    await child.stop();
  }
}

/** One start with the session's tokens in the credential store: process start to the first message row painted. */
async function measureRestore(desktop) {
  const { child, page, startedAt } = await spawnWithPage(desktop, 'corvane restore');
  try {
    // The page may still be replacing its first document when the DevTools session connects: the
    // watch is set again on every probe (once per document).
    const painted = await waitFor(
      'the first message row of the restored session',
      async () => {
        alive(child);
        await page.evaluate(PAINT_WATCH);
        return page.evaluate(PAINTED);
      },
      { timeoutMs: 60000, intervalMs: 25 },
    );
    return { ms: painted.epochMs - startedAt, late: painted.late };
  } finally {
    page.close();
    await child.stop();
  }
}

async function signedInFigures(desktop, failures) {
  const figures = { signIn: [], restore: [], memory: [] };
  await startKeyring(desktop);
  await startLocalService(desktop, SERVICE_PASSWORD);
  // One round of each first, not counted: the service's first answers and the page cache warm up.
  for (let round = -warmups; round < runs; round++) {
    const counted = round >= 0;
    try {
      const signIn = await measureSignIn(desktop);
      if (counted) {
        figures.signIn.push(signIn.ms);
        figures.memory.push(signIn.pssKb);
        console.log(
          `run ${round + 1}/${runs} sign-in click to messages ${fmt(signIn.ms).padStart(5)} ms  ` +
            `signed-in PSS ${fmt(signIn.pssKb / 1024, 1).padStart(6)} MB over ${signIn.processes} processes`,
        );
      }
      const restore = await measureRestore(desktop);
      if (counted) {
        figures.restore.push(restore.ms);
        console.log(`run ${round + 1}/${runs} session restore to messages ${fmt(restore.ms).padStart(5)} ms${restore.late ? ' (painted before the watch was set: an upper bound)' : ''}`);
      }
    } catch (error) {
      failures.push(`signed in, run ${round + 1}: ${error.message}`);
      console.log(`run ${round + 1}/${runs} signed in: NOT MEASURED (${error.message.split('\n')[0]})`);
    }
  }
  return figures;
}

// ---------------------------------------------------------------- initial download

/** Local files referenced by index.html before any user action: the module script, preloads and style sheets. */
async function initialAssets(dir) {
  const html = await readFile(path.join(dir, 'index.html'), 'utf8');
  const refs = new Set();
  for (const tag of html.match(/<(script|link)\b[^>]*>/gi) ?? []) {
    const attr = (name) => tag.match(new RegExp(`\\b${name}\\s*=\\s*["']([^"']+)["']`, 'i'))?.[1];
    if (/^<script/i.test(tag) && attr('type') === 'module' && attr('src')) refs.add(attr('src'));
    if (/^<link/i.test(tag)) {
      const rel = (attr('rel') ?? '').toLowerCase().split(/\s+/);
      if ((rel.includes('modulepreload') || rel.includes('stylesheet')) && attr('href')) refs.add(attr('href'));
    }
  }
  if (![...refs].some((ref) => ref.endsWith('.js'))) throw new Error('index.html loads no module script');

  // Follow static imports of the scripts too (dynamic import() calls load later and are not counted).
  const files = new Map();
  const queue = [...refs].map((ref) => new URL(ref, 'https://app.invalid/').pathname);
  while (queue.length > 0) {
    const urlPath = queue.shift();
    if (files.has(urlPath)) continue;
    const bytes = await readFile(path.join(dir, urlPath));
    files.set(urlPath, bytes);
    if (urlPath.endsWith('.js')) {
      const text = bytes.toString('utf8');
      for (const match of text.matchAll(/\b(?:from|import)\s*["'](\.{1,2}\/[^"']+\.js)["']/g)) {
        queue.push(new URL(match[1], `https://app.invalid${urlPath}`).pathname);
      }
    }
  }
  // The interface language's texts come before the first render too (one chunk per language):
  // the larger of them counts.
  const languages = [];
  for (const name of await readdir(path.join(dir, 'assets'))) {
    if (/^language-[a-z]+-.*\.js$/.test(name)) languages.push([`/assets/${name}`, await readFile(path.join(dir, 'assets', name))]);
  }
  const language = languages.sort((a, b) => b[1].length - a[1].length)[0];
  if (language) files.set(...language);
  return [...files].map(([urlPath, bytes]) => ({
    path: urlPath,
    raw: bytes.length,
    brotli: brotliCompressSync(bytes, {
      params: {
        [zlibConstants.BROTLI_PARAM_QUALITY]: 11,
        [zlibConstants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }).length,
  }));
}

// ---------------------------------------------------------------- report

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fmt = (value, digits = 0) => value.toFixed(digits);
const verdict = (ok) => (ok ? 'within target' : 'OVER TARGET');

async function main() {
  if (!bareBinary) throw new Error('BENCH_BARE_BINARY is not set (tools/bench.sh sets it)');
  if (!Number.isInteger(runs) || runs < 1) throw new Error(`BENCH_RUNS must be a positive integer, got ${process.env.BENCH_RUNS}`);
  if (!Number.isInteger(warmups) || warmups < 0) throw new Error(`BENCH_WARMUPS must be a whole number, got ${process.env.BENCH_WARMUPS}`);
  console.log(`bare engine: ${bareBinary}`);
  console.log(`host:        ${hostBinary}`);
  console.log(`${warmups} warm-up run(s) of each (not counted), then ${runs} measured runs of each, alternating\n`);
  const subjects = [
    { name: 'bare engine', binary: bareBinary },
    // The host composites in software where OpenGL is only a software rasterizer (as under Xvfb);
    // the bare engine drawn the same way shows how much of the margin that choice alone buys.
    { name: 'bare, software', binary: bareBinary, env: { QT_QUICK_BACKEND: 'software' } },
    { name: 'corvane', binary: hostBinary },
  ];
  const results = new Map(subjects.map((s) => [s.name, []]));
  const failures = [];
  let signedIn = { signIn: [], restore: [], memory: [] };

  const desktop = await Desktop.start();
  try {
    await FakeTrayWatcher.start(desktop);
    // Warm-up runs bring both binaries and the engine's libraries into the page cache.
    for (let round = 0; round < warmups; round++) {
      for (const subject of subjects) {
        try {
          await measureOnce(desktop, subject);
        } catch (error) {
          failures.push(`${subject.name}, warm-up: ${error.message}`);
        }
      }
    }
    for (let round = 0; round < runs; round++) {
      // Alternate the order so neither side always runs on a warmer cache.
      const order = round % 2 === 0 ? subjects : [...subjects].reverse();
      for (const subject of order) {
        try {
          const figure = await measureOnce(desktop, subject);
          results.get(subject.name).push(figure);
          console.log(
            `run ${round + 1}/${runs} ${subject.name.padEnd(14)} start-up ${fmt(figure.startupMs).padStart(5)} ms  ` +
              `PSS ${fmt(figure.pssKb / 1024, 1).padStart(6)} MB over ${figure.processes} processes`,
          );
        } catch (error) {
          failures.push(`${subject.name}, run ${round + 1}: ${error.message}`);
          console.log(`run ${round + 1}/${runs} ${subject.name}: NOT MEASURED (${error.message.split('\n')[0]})`);
        }
      }
    }
    console.log('');
    signedIn = await signedInFigures(desktop, failures);
  } finally {
    await desktop.close();
  }

  console.log('');
  const summary = {};
  for (const subject of subjects) {
    const figures = results.get(subject.name);
    if (figures.length === 0) continue;
    summary[subject.name] = {
      startupMs: median(figures.map((f) => f.startupMs)),
      pssMb: median(figures.map((f) => f.pssKb / 1024)),
    };
    console.log(
      `${subject.name.padEnd(14)} median of ${figures.length}: start-up ${fmt(summary[subject.name].startupMs)} ms, ` +
        `memory ${fmt(summary[subject.name].pssMb, 1)} MB PSS`,
    );
  }
  const bare = summary['bare engine'];
  const host = summary.corvane;
  if (bare && host) {
    const ratio = host.startupMs / bare.startupMs;
    const extra = host.pssMb - bare.pssMb;
    console.log(
      `start-up: ${fmt(ratio, 2)}x the bare engine (target at most ${TARGET_STARTUP_RATIO}x): ${verdict(ratio <= TARGET_STARTUP_RATIO)}`,
    );
    console.log(
      `memory:   bare + ${fmt(extra, 1)} MB on the sign-in page (target at most bare + ${TARGET_MEMORY_EXTRA_MB} MB): ${verdict(extra <= TARGET_MEMORY_EXTRA_MB)}`,
    );
    const alike = summary['bare, software'];
    if (alike) {
      console.log(
        `  beside the bare engine also drawing in software: start-up ${fmt(host.startupMs / alike.startupMs, 2)}x, ` +
          `memory bare + ${fmt(host.pssMb - alike.pssMb, 1)} MB`,
      );
    }
  }
  if (bare) {
    const ratios = (values) => {
      const sorted = [...values].sort((a, b) => a - b);
      return { median: median(sorted) / bare.startupMs, worst: sorted.at(-1) / bare.startupMs, medianMs: median(sorted), worstMs: sorted.at(-1) };
    };
    if (signedIn.signIn.length > 0) {
      const r = ratios(signedIn.signIn);
      console.log(
        `sign-in click to messages painted: median ${fmt(r.medianMs)} ms (${fmt(r.median, 2)}x the bare first paint), ` +
          `worst ${fmt(r.worstMs)} ms (${fmt(r.worst, 2)}x) over ${signedIn.signIn.length} runs`,
      );
    }
    if (signedIn.restore.length > 0) {
      const r = ratios(signedIn.restore);
      console.log(
        `session restore to messages painted: median ${fmt(r.medianMs)} ms (${fmt(r.median, 2)}x the bare first paint), ` +
          `worst ${fmt(r.worstMs)} ms (${fmt(r.worst, 2)}x) over ${signedIn.restore.length} runs ` +
          `(target within ${TARGET_RESTORE_RATIO}x): ${verdict(r.median <= TARGET_RESTORE_RATIO)}`,
      );
      const alike = summary['bare, software'];
      if (alike) console.log(`  beside the bare engine also drawing in software: median ${fmt(r.medianMs / alike.startupMs, 2)}x`);
    }
    if (signedIn.memory.length > 0) {
      const extra = median(signedIn.memory) / 1024 - bare.pssMb;
      console.log(
        `signed-in memory: bare + ${fmt(extra, 1)} MB, workspace open (target at most bare + ${TARGET_SIGNED_IN_MEMORY_EXTRA_MB} MB): ` +
          verdict(extra <= TARGET_SIGNED_IN_MEMORY_EXTRA_MB),
      );
    }
  }

  try {
    const assets = await initialAssets(clientDir);
    let total = 0;
    console.log('');
    console.log('loaded before sign-in (brotli, quality 11):');
    for (const asset of assets) {
      total += asset.brotli;
      console.log(`  ${asset.path.padEnd(48)} ${fmt(asset.raw / 1024, 1).padStart(8)} KB raw ${fmt(asset.brotli / 1024, 1).padStart(7)} KB brotli`);
    }
    const totalKb = total / 1024;
    console.log(`initial JS+CSS: ${fmt(totalKb, 1)} KB brotli (target at most ${TARGET_INITIAL_KB} KB): ${verdict(totalKb <= TARGET_INITIAL_KB)}`);
  } catch (error) {
    failures.push(`initial download: ${error.message}`);
    console.log(`initial JS+CSS: NOT MEASURED (${error.message})`);
  }

  if (failures.length > 0) {
    console.error('\nsome figures could not be measured:');
    for (const failure of failures) console.error(`  ${failure}`);
    process.exitCode = 1;
  }
}

main().catch((error) => {
  console.error(`bench: ${error.stack ?? error}`);
  process.exitCode = 1;
});
