// The page side of the host: its content security policy, the bridge's
// rejection of calls outside the closed set, and the tray menu state that the
// client syncs and the tray actions it receives.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startHost, waitFor } from './harness.mjs';

const PRESENCE_LABELS = { online: 'Çevrim içi', idle: 'Dışarıda', dnd: 'Meşgul', offline: 'Çevrim dışı' };
const SUBMENU = 'Durum değiştir';
const LOGOUT = 'Çıkış yap';

/** The parts of the menu the client's sync controls. */
async function menuState(trayItem) {
  const submenu = await trayItem.entry(SUBMENU);
  const logout = await trayItem.entry(LOGOUT);
  const checked = submenu.children.filter((c) => c.toggleState === 1).map((c) => c.label);
  for (const child of submenu.children) assert.equal(child.toggleType, 'checkmark', `${child.label} is a check item`);
  return { submenuEnabled: submenu.enabled, logoutEnabled: logout.enabled, checked };
}

describe('page, bridge and tray menu', { timeout: 120000 }, () => {
  let session;
  const evaluate = (expression) => session.page.evaluate(expression);

  before(async () => {
    session = await startHost();
  });

  after(async () => {
    await session?.close();
  });

  test('the page comes from the asset table and its policy blocks eval and new Function', async () => {
    assert.equal(await evaluate("document.querySelector('#root') !== null"), true);
    assert.match(
      await evaluate("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]')?.content ?? ''"),
      /script-src 'self' 'wasm-unsafe-eval'/,
    );
    // DevTools evaluation itself is exempt from the policy, so the attempts run
    // later from a timer, as page script.
    const outcome = await evaluate(`new Promise((resolve) => {
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      setTimeout(() => {
        const attempt = (f) => { try { return 'ran: ' + f(); } catch (e) { return e.name; } };
        const evalResult = attempt(() => eval('1'));
        const functionResult = attempt(() => new Function('return 2')());
        setTimeout(() => resolve({ evalResult, functionResult, violations }), 50);
      }, 0);
    })`);
    assert.equal(outcome.evalResult, 'EvalError');
    assert.equal(outcome.functionResult, 'EvalError');
    assert.ok(
      outcome.violations.length >= 1 && outcome.violations.every((d) => d.startsWith('script-src')),
      `script-src violations expected, got ${JSON.stringify(outcome.violations)}`,
    );
  });

  test('calls outside the closed set are rejected with a message string', async (t) => {
    const cases = [
      { name: 'an unknown command', call: 'no_such_command', args: {} },
      { name: 'a known operation outside the permission set', call: 'window.setFullscreen', args: { fullscreen: true } },
      { name: 'a name that only looks like a window operation', call: 'window.__proto__', args: {} },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const outcome = await evaluate(`window.corvane.invoke(${JSON.stringify(c.call)}, ${JSON.stringify(c.args)}).then(
          (value) => ({ settled: 'resolved', value }),
          (reason) => ({ settled: 'rejected', type: typeof reason, reason: String(reason) }),
        )`);
        assert.equal(outcome.settled, 'rejected', `${c.call} must be rejected, got ${JSON.stringify(outcome)}`);
        assert.equal(outcome.type, 'string');
        assert.ok(outcome.reason.length > 0);
      });
    }
    // The disallowed operation had no effect.
    assert.equal(await evaluate("window.corvane.invoke('window.isFullscreen', {})"), false);
  });

  test('sync_tray_menu_state is reflected in the tray menu', async (t) => {
    // Before the client has signed in the menu offers no presence and no logout.
    const initial = await menuState(session.trayItem);
    assert.equal(initial.submenuEnabled, false);
    assert.equal(initial.logoutEnabled, false);

    const cases = [
      { args: { isAuthenticated: true, presencePreference: 'dnd' }, want: { enabled: true, checked: 'dnd' } },
      { args: { isAuthenticated: true, presencePreference: 'idle' }, want: { enabled: true, checked: 'idle' } },
      { args: { isAuthenticated: true, presencePreference: 'away' }, want: { enabled: true, checked: 'online' } },
      { args: { isAuthenticated: true, presencePreference: 'offline' }, want: { enabled: true, checked: 'offline' } },
      // Signing out disables the entries; the check mark follows the preference passed.
      { args: { isAuthenticated: false, presencePreference: 'offline' }, want: { enabled: false, checked: 'offline' } },
      { args: { isAuthenticated: false, presencePreference: 'online' }, want: { enabled: false, checked: 'online' } },
    ];
    for (const c of cases) {
      await t.test(JSON.stringify(c.args), async () => {
        const result = await evaluate(`window.corvane.invoke('sync_tray_menu_state', ${JSON.stringify(c.args)})`);
        assert.equal(result, null);
        assert.deepEqual(await menuState(session.trayItem), {
          submenuEnabled: c.want.enabled,
          logoutEnabled: c.want.enabled,
          checked: [PRESENCE_LABELS[c.want.checked]],
        });
      });
    }
  });

  test('choosing tray entries emits corvane://tray-action to listeners in the page', async () => {
    await evaluate(`(async () => {
      window.__trayActions = [];
      window.__unlistenTray = await window.corvane.listen('corvane://tray-action', (event) => window.__trayActions.push(event));
    })()`);
    await evaluate("window.corvane.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' })");

    await session.trayItem.click('Meşgul');
    const [dnd] = await waitFor('the setPresence action', () => evaluate('window.__trayActions.length === 1 && window.__trayActions'));
    assert.deepEqual(dnd, { event: 'corvane://tray-action', payload: { kind: 'setPresence', presence: 'dnd' } });
    // The menu shows the choice at once, before the client has acted.
    assert.deepEqual((await menuState(session.trayItem)).checked, [PRESENCE_LABELS.dnd]);

    await evaluate("window.corvane.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'dnd' })");
    await session.trayItem.click(LOGOUT);
    const actions = await waitFor('the logout action', () => evaluate('window.__trayActions.length === 2 && window.__trayActions'));
    assert.deepEqual(actions[1], { event: 'corvane://tray-action', payload: { kind: 'logout', presence: null } });

    // After unlistening nothing more arrives.
    await evaluate('window.__unlistenTray()');
    await session.trayItem.click('Dışarıda');
    await waitFor('the menu to check the new choice', async () => (await menuState(session.trayItem)).checked[0] === PRESENCE_LABELS.idle);
    assert.equal(await evaluate('new Promise((r) => setTimeout(() => r(window.__trayActions.length), 200))'), 2);
  });
});

describe('quitting from the tray', { timeout: 120000 }, () => {
  for (const c of [
    { name: 'ends the process with status 0', args: [] },
    { name: 'ends the process with status 0 while the window is hidden', args: ['--hidden'] },
  ]) {
    test(c.name, async () => {
      const session = await startHost({ args: c.args });
      try {
        assert.equal(await session.page.evaluate("window.corvane.invoke('window.isVisible', {})"), c.args.length === 0);
        await session.trayItem.click('Uygulamayı kapat');
        const exit = await session.host.waitExit(15000);
        assert.deepEqual(exit, { code: 0, signal: null });
      } finally {
        await session.close();
      }
    });
  }
});
