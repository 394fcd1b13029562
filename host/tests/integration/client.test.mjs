// The real client bundle inside the real host, signed in against the local
// service on port 8787 (where the local build's client looks for it): the tray
// menu and the page agree on presence both ways and the tray signs out; a
// mention that arrives while the window is hidden becomes a native
// notification whose click shows the window at the message; start at login
// follows the switch in the user settings; an invite link handed to the running
// instance joins the server; the title bar's buttons drive the window; a link
// in a message opens in the browser only after it is confirmed.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { existsSync, realpathSync } from 'node:fs';
import path from 'node:path';
import { delay, hostBinary, launchHost, Desktop, FakeTrayWatcher, repoRoot, TRAY_LABELS, waitFor } from './harness.mjs';
import { FakeNotificationDaemon } from './platform_fakes.mjs';
import { call, handOffTo, signIn, startLocalService } from './service.mjs';

const PASSWORD = 'client-host-test-password';
const TRAY = TRAY_LABELS.en;

describe('the client bundle in the host, signed in', { timeout: 300000 }, () => {
  let desktop;
  let watcher;
  let daemon;
  let host;
  let page;
  let tray;
  let deniz;
  let mert;
  let recordFile;

  const evaluate = (expression) => page.evaluate(expression);
  const invoke = (name, args = {}) => evaluate(`window.corvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
  const exists = (selector) => evaluate(`document.querySelector(${JSON.stringify(selector)}) !== null`);
  /** Clicks the first element matching `selector` (whose text includes `text`, when given). */
  const click = (selector, text) =>
    evaluate(`(() => {
      const found = [...document.querySelectorAll(${JSON.stringify(selector)})]
        .find((el) => ${JSON.stringify(text ?? null)} === null || el.textContent.includes(${JSON.stringify(text ?? '')}));
      if (!found) throw new Error('nothing to click at ' + ${JSON.stringify(selector)});
      found.click();
      return true;
    })()`);
  const ownDotHas = (name) => evaluate(`document.querySelector('.user-panel .ui-avatar__status')?.classList.contains(${JSON.stringify(name)}) === true`);
  const trayChecked = async () => (await tray.entry(TRAY.submenu)).children.filter((c) => c.toggleState === 1).map((c) => c.label);
  const signedIn = () => exists('.user-panel .user-panel__action.is-danger');

  before(async () => {
    desktop = await Desktop.start();
    await startLocalService(desktop, PASSWORD);
    deniz = await signIn('deniz', PASSWORD);
    mert = await signIn('mert', PASSWORD);

    watcher = await FakeTrayWatcher.start(desktop);
    daemon = await FakeNotificationDaemon.start(desktop);
    // The browser stand-in records its arguments as one JSON line per call.
    const dir = path.join(desktop.dir, 'browser');
    await mkdir(dir, { recursive: true });
    const recorder = path.join(dir, 'browser-recorder.mjs');
    recordFile = path.join(dir, 'calls.jsonl');
    await writeFile(recorder, `#!${process.execPath}\nimport { appendFileSync } from 'node:fs';\nappendFileSync(process.env.RECORD_FILE, JSON.stringify(process.argv.slice(2)) + '\\n');\n`);
    await chmod(recorder, 0o755);
    Object.assign(desktop.env, { CORVANE_TEST_SEAMS: '1', CORVANE_TEST_BROWSER: recorder, RECORD_FILE: recordFile });

    ({ host, page, trayItem: tray } = await launchHost(desktop, { watcher }));
    // Signed in the way the desktop client is: a hand-off code from the web session, handed over as a deep link.
    await handOffTo(desktop, deniz);
    await waitFor('the hand-off to sign the client in', signedIn, { timeoutMs: 30000 });
    await waitFor('the own presence dot to show online', () => ownDotHas('is-online'), { timeoutMs: 30000 });
  });

  after(async () => {
    page?.close();
    await desktop?.close();
  });

  test('presence chosen in the page checks the tray entry; the tray\'s choice reaches the page and the service', async () => {
    await waitFor('the tray to check "online" and allow sign-out', async () =>
      JSON.stringify(await trayChecked()) === JSON.stringify([TRAY.online]) && (await tray.entry(TRAY.logout)).enabled,
    );

    // The menu closes when the window loses the focus: open it and choose in one go.
    await waitFor('"dnd" chosen in the presence menu', () =>
      evaluate(`(async () => {
        document.querySelector('.user-panel .presence-button').click();
        for (let i = 0; i < 40; i += 1) {
          const dot = document.querySelector('[role="menuitemradio"] .presence-dot.is-dnd');
          if (dot) {
            dot.closest('[role="menuitemradio"]').click();
            return true;
          }
          await new Promise((r) => setTimeout(r, 25));
        }
        return false;
      })()`),
    );
    await waitFor('the tray to check only "dnd"', async () => JSON.stringify(await trayChecked()) === JSON.stringify([TRAY.dnd]));
    await waitFor('the service to hold dnd', async () => (await call(deniz, 'GET', '/presence/me')).manualStatus === 'dnd');

    for (const [label, manualStatus, dot] of [
      [TRAY.idle, 'idle', 'is-idle'],
      [TRAY.offline, 'invisible', 'is-invisible'],
      [TRAY.online, 'online', 'is-online'],
    ]) {
      await tray.click(label);
      await waitFor(`the page's own dot to become ${dot}`, () => ownDotHas(dot));
      let held;
      await waitFor(`the service to hold ${manualStatus}`, async () => {
        held = (await call(deniz, 'GET', '/presence/me')).manualStatus;
        return held === manualStatus;
      }, { timeoutMs: 5000 }).catch((error) => {
        throw new Error(`${error.message}; it holds ${held}`);
      });
      assert.deepEqual(await trayChecked(), [label]);
    }
  });

  test('the title bar minimizes, maximizes and restores, and its close button hides the window', async () => {
    await waitFor('the title bar controls', () => exists('.title-bar.is-desktop .title-bar__control'));
    const controls = '.title-bar__controls .title-bar__control';
    await evaluate(`document.querySelectorAll(${JSON.stringify(controls)})[1].click(), true`);
    await waitFor('the window to be maximized', () => invoke('window.isMaximized'));
    await evaluate(`document.querySelectorAll(${JSON.stringify(controls)})[1].click(), true`);
    await waitFor('the window to be restored', async () => (await invoke('window.isMaximized')) === false);

    await evaluate(`document.querySelectorAll(${JSON.stringify(controls)})[0].click(), true`);
    await waitFor('the window to be minimized', () => invoke('window.isMinimized'));
    await tray.click(TRAY.show);
    await waitFor('the tray to bring the window back', async () => (await invoke('window.isMinimized')) === false && (await invoke('window.isVisible')));

    await click('.title-bar__controls .title-bar__control.is-close');
    await waitFor('the window to hide', async () => (await invoke('window.isVisible')) === false);
    assert.ok(host.running, 'closing the window does not end the program');
    await tray.activate();
    await waitFor('the window to show again', () => invoke('window.isVisible'));
  });

  test('a mention while the window is hidden shows a native notification; its click shows the window at the message', async () => {
    const servers = await call(deniz, 'GET', '/servers');
    const lounge = servers.find((s) => s.name === 'Corvane Lounge');
    const channels = await call(deniz, 'GET', `/servers/${lounge.id}/channels`);
    const random = channels.find((c) => c.name === 'random');

    await click('.title-bar__controls .title-bar__control.is-close');
    await waitFor('the window to hide', async () => (await invoke('window.isVisible')) === false);
    const before = daemon.notifications.length;
    const message = await call(mert, 'POST', `/channels/${random.id}/messages`, { content: `Hidden window check <@${deniz.user.id}>` });
    const shown = await waitFor('a native notification', () => daemon.notifications.slice(before).find((n) => n.body.includes('Hidden window check')));
    assert.equal(shown.summary, `${mert.user.displayName ?? mert.user.username} · Corvane Lounge`, JSON.stringify(shown));
    assert.ok(shown.body.startsWith('#random: '), JSON.stringify(shown));
    assert.ok(shown.actions.includes('default'), JSON.stringify(shown.actions));

    daemon.invokeAction(shown.id, 'default');
    await waitFor('the click to show the window', () => invoke('window.isVisible'));
    await waitFor('the message to be shown', () => exists(`.message-row[data-message-id="${message.id}"]`), { timeoutMs: 15000 });

    // With the window in front, a mention in another channel stays in the page (the bell counts it).
    await waitFor('the window to have the focus', () => invoke('window.isFocused'));
    const general = channels.find((c) => c.name === 'general');
    const count = daemon.notifications.length;
    await call(mert, 'POST', `/channels/${general.id}/messages`, { content: `Visible window check <@${deniz.user.id}>` });
    // The service holds it unread (the page reads the clicked one meanwhile, so totals would race).
    await waitFor('the mention to be held unread', async () => {
      const answer = await call(deniz, 'GET', '/notifications');
      const items = Array.isArray(answer) ? answer : answer.notifications ?? [];
      return items.some((n) => !n.isRead && String(n.body ?? '').includes('Visible window check'));
    });
    await delay(1000);
    assert.equal(daemon.notifications.length, count, JSON.stringify(daemon.notifications.slice(count)));

    // Minimized counts as not in front; the click restores the window.
    await click('.title-bar__controls .title-bar__control');
    await waitFor('the window to be minimized', () => invoke('window.isMinimized'));
    await call(mert, 'POST', `/channels/${general.id}/messages`, { content: `Minimized window check <@${deniz.user.id}>` });
    const minimizedShown = await waitFor('a native notification for the minimized window', () =>
      daemon.notifications.slice(count).find((n) => n.body.includes('Minimized window check')),
    );
    daemon.invokeAction(minimizedShown.id, 'default');
    await waitFor('the click to restore the window', async () => (await invoke('window.isMinimized')) === false && (await invoke('window.isVisible')));
  });

  test('the start-at-login switch in the user settings writes and removes the autostart entry', async () => {
    const entry = path.join(desktop.env.XDG_CONFIG_HOME, 'autostart', 'corvane.desktop');
    await click('.user-panel .user-panel__action');
    await waitFor('the user settings', () => exists('.user-settings [data-tab="app"]'));
    await click('.user-settings [data-tab="app"]');
    const toggle = `(() => {
      const row = [...document.querySelectorAll('.settings-switch-row')]
        .find((r) => /Launch on system startup|Sistem açılışında başlat/.test(r.textContent));
      const control = row?.querySelector('[role="switch"], input[type="checkbox"], button');
      return control ? { checked: control.getAttribute('aria-checked') ?? String(control.checked), disabled: control.disabled === true } : null;
    })()`;
    const flip = `(() => {
      const row = [...document.querySelectorAll('.settings-switch-row')]
        .find((r) => /Launch on system startup|Sistem açılışında başlat/.test(r.textContent));
      row.querySelector('[role="switch"], input[type="checkbox"], button').click();
      return true;
    })()`;
    await waitFor('the switch to be ready and off', async () => {
      const state = await evaluate(toggle);
      return state && !state.disabled && state.checked === 'false';
    });
    await evaluate(flip);
    await waitFor('the autostart entry', () => existsSync(entry));
    const lines = (await readFile(entry, 'utf8')).split('\n');
    assert.ok(lines.includes(`Exec=${realpathSync(hostBinary)} --hidden`), lines.join('\n'));
    await waitFor('the switch to show on', async () => (await evaluate(toggle))?.checked === 'true');

    await evaluate(flip);
    await waitFor('the autostart entry to be removed', () => !existsSync(entry));
    await waitFor('the switch to show off', async () => (await evaluate(toggle))?.checked === 'false');
    await evaluate(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })), true`);
    await waitFor('the user settings to close', async () => !(await exists('.user-settings')));
  });

  /** An invite from outside shows its preview first; the server is joined once the user accepts it. */
  const acceptInvitePrompt = async (isMember) => {
    const join = '.invite-prompt [data-action="join-invite"]:not([disabled])';
    await waitFor('the invite preview', () => exists(join), { timeoutMs: 20000 });
    assert.equal(await isMember(), false, 'nothing is joined before the user accepts');
    await click(join);
  };

  test('an invite link handed to the running instance shows the invite and joins the server once accepted', async () => {
    const server = await call(mert, 'POST', '/servers', { name: `Invite check ${Date.now()}` });
    const invite = await call(mert, 'POST', `/servers/${server.id}/invites`, {});
    const isMember = async () => (await call(deniz, 'GET', '/servers')).some((s) => s.id === server.id);
    assert.equal(await isMember(), false);

    const second = desktop.spawn('corvane-invite', hostBinary, [`corvane://invite/${encodeURIComponent(invite.code)}`]);
    assert.deepEqual(await second.waitExit(30000), { code: 0, signal: null }, second.output);
    await acceptInvitePrompt(isMember);
    await waitFor('deniz to be a member', isMember, { timeoutMs: 20000 });
    await waitFor('the server to show in the rail', () => exists(`[data-server-id="${server.id}"]`), { timeoutMs: 15000 });
    // Joining opens the server; the next test's navigation must not race that opening.
    await waitFor('the joined server to open', () => exists(`.server-rail__server.is-active[data-server-id="${server.id}"]`), { timeoutMs: 15000 });
  });

  test('a link in a message opens in the browser only after it is confirmed', async () => {
    const servers = await call(deniz, 'GET', '/servers');
    const lounge = servers.find((s) => s.name === 'Corvane Lounge');
    const channels = await call(deniz, 'GET', `/servers/${lounge.id}/channels`);
    const random = channels.find((c) => c.name === 'random');
    await click(`[data-server-id="${lounge.id}"]`).catch(() => {});
    await waitFor('the lounge to open', () => exists(`.server-rail__server.is-active[data-server-id="${lounge.id}"]`));
    await waitFor('the random channel row', () => exists('.channel-sidebar [data-channel-name="random"]'));
    await click('.channel-sidebar [data-channel-name="random"]');
    await call(mert, 'POST', `/channels/${random.id}/messages`, { content: 'Read https://example.com/a b' });
    const link = '.message-row__content a[href^="https://example.com/a"]';
    await waitFor('the link in the message', () => exists(link));
    await rm(recordFile, { force: true });

    await click(link);
    await waitFor('the confirmation', () => exists('.external-link-dialog'));
    await delay(300);
    assert.equal(existsSync(recordFile), false, 'nothing opens before the confirmation');
    await evaluate(`(() => { const b = [...document.querySelectorAll('.external-link-dialog button')]; b[b.length - 1].click(); return true; })()`);
    const calls = await waitFor('the browser to be called', async () =>
      existsSync(recordFile) ? (await readFile(recordFile, 'utf8')).trim().split('\n').map((l) => JSON.parse(l)) : null,
    );
    assert.deepEqual(calls, [['https://example.com/a']]);
    await waitFor('the confirmation to close', async () => !(await exists('.external-link-dialog')));
  });

  test('the tray\'s sign-out signs the page out and disables itself', async () => {
    await tray.click(TRAY.logout);
    await waitFor('the sign-in form', async () => (await exists('form')) && !(await signedIn()), { timeoutMs: 30000 });
    await waitFor('the tray to disable sign-out and presence', async () =>
      !(await tray.entry(TRAY.logout)).enabled && !(await tray.entry(TRAY.submenu)).enabled,
    );
  });

  test('an invite link that arrives signed out is kept and shown after the next sign-in', async () => {
    const server = await call(mert, 'POST', '/servers', { name: `Pending invite ${Date.now()}` });
    const invite = await call(mert, 'POST', `/servers/${server.id}/invites`, {});
    const isMember = async () => (await call(deniz, 'GET', '/servers')).some((s) => s.id === server.id);
    const link = desktop.spawn('corvane-pending-invite', hostBinary, [`corvane://INVITE/${encodeURIComponent(invite.code)}`]);
    assert.deepEqual(await link.waitExit(30000), { code: 0, signal: null }, link.output);
    await delay(1000);
    assert.equal(await isMember(), false, 'nothing is joined while signed out');

    await handOffTo(desktop, deniz, 'corvane-handoff-again');
    await waitFor('the hand-off to sign the client in again', signedIn, { timeoutMs: 30000 });
    await acceptInvitePrompt(isMember);
    await waitFor('the kept invite to be joined', isMember, { timeoutMs: 20000 });
    await waitFor('the joined server to be open', () => exists(`.server-rail__server.is-active[data-server-id="${server.id}"]`), { timeoutMs: 15000 });
  });
});
