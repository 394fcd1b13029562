// Hiding and showing the main window: close requests hide it, the tray brings
// it back, and the page inside keeps running (nothing is reloaded).

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, TRAY_LABELS, waitFor } from './harness.mjs';

const TITLE = 'Corvane';

describe('main window visibility', { timeout: 120000 }, () => {
  let session;
  let windowId;

  const visible = async () => (await session.desktop.visibleWindows(TITLE)).length === 1;
  const waitShown = () => waitFor('the main window to be shown', visible);
  const waitHidden = () => waitFor('the main window to be hidden', async () => !(await visible()));
  const bridge = (name) => session.page.evaluate(`window.corvane.invoke(${JSON.stringify(name)}, {})`);
  // A person minimizes a window they are looking at: wait until the shown window
  // has the focus (the host's activation after a show has finished) first.
  const minimize = async () => {
    await waitFor('the window to have the focus before minimizing', async () => (await bridge('window.isFocused')) === true);
    await bridge('window.minimize');
  };

  before(async () => {
    session = await startHost();
    [windowId] = await waitFor('the main window to be mapped', async () => {
      const ids = await session.desktop.visibleWindows(TITLE);
      return ids.length === 1 ? ids : null;
    });
    // A marker in the page's script state, and a count of document loads kept
    // in session storage: both show whether the page was reloaded.
    await session.page.evaluate(`(() => {
      window.__probe = 42;
      sessionStorage.setItem('probeLoads', String(Number(sessionStorage.getItem('probeLoads') ?? 0) + 1));
    })()`);
  });

  after(async () => {
    await session?.close();
  });

  const assertPageUnchanged = async () => {
    assert.equal(await session.page.evaluate('window.__probe'), 42, 'the page state survives');
    assert.equal(await session.page.evaluate("sessionStorage.getItem('probeLoads')"), '1');
    assert.equal(await session.page.evaluate("performance.getEntriesByType('navigation')[0].type"), 'navigate');
  };

  test('window.close over the bridge hides the window; the tray\'s show item brings it back with its state', async () => {
    await bridge('window.close');
    await waitHidden();
    assert.ok(session.host.running, 'closing does not end the host');
    assert.equal(await bridge('window.isVisible'), false);
    // The page keeps running while hidden.
    assert.equal(await session.page.evaluate('new Promise((r) => setTimeout(() => r(window.__probe + 1), 10))'), 43);

    await session.trayItem.click(TRAY_LABELS.en.show);
    await waitShown();
    assert.equal(await bridge('window.isVisible'), true);
    assert.equal(await bridge('window.isMinimized'), false);
    await waitFor('the shown window to have the focus', async () => (await bridge('window.isFocused')) === true);
    assert.equal(await session.desktop.activeWindow(), windowId);
    await assertPageUnchanged();
  });

  test('a close request from the window manager (WM_DELETE_WINDOW) hides the window too', async () => {
    await session.desktop.requestClose(windowId);
    await waitHidden();
    assert.ok(session.host.running, 'closing does not end the host');
    await session.trayItem.click(TRAY_LABELS.en.show);
    await waitShown();
    await assertPageUnchanged();
  });

  const minimizeThenShow = async () => {
    await minimize();
    await waitFor('the window to be minimized', async () => (await bridge('window.isMinimized')) === true);
    // Minimizing is a request to the window manager: wait until it has iconified the window.
    await waitHidden();
    await session.trayItem.click(TRAY_LABELS.en.show);
    await waitFor('the window to be restored', async () => (await bridge('window.isMinimized')) === false);
    await waitShown();
  };

  test('"show" restores a minimized window', async () => {
    await minimizeThenShow();
    assert.equal(await bridge('window.isVisible'), true);
    await assertPageUnchanged();
  });

  test('"show" gives a window restored from minimized the focus, right after it was iconified', async () => {
    await minimizeThenShow();
    await waitFor('the restored window to have the focus', async () => (await bridge('window.isFocused')) === true, {
      timeoutMs: 5000,
    });
    assert.equal(await session.desktop.activeWindow(), windowId);
    // The page learns of the focus from the engine a moment after the window has it.
    await waitFor('the page to have the focus', async () => (await session.page.evaluate('document.hasFocus()')) === true, {
      timeoutMs: 5000,
    });
  });

  test('a left click on the tray icon hides a shown window and shows a hidden or minimized one', async () => {
    await waitShown();
    await session.trayItem.activate();
    await waitHidden();
    assert.equal(await bridge('window.isVisible'), false);
    await session.trayItem.activate();
    await waitShown();
    assert.equal(await bridge('window.isVisible'), true);

    // A minimized window counts as not shown: the click restores it.
    await minimize();
    await waitHidden();
    await session.trayItem.activate();
    await waitFor('the window to be restored', async () => (await bridge('window.isMinimized')) === false);
    await waitShown();
    await assertPageUnchanged();
  });
});
