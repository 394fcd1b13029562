// Start-up of the real host: hidden and normal starts, the main window's
// title, size limits and decorations, and a start without any tray host.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { delay, run, startHost, waitFor } from './harness.mjs';

const TITLE = 'Corvane';

test('start modes: which starts map the main window', { timeout: 240000 }, async (t) => {
  const cases = [
    { name: '--hidden with a tray host starts with only the tray', tray: true, args: ['--hidden'], visible: false },
    { name: '--hidden among other arguments still hides', tray: true, args: ['--no-such-flag', '--hidden'], visible: false },
    { name: 'an argument that merely begins with --hidden does not hide', tray: true, args: ['--hidden=1'], visible: true },
    { name: 'without any tray host a hidden start shows the window', tray: false, args: ['--hidden'], visible: true },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const session = await startHost({ tray: c.tray, args: c.args });
      try {
        const { desktop, page, host } = session;
        if (c.visible) {
          await waitFor('the main window to be mapped', async () => (await desktop.visibleWindows(TITLE)).length === 1);
        }
        // The page has loaded and (with a tray host) the tray item is registered:
        // start-up is over, so the window's state now is the state it starts in.
        assert.equal(await page.evaluate("window.corvane.invoke('window.isVisible', {})"), c.visible);
        assert.equal((await desktop.visibleWindows(TITLE)).length, c.visible ? 1 : 0);
        assert.ok(host.running, `the host must keep running; it exited ${JSON.stringify(host.exit)}`);
        if (c.tray) {
          assert.equal(session.watcher.items.length, 1, 'exactly one tray item registers');
        } else {
          const trayLines = host.output.split('\n').filter((line) => /tray/i.test(line));
          assert.equal(trayLines.length, 1, `the missing tray is logged once:\n${host.output}`);
        }
      } finally {
        await session.close();
      }
    });
  }
});

test('a normal start maps one undecorated "Corvane" window that cannot shrink below 900x600 and can be maximized', { timeout: 60000 }, async () => {
  const session = await startHost();
  try {
    const { desktop, page } = session;
    const [id] = await waitFor('the main window to be mapped', async () => {
      const ids = await desktop.visibleWindows(TITLE);
      return ids.length === 1 ? ids : null;
    });
    const initial = await desktop.windowInfo(id);
    assert.deepEqual({ width: initial.width, height: initial.height }, { width: 1280, height: 800 });

    // Undecorated: the Motif hints ask the window manager for no decorations
    // (flags bit 1 = decorations field set, decorations = 0).
    const hints = await run('xprop', ['-id', id, '_MOTIF_WM_HINTS'], desktop.env);
    const fields = hints.stdout.split('=')[1]?.split(',').map((v) => Number(v.trim()));
    assert.ok(fields && (fields[0] & 2) === 2 && fields[2] === 0, `no decorations expected, got: ${hints.stdout}`);
    assert.equal(await page.evaluate("window.corvane.invoke('window.isDecorated', {})"), false);
    assert.equal(await page.evaluate("window.corvane.invoke('window.title', {})"), TITLE);

    await page.evaluate(`(async () => {
      window.__resizes = [];
      await window.corvane.listen('window://resized', (event) => window.__resizes.push(event.payload));
    })()`);
    const lastResize = () => page.evaluate('window.__resizes[window.__resizes.length - 1] ?? null');

    await desktop.xdotool('windowsize', id, '400', '300');
    const shrunk = await waitFor('the window manager to answer the resize', async () => {
      const info = await desktop.windowInfo(id);
      return info.width !== 1280 || info.height !== 800 ? info : null;
    });
    assert.deepEqual({ width: shrunk.width, height: shrunk.height }, { width: 900, height: 600 });

    // Growing again is allowed (no maximum).
    await desktop.xdotool('windowsize', id, '1500', '950');
    const grown = await waitFor('the window to grow', async () => {
      const info = await desktop.windowInfo(id);
      return info.width === 1500 && info.height === 950 ? info : null;
    });
    assert.equal(grown.mapState, 'IsViewable');
    // The client's title bar follows the size through the resize event (physical pixels, scale 1 here).
    assert.equal(await page.evaluate("window.corvane.invoke('window.scaleFactor', {})"), 1);
    await waitFor('the resize event for 1500x950', async () => {
      const last = await lastResize();
      return last?.width === 1500 && last?.height === 950 && last?.maximized === false;
    });

    // The title bar's maximize control: toggle maximize fills the screen and back.
    await page.evaluate("window.corvane.invoke('window.toggleMaximize', {})");
    await waitFor('the window to be maximized', async () => {
      const info = await desktop.windowInfo(id);
      return info.width === 1920 && info.height === 1080 && (await page.evaluate("window.corvane.invoke('window.isMaximized', {})"));
    });
    await waitFor('the resize event of the maximized window', async () => (await lastResize())?.maximized === true);
    await page.evaluate("window.corvane.invoke('window.toggleMaximize', {})");
    await waitFor('the window to be restored to 1500x950', async () => {
      const info = await desktop.windowInfo(id);
      return info.width === 1500 && info.height === 950 && !(await page.evaluate("window.corvane.invoke('window.isMaximized', {})"));
    });
    assert.deepEqual(await lastResize(), { width: 1500, height: 950, maximized: false });
  } finally {
    await session.close();
  }
});

test('the undecorated window resizes by dragging its edge, down to its minimum width', { timeout: 60000 }, async () => {
  const session = await startHost();
  try {
    const { desktop } = session;
    const [id] = await waitFor('the main window to be mapped', async () => {
      const ids = await desktop.visibleWindows(TITLE);
      return ids.length === 1 ? ids : null;
    });
    const geometry = Object.fromEntries(
      (await desktop.xdotool('getwindowgeometry', '--shell', id))
        .trim()
        .split('\n')
        .map((line) => line.split('=')),
    );
    const right = Number(geometry.X) + Number(geometry.WIDTH) - 2;
    const y = Number(geometry.Y) + Math.floor(Number(geometry.HEIGHT) / 2);

    // A person's drag: press on the right edge, move left in steps, release.
    // The steps are input events, paced like a hand; the result is polled.
    await desktop.xdotool('mousemove', String(right), String(y));
    await delay(100);
    await desktop.xdotool('mousedown', '1');
    await delay(100);
    for (let step = 1; step <= 10; step++) {
      await desktop.xdotool('mousemove', String(right - step * 20), String(y));
      await delay(30);
    }
    await desktop.xdotool('mouseup', '1');
    const dragged = await waitFor('the window to narrow by about 200 px', async () => {
      const info = await desktop.windowInfo(id);
      return Math.abs(info.width - 1080) <= 10 ? info : null;
    });
    assert.equal(dragged.height, 800);

    // Dragging far past the minimum stops at 900 px.
    const edge = Number(geometry.X) + dragged.width - 2;
    await desktop.xdotool('mousemove', String(edge), String(y));
    await delay(100);
    await desktop.xdotool('mousedown', '1');
    await delay(100);
    for (let step = 1; step <= 10; step++) {
      await desktop.xdotool('mousemove', String(edge - step * 60), String(y));
      await delay(30);
    }
    await desktop.xdotool('mouseup', '1');
    const clamped = await waitFor('the window to stop at its minimum width of 900 px', async () => {
      const info = await desktop.windowInfo(id);
      return info.width === 900 ? info : null;
    });
    assert.equal(clamped.height, 800);
  } finally {
    await session.close();
  }
});
