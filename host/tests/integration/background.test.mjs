// The page's timers while the window sits hidden in the tray: the real client
// in the real host, signed in against the local service on port 8787. The web
// engine slows the timers of pages nobody sees (wake-ups held to whole seconds
// at once, to one a minute after five minutes); the host keeps them on time, so
// the hub's 20 s ping and its keep-alive go out on schedule and the connection
// stays up. What the page sends is read from its WebSocket frames, with the
// engine's own time stamps, over the DevTools protocol. A mention in the channel
// left open meanwhile is not taken as read: it is listed and shown natively.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { performance } from 'node:perf_hooks';
import { delay, launchHost, Desktop, FakeTrayWatcher, waitFor } from './harness.mjs';
import { FakeNotificationDaemon } from './platform_fakes.mjs';
import { call, handOffTo, signIn, startLocalService } from './service.mjs';

const PASSWORD = 'background-host-test-password';
const HIDDEN_MS = 90000;
const PING_INTERVAL_S = 20;
const KEEP_ALIVE_S = 15;
/** How far a ping may stray from its interval on a busy test machine (held to whole seconds it is 1 s late). */
const PING_SLACK_S = 0.6;
/** How much longer than the keep-alive interval the page may stay silent towards the hub. */
const KEEP_ALIVE_SLACK_S = 2;

/** The frames of a SignalR JSON message (records end with 0x1e). */
function records(payload) {
  return payload
    .split('\u001e')
    .filter((text) => text.trim() !== '')
    .map((text) => {
      try {
        return JSON.parse(text);
      } catch {
        return null;
      }
    })
    .filter((record) => record !== null);
}

/** The gaps between consecutive times, in seconds to the millisecond. */
function gaps(times) {
  return times.slice(1).map((time, index) => Math.round((time - times[index]) * 1000) / 1000);
}

describe('the page while the window is hidden in the tray', { timeout: 300000 }, () => {
  let desktop;
  let host;
  let page;
  let tray;
  let daemon;
  let deniz;
  let mert;
  /** Every WebSocket event of the page, with the test's clock in seconds. */
  const sockets = { created: [], closed: [], sent: [], received: [] };
  const now = () => performance.now() / 1000;

  const evaluate = (expression) => page.evaluate(expression);
  const invoke = (name, args = {}) => evaluate(`window.corvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
  const hubSockets = () => sockets.created.filter((entry) => entry.url.includes('/hubs/chat'));
  const pingsSince = (start) => sockets.sent.filter((entry) => entry.at >= start && entry.records.some((r) => r.type === 1 && r.target === 'Ping'));

  before(async () => {
    desktop = await Desktop.start();
    await startLocalService(desktop, PASSWORD);
    deniz = await signIn('deniz', PASSWORD);
    mert = await signIn('mert', PASSWORD);

    const watcher = await FakeTrayWatcher.start(desktop);
    daemon = await FakeNotificationDaemon.start(desktop);
    ({ host, page, trayItem: tray } = await launchHost(desktop, { watcher }));
    page.on('Network.webSocketCreated', ({ requestId, url }) => sockets.created.push({ at: now(), requestId, url }));
    page.on('Network.webSocketClosed', ({ requestId }) => sockets.closed.push({ at: now(), requestId }));
    page.on('Network.webSocketFrameSent', ({ requestId, timestamp, response }) =>
      sockets.sent.push({ at: now(), ts: timestamp, requestId, records: records(response.payloadData) }),
    );
    page.on('Network.webSocketFrameReceived', ({ requestId, response }) =>
      sockets.received.push({ at: now(), requestId, records: records(response.payloadData) }),
    );
    await page.send('Network.enable');

    await handOffTo(desktop, deniz);
    await waitFor('the hand-off to sign the client in', () => evaluate(`document.querySelector('.user-panel') !== null`), { timeoutMs: 30000 });
  });

  after(async () => {
    page?.close();
    await desktop?.close();
  });

  test('hidden for 90 s, the hub stays connected and its pings keep their interval', async (t) => {
    // The hub is up once its first latency ping has gone out.
    const first = await waitFor('the first hub ping', () => pingsSince(0)[0], { timeoutMs: 45000 });
    assert.equal(hubSockets().length, 1, JSON.stringify(sockets.created));
    const hub = hubSockets()[0].requestId;

    await evaluate(`document.querySelector('.title-bar__controls .title-bar__control.is-close').click(), true`);
    await waitFor('the window to hide', async () => (await invoke('window.isVisible')) === false);
    const hiddenAt = now();
    assert.equal(await evaluate('document.visibilityState'), 'hidden', 'the engine sees the page as hidden');

    await delay(HIDDEN_MS);
    const shownAt = now();
    await tray.activate();
    await waitFor('the window to show again', () => invoke('window.isVisible'));

    // One hub socket the whole time: no drop, no reconnect.
    assert.deepEqual(sockets.closed.filter((entry) => entry.requestId === hub), [], 'the hub socket stayed open');
    assert.equal(hubSockets().length, 1, `no new hub socket: ${JSON.stringify(hubSockets())}`);

    // The latency ping every 20 s, each answered: from the last one before hiding to the end.
    const pings = pingsSince(first.at).filter((entry) => entry.requestId === hub && entry.at <= shownAt);
    const lastBefore = pings.filter((entry) => entry.at < hiddenAt).pop();
    const during = pings.filter((entry) => entry.at >= hiddenAt);
    const pingGaps = gaps([lastBefore, ...during].map((entry) => entry.ts));
    t.diagnostic(`ping gaps while hidden: ${JSON.stringify(pingGaps)} s`);
    assert.ok(during.length >= Math.floor(HIDDEN_MS / 1000 / PING_INTERVAL_S), `pings while hidden, gaps ${JSON.stringify(pingGaps)} s`);
    for (const gap of pingGaps) {
      assert.ok(Math.abs(gap - PING_INTERVAL_S) <= PING_SLACK_S, `ping gaps ${JSON.stringify(pingGaps)} s, expected ${PING_INTERVAL_S} s each`);
    }
    const answered = new Set(
      sockets.received.filter((entry) => entry.requestId === hub).flatMap((entry) => entry.records.filter((r) => r.type === 3).map((r) => r.invocationId)),
    );
    for (const ping of during) {
      const id = ping.records.find((r) => r.target === 'Ping').invocationId;
      assert.ok(answered.has(id), `ping ${id} was answered`);
    }

    // The keep-alive: the page never stays silent towards the hub longer than its keep-alive interval.
    const sent = [hiddenAt, ...sockets.sent.filter((entry) => entry.requestId === hub && entry.at >= hiddenAt && entry.at <= shownAt).map((entry) => entry.at), shownAt];
    const longest = Math.max(...gaps(sent));
    assert.ok(longest <= KEEP_ALIVE_S + KEEP_ALIVE_SLACK_S, `longest silence towards the hub while hidden: ${longest} s`);

    await waitFor('the page to show the hub connected', () =>
      evaluate(`(() => { const badge = document.querySelector('.user-panel .signal-badge'); return badge !== null && !badge.classList.contains('is-offline'); })()`),
    );
    assert.ok(host.running);
  });

  test('a mention in the channel left open while the window is hidden is listed and shown natively', async () => {
    const channelId = await waitFor('the open channel', () => evaluate(`document.querySelector('.channel-row.is-active')?.dataset.rowId ?? null`));
    await waitFor('the window to have the focus', () => invoke('window.isFocused'));
    const bell = `Number(document.querySelector('.notification-launcher__badge')?.textContent ?? 0)`;
    const bellBefore = await evaluate(bell);
    await evaluate(`document.querySelector('.title-bar__controls .title-bar__control.is-close').click(), true`);
    await waitFor('the window to hide', async () => (await invoke('window.isVisible')) === false);

    const before = daemon.notifications.length;
    await call(mert, 'POST', `/channels/${channelId}/messages`, { content: `While you were away <@${deniz.user.id}>` });
    const shown = await waitFor('a native notification', () => daemon.notifications.slice(before).find((n) => n.body.includes('While you were away')));
    assert.ok(shown.summary.startsWith(mert.user.displayName ?? mert.user.username), JSON.stringify(shown));
    await delay(1000);
    const answer = await call(deniz, 'GET', '/notifications');
    const items = Array.isArray(answer) ? answer : answer.notifications ?? [];
    assert.ok(items.some((n) => !n.isRead && String(n.body ?? '').includes('While you were away')), 'the service still holds the mention unread');
    assert.equal(await evaluate(bell), bellBefore + 1, 'the bell counts it');
  });
});
