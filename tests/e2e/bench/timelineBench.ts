// Timeline figures of the client in Debian's Chromium against the local service, printed with
// their targets and never enforced (run by `make bench`, or alone:
// `node --import tsx tests/e2e/bench/timelineBench.ts`):
//   - channel switch: from the click on a channel to its messages painted, median and worst of 20;
//   - flood: 1,000 messages a second for 10 s into the open channel (stored and pushed by the
//     service as posts are): when the newest is on screen after the last one was pushed, whether
//     the rows on screen are the newest ones in order and none twice, the longest main-thread task
//     and the JavaScript heap growth;
//   - history: scrolling back through 10,000 messages page by page: heap growth, DOM size and the
//     long tasks while scrolling.
// BENCH_PARTS=switch,flood,history picks parts; BENCH_PROFILE=<file> writes the page's CPU profile
// of each part beside it (<file>-flood.cpuprofile, ...: open them in Chromium's DevTools). The exit status is non-zero only when a
// figure could not be measured.
import { writeFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import type { BrowserContext, CDPSession, Page } from 'playwright-core';
import { E2E } from '../support/fixture.ts';
import { channelIdsOf, json, signInDemo, testControl } from '../support/session.ts';

const SWITCHES = Number(process.env.BENCH_SWITCHES ?? 20);
const FLOOD_PER_SECOND = Number(process.env.BENCH_FLOOD_RATE ?? 1000);
const FLOOD_SECONDS = Number(process.env.BENCH_FLOOD_SECONDS ?? 10);
const HISTORY_COUNT = Number(process.env.BENCH_HISTORY ?? 10_000);
const PARTS = (process.env.BENCH_PARTS ?? 'switch,flood,history').split(',');
const HISTORY_TIME_LIMIT_MS = Number(process.env.BENCH_HISTORY_LIMIT_MS ?? 240_000);
const PROFILE_FILE = process.env.BENCH_PROFILE ?? '';

const TARGET_FLOOD_SETTLE_MS = 1000;
const TARGET_LONG_TASK_MS = 50;
const TARGET_HISTORY_EXTRA_MB = 50;

const fmt = (value: number, digits = 0) => value.toFixed(digits);
const mb = (bytes: number) => fmt(bytes / (1024 * 1024), 1);
const verdict = (ok: boolean) => (ok ? 'within target' : 'OVER TARGET');
const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

interface LongTask {
  start: number;
  duration: number;
}

declare global {
  interface Window {
    __benchLongTasks?: LongTask[];
  }
}

/** Records every long task of the page from its start. */
function recordLongTasks(): void {
  window.__benchLongTasks = [];
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries())
        window.__benchLongTasks!.push({ start: entry.startTime, duration: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // No long-task timing in this engine: the figure is reported as missing.
  }
}

async function longTasksSince(page: Page, since: number): Promise<LongTask[]> {
  return page.evaluate((from) => (window.__benchLongTasks ?? []).filter((task) => task.start >= from), since);
}

const pageNow = (page: Page) => page.evaluate(() => performance.now());

/** The JavaScript heap in use after a full collection, and the page's DOM nodes. */
async function memory(cdp: CDPSession): Promise<{ heap: number; nodes: number }> {
  await cdp.send('HeapProfiler.collectGarbage');
  const heap = await cdp.send('Runtime.getHeapUsage');
  const counters = await cdp.send('Memory.getDOMCounters');
  return { heap: heap.usedSize, nodes: counters.nodes };
}

function describeTasks(tasks: LongTask[]): string {
  if (tasks.length === 0) return 'no long task';
  const longest = Math.max(...tasks.map((task) => task.duration));
  return `${tasks.length} long tasks, longest ${fmt(longest)} ms`;
}

const rowSelector = (channelId: string) => `.channel-view[data-channel-id="${channelId}"] .message-row`;

async function openChannel(page: Page, name: string, channelId: string): Promise<void> {
  await page.locator(`.channel-sidebar [data-channel-name="${name}"]`).click();
  await page.locator(rowSelector(channelId)).first().waitFor({ timeout: 20_000 });
}

/** Clicks a channel and resolves with the time until its message rows were on the next painted frame. */
async function switchTo(page: Page, name: string, channelId: string): Promise<number> {
  return page.evaluate(
    ({ name, selector }) =>
      new Promise<number>((resolve, reject) => {
        const row = document.querySelector<HTMLElement>(`.channel-sidebar [data-channel-name="${name}"]`);
        if (!row) return reject(new Error(`no channel row ${name}`));
        const started = performance.now();
        const deadline = started + 20_000;
        row.click();
        const poll = () => {
          if (document.querySelector(selector)) {
            // The rows are in the document: the frame after this one has painted them.
            requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - started), 0));
            return;
          }
          if (performance.now() > deadline) return reject(new Error(`no messages of ${name} after 20 s`));
          requestAnimationFrame(poll);
        };
        requestAnimationFrame(poll);
      }),
    { name, selector: rowSelector(channelId) },
  );
}

async function benchSwitch(page: Page, channels: Record<string, string>): Promise<void> {
  const names = ['general', 'random'];
  const times: number[] = [];
  for (let index = 0; index < SWITCHES + 2; index++) {
    const name = names[index % 2];
    const time = await switchTo(page, name, channels[name]);
    if (index >= 2) times.push(time); // the first visit of each loads its page the first time
    await page.waitForTimeout(150);
  }
  console.log(
    `channel switch (click to messages painted, ${times.length} switches after one visit of each): median ${fmt(median(times))} ms, worst ${fmt(Math.max(...times))} ms`,
  );
}

async function benchFlood(page: Page, cdp: CDPSession, channelId: string, authorId: string): Promise<void> {
  await openChannel(page, 'random', channelId);
  await page.waitForTimeout(500);
  const before = await memory(cdp);
  const startedAt = await pageNow(page);

  // Ten messages every 10 ms, on schedule: a late tick sends at once. At most 20 requests are
  // under way, so a loaded machine slows the flood down rather than dropping requests.
  const ticks = (FLOOD_PER_SECOND * FLOOD_SECONDS) / 10;
  const batches: Promise<string[]>[] = [];
  const floodStart = performance.now();
  for (let tick = 0; tick < ticks; tick++) {
    const due = floodStart + tick * 10;
    const wait = due - performance.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    if (tick >= 20) await batches[tick - 20];
    batches.push(
      testControl('POST', `/channels/${channelId}/messages`, {
        authorId,
        count: 10,
        content: `Flood ${tick + 1}`,
      }).then(async (answer) => (await json<{ ids: string[] }>(answer)).ids),
    );
  }
  const ids = (await Promise.all(batches)).flat();
  const lastPushedAt = performance.timeOrigin + performance.now();
  const sendSeconds = (performance.now() - floodStart) / 1000;
  const last = ids[ids.length - 1];

  // When the newest message is inside the viewport.
  const shownAt = await page
    .waitForFunction(
      ({ selector, last }) => {
        const scroller = document.querySelector('.channel-view .timeline-scroller');
        const row = document.querySelector(`${selector}[data-message-id="${last}"]`);
        if (!scroller || !row) return false;
        const box = row.getBoundingClientRect();
        const view = scroller.getBoundingClientRect();
        return box.bottom > view.top && box.top < view.bottom ? performance.timeOrigin + performance.now() : false;
      },
      { selector: rowSelector(channelId), last },
      { polling: 'raf', timeout: 60_000 },
    )
    .then((handle) => handle.jsonValue() as Promise<number>)
    .catch(() => null);
  const tasks = await longTasksSince(page, startedAt);
  await page.waitForTimeout(1000);
  const after = await memory(cdp);

  // The rows on screen: each once, and the flood's part of them the newest messages in order.
  const shown = await page
    .locator(rowSelector(channelId))
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-message-id') ?? ''));
  const doubled = shown.length - new Set(shown).size;
  const floodShown = shown.filter((id) => ids.includes(id));
  const tail = ids.slice(ids.length - floodShown.length);
  const inOrder = floodShown.length > 0 && floodShown.every((id, index) => id === tail[index]);

  const settle = shownAt === null ? null : shownAt - lastPushedAt;
  const longest = tasks.length > 0 ? Math.max(...tasks.map((task) => task.duration)) : 0;
  console.log(
    `flood: ${ids.length} messages pushed in ${fmt(sendSeconds, 1)} s (${fmt(ids.length / sendSeconds)} a second)`,
  );
  console.log(
    settle === null
      ? `  newest on screen: NOT within 60 s of the last push (target ${TARGET_FLOOD_SETTLE_MS} ms): OVER TARGET`
      : `  newest on screen ${fmt(Math.max(0, settle))} ms after the last push (target at most ${TARGET_FLOOD_SETTLE_MS} ms): ${verdict(settle <= TARGET_FLOOD_SETTLE_MS)}`,
  );
  console.log(
    `  rows in the page: ${shown.length}, ${floodShown.length} of them the flood's newest ${inOrder ? 'in order' : 'NOT IN ORDER'}, ${doubled} doubled`,
  );
  console.log(
    `  main thread: ${describeTasks(tasks)} (target none over ${TARGET_LONG_TASK_MS} ms): ${verdict(longest <= TARGET_LONG_TASK_MS)}`,
  );
  console.log(
    `  heap ${mb(before.heap)} -> ${mb(after.heap)} MB (growth ${mb(after.heap - before.heap)} MB), DOM nodes ${before.nodes} -> ${after.nodes}`,
  );
}

async function benchHistory(page: Page, cdp: CDPSession, channelId: string): Promise<void> {
  await openChannel(page, 'rules', channelId);
  await page.waitForTimeout(500);
  const before = await memory(cdp);
  const startedAt = await pageNow(page);
  const started = performance.now();
  const scroller = page.locator('.channel-view .timeline-scroller');
  let pages = 0;
  let reachedStart = false;
  while (performance.now() - started < HISTORY_TIME_LIMIT_MS) {
    const first = await page.locator(rowSelector(channelId)).first().getAttribute('data-message-id');
    const more = await page.locator('.channel-view .timeline-load-more').count();
    if (more === 0) {
      reachedStart = true;
      break;
    }
    await scroller.evaluate((element) => {
      element.scrollTop = 0;
    });
    const moved = await page
      .waitForFunction(
        ({ selector, first }) =>
          document.querySelector(selector)?.getAttribute('data-message-id') !== first ||
          !document.querySelector('.channel-view .timeline-load-more'),
        { selector: rowSelector(channelId), first },
        { polling: 'raf', timeout: 15_000 },
      )
      .then(() => true)
      .catch(() => false);
    if (!moved) break;
    pages += 1;
  }
  const seconds = (performance.now() - started) / 1000;
  const tasks = await longTasksSince(page, startedAt);
  const after = await memory(cdp);
  const oldest = await page.locator(rowSelector(channelId)).first().innerText();
  const growth = after.heap - before.heap;
  const longest = tasks.length > 0 ? Math.max(...tasks.map((task) => task.duration)) : 0;
  console.log(
    `history: ${pages} older pages in ${fmt(seconds, 1)} s, ${reachedStart ? 'reached the first message' : `STOPPED before the first message (limit ${HISTORY_TIME_LIMIT_MS / 1000} s)`}; top row: ${JSON.stringify(oldest.split('\n').slice(-1)[0])}`,
  );
  console.log(
    `  heap ${mb(before.heap)} -> ${mb(after.heap)} MB: growth ${mb(growth)} MB (target at most ${TARGET_HISTORY_EXTRA_MB} MB): ${verdict(growth <= TARGET_HISTORY_EXTRA_MB * 1024 * 1024)}`,
  );
  console.log(`  DOM nodes ${before.nodes} -> ${after.nodes}`);
  console.log(
    `  main thread while scrolling: ${describeTasks(tasks)} (target none over ${TARGET_LONG_TASK_MS} ms): ${verdict(longest <= TARGET_LONG_TASK_MS)}`,
  );
}

interface BenchWindow {
  page: Page;
  context: BrowserContext;
  cdp: CDPSession;
}

/** Deniz signed in, with long tasks recorded from the page's start. */
async function benchWindow(e2e: E2E): Promise<BenchWindow> {
  const { page, context } = await e2e.signedInPage('deniz', { viewport: { width: 1280, height: 800 } });
  // Functions handed to the page keep their names through the TypeScript loader's helper.
  await page.addInitScript({ content: 'globalThis.__name = (target) => target;' });
  await page.addInitScript(recordLongTasks);
  await page.reload({ waitUntil: 'load' });
  await page.locator('.channel-sidebar [data-channel-name="general"]').waitFor({ timeout: 20_000 });
  await page.evaluate(() => document.fonts.ready);
  return { page, context, cdp: await context.newCDPSession(page) };
}

async function main(): Promise<void> {
  const e2e = new E2E({ service: true });
  const failures: string[] = [];
  try {
    await e2e.start();
    const mert = await signInDemo('mert');
    const channels = await channelIdsOf(mert, 'Corvane Lounge');
    await json(await testControl('POST', `/channels/${channels.rules}/history`, { count: HISTORY_COUNT }));

    console.log(
      `timeline figures in Chromium ${e2e.browser.version()} (headless), 1280x800, against the local service on loopback\n`,
    );
    const parts: [string, (window: BenchWindow) => Promise<void>][] = [
      ['switch', ({ page }) => benchSwitch(page, channels)],
      ['flood', ({ page, cdp }) => benchFlood(page, cdp, channels.random, mert.user.id)],
      ['history', ({ page, cdp }) => benchHistory(page, cdp, channels.rules)],
    ];
    for (const [name, run] of parts.filter(([name]) => PARTS.includes(name))) {
      // Each part in a fresh window, so none pays for what an earlier one left behind.
      let window: BenchWindow | null = null;
      try {
        window = await benchWindow(e2e);
        if (PROFILE_FILE) {
          await window.cdp.send('Profiler.enable');
          await window.cdp.send('Profiler.setSamplingInterval', { interval: 200 });
          await window.cdp.send('Profiler.start');
        }
        await run(window);
        if (PROFILE_FILE) {
          const { profile } = await window.cdp.send('Profiler.stop');
          writeFileSync(PROFILE_FILE.replace(/(\.cpuprofile)?$/, `-${name}.cpuprofile`), JSON.stringify(profile));
        }
      } catch (error) {
        failures.push(`${name}: ${(error as Error).message}`);
        console.log(`${name}: NOT MEASURED (${String((error as Error).message).split('\n')[0]})`);
      } finally {
        await window?.context.close();
      }
    }
    if (e2e.pageErrors.length > 0) failures.push(`script errors in the page: ${e2e.pageErrors.join('; ')}`);
  } finally {
    await e2e.stop();
  }
  if (failures.length > 0) {
    console.error('\nsome timeline figures could not be measured:');
    for (const failure of failures) console.error(`  ${failure}`);
    process.exitCode = 1;
  }
}

await main();
