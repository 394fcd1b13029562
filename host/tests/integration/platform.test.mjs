// The host's platform services in a private desktop: native notifications
// through a fake notification server (shown, escaped, cut, clicked), deep links
// and the single instance, start at login, global shortcuts driven with
// xdotool, the desktop entry installer, and the session's tokens in a keyring
// instead of the page's storage (also after a real hand-off sign-in through the
// local service on port 8787, where the local build's client looks for it).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, realpathSync } from 'node:fs';
import { chmod, copyFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { delay, hostBinary, launchHost, Desktop, FakeTrayWatcher, repoRoot, run, waitFor } from './harness.mjs';
import { FakeNotificationDaemon, lookupSecret, startKeyGrabber, startKeyring } from './platform_fakes.mjs';
import { SERVICE_PORT, startLocalService } from './service.mjs';

const IDENTIFIER = 'com.vemo.corvane.beta';

async function startDesktop(t) {
  const desktop = await Desktop.start();
  t.after(() => desktop.close());
  const watcher = await FakeTrayWatcher.start(desktop);
  return { desktop, watcher };
}

async function start(t, options = {}) {
  const { desktop, watcher } = await startDesktop(t);
  const extras = options.before ? await options.before(desktop) : {};
  const launched = await launchHost(desktop, { watcher, args: options.args ?? [] });
  t.after(() => launched.page.close());
  return { desktop, watcher, ...launched, ...extras };
}

/** Collects the payloads of a host event in the page under window.__events[name]. */
async function collect(page, event) {
  await page.evaluate(`(async () => {
    window.__events ??= {};
    window.__events[${JSON.stringify(event)}] = [];
    await window.corvane.listen(${JSON.stringify(event)}, (e) => window.__events[${JSON.stringify(event)}].push(e.payload));
    return true;
  })()`);
  return () => page.evaluate(`window.__events[${JSON.stringify(event)}]`);
}

const invoke = (page, name, args = {}) =>
  page.evaluate(`window.corvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
const invokeError = (page, name, args = {}) =>
  page.evaluate(`window.corvane.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(() => null, (e) => e)`);

test('notifications: shown through the server, escaped and cut, and a click reaches the page', { timeout: 120000 }, async (t) => {
  const { desktop, page } = await start(t);
  // No notification server yet: no permission, and no action types.
  assert.equal(await invoke(page, 'notification.isPermissionGranted'), false);
  assert.equal(await invoke(page, 'notification.requestPermission'), 'denied');

  const daemon = await FakeNotificationDaemon.start(desktop);
  assert.equal(await invoke(page, 'notification.isPermissionGranted'), true);
  assert.equal(await invoke(page, 'notification.requestPermission'), 'granted');
  await invoke(page, 'notification.registerActionTypes', {
    types: [{ id: 'corvane-notification-actions', actions: [{ id: 'open-notification', title: 'Aç' }] }],
  });
  const actions = await collect(page, 'notification://action');

  const face = '\u{1F600}';
  const body = '<b>Tom & Jerry</b> ' + face.repeat(300);
  const extra = { kind: 'notification', notificationId: 'n-1', channelId: 'c-1' };
  const id = await invoke(page, 'notification.notify', {
    title: 'Ada · Crew',
    body,
    autoCancel: true,
    extra,
    actionTypeId: 'corvane-notification-actions',
  });
  await waitFor('the notification to reach the server', () => daemon.notifications.length === 1);
  const shown = daemon.notifications[0];
  assert.equal(shown.appName, 'Corvane');
  assert.equal(shown.summary, 'Ada · Crew');
  // Cut to 180 characters on whole emoji, then escaped for a markup server.
  const cut = '<b>Tom & Jerry</b> ' + face.repeat(180 - 1 - 19) + '…';
  assert.equal(shown.body, cut.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;'));
  assert.doesNotMatch(shown.body, /\uFFFD/);
  assert.deepEqual(shown.actions, ['default', '', 'open-notification', 'Aç']);
  assert.equal((await invoke(page, 'notification.getActive')).length, 1);

  // Hidden in the tray, then the "Aç" button: the window comes back and the page gets the data.
  await invoke(page, 'window.close');
  await waitFor('the window to hide', async () => (await invoke(page, 'window.isVisible')) === false);
  daemon.invokeAction(shown.id, 'open-notification');
  await waitFor('the action to reach the page', async () => (await actions()).length === 1);
  const [event] = await actions();
  assert.equal(event.actionId, 'open-notification');
  assert.equal(event.notification.id, id);
  assert.deepEqual(event.notification.extra, extra);
  await waitFor('the window to show', async () => (await invoke(page, 'window.isVisible')) === true);
  // Removed when activated.
  await waitFor('the notification to be closed', () => daemon.closed.includes(shown.id));
  assert.deepEqual(await invoke(page, 'notification.getActive'), []);

  // Another program's notification clicked: nothing reaches the page.
  daemon.invokeAction(9999, 'default');
  // A second notification, cancelled by the page.
  const second = await invoke(page, 'notification.notify', { title: 'Second', body: 'plain' });
  await waitFor('the second notification', () => daemon.notifications.length === 2);
  await invoke(page, 'notification.cancel', { notifications: [second] });
  await waitFor('the cancel to reach the server', () => daemon.closed.includes(daemon.notifications[1].id));
  assert.equal((await actions()).length, 1);

  // Bad input is refused with a message.
  assert.match(await invokeError(page, 'notification.notify', { body: 'no title' }), /title/);
});

test('notifications: a server without actions or markup gets plain text and refuses action types', { timeout: 120000 }, async (t) => {
  const { page, daemon } = await start(t, {
    before: async (desktop) => ({ daemon: await FakeNotificationDaemon.start(desktop, { capabilities: ['body'] }) }),
  });
  const error = await invokeError(page, 'notification.registerActionTypes', {
    types: [{ id: 'corvane-notification-actions', actions: [{ id: 'open-notification', title: 'Aç' }] }],
  });
  assert.match(String(error), /action/);
  await invoke(page, 'notification.notify', { title: 'T', body: 'a <i>b</i> & c', actionTypeId: 'corvane-notification-actions' });
  await waitFor('the notification to reach the server', () => daemon.notifications.length === 1);
  assert.equal(daemon.notifications[0].body, 'a <i>b</i> & c');
  assert.deepEqual(daemon.notifications[0].actions, []);

  // A server that does not answer holds up nothing else: the page's other calls are answered
  // while the notification waits, and it then fails with a message.
  daemon.hang = true;
  await page.evaluate(`window.__pending = window.corvane.invoke('notification.notify', { title: 'Stuck' })
    .then(() => 'shown', (e) => 'failed: ' + e); window.__settled = null; window.__pending.then((r) => (window.__settled = r)); true`);
  assert.equal(await invoke(page, 'window.isVisible'), true);
  assert.equal(await page.evaluate('window.__settled'), null, 'the other call came back first');
  assert.match(await page.evaluate('window.__pending'), /^failed: the notification server refused/);
});

test('deep links: launch URLs are readable, a second launch hands its URL over and exits 0', { timeout: 180000 }, async (t) => {
  const { desktop, page, host } = await start(t, { args: ['corvane://invite/first', '--no-such-flag'] });
  const urls = await collect(page, 'deep-link://new-url');
  assert.deepEqual(await invoke(page, 'deepLink.getCurrent'), ['corvane://invite/first']);
  // The client follows the links: a hand-off code is exchanged with the service at once.
  const requests = [];
  page.socket.on('message', (data) => {
    const message = JSON.parse(data.toString());
    if (message.method === 'Network.requestWillBeSent') requests.push(message.params.request);
  });
  await page.send('Network.enable');

  await invoke(page, 'window.close');
  await waitFor('the window to hide', async () => (await invoke(page, 'window.isVisible')) === false);

  const cases = [
    { args: ['--hidden', 'corvane://invite/quiet'], url: 'corvane://invite/quiet', visible: false },
    { args: ['CORVANE://auth?code=abc&invite=xyz'], url: 'CORVANE://auth?code=abc&invite=xyz', visible: true },
  ];
  for (const [index, c] of cases.entries()) {
    const second = desktop.spawn(`corvane-second-${index}`, hostBinary, c.args);
    const exit = await second.waitExit(30000);
    assert.deepEqual(exit, { code: 0, signal: null }, second.output);
    await waitFor(`the URL of launch ${index} to reach the page`, async () => (await urls()).length === index + 1);
    assert.deepEqual((await urls())[index], [c.url]);
    if (c.visible) await waitFor('the window to show', async () => (await invoke(page, 'window.isVisible')) === true);
    else {
      await delay(500);
      assert.equal(await invoke(page, 'window.isVisible'), false, 'a hidden second launch changes nothing visible');
    }
  }
  await waitFor('the hand-off code to be exchanged', () =>
    requests.some((r) => r.method === 'POST' && r.url.endsWith('/api/auth/handoff/exchange') && JSON.parse(r.postData ?? '{}').code === 'abc'),
  );
  // Only one host runs, and the launch URLs are unchanged.
  assert.ok(host.running);
  assert.deepEqual(await invoke(page, 'deepLink.getCurrent'), ['corvane://invite/first']);
  const owner = await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', `string:${IDENTIFIER}`], desktop.env);
  assert.match(owner.stdout, /boolean true/);
});

test('start at login: the autostart entry appears and disappears', { timeout: 120000 }, async (t) => {
  const { desktop, page } = await start(t);
  const entry = path.join(desktop.env.XDG_CONFIG_HOME, 'autostart', 'corvane.desktop');
  assert.equal(await invoke(page, 'autostart.isEnabled'), false);
  await invoke(page, 'autostart.enable');
  assert.equal(await invoke(page, 'autostart.isEnabled'), true);
  const text = readFileSync(entry, 'utf8');
  assert.match(text, /^\[Desktop Entry\]\n/);
  assert.ok(text.split('\n').includes(`Exec=${realpathSync(hostBinary)} --hidden`), text);
  assert.ok(text.split('\n').includes('Type=Application'));
  await invoke(page, 'autostart.enable');  // again: still one entry, same content
  assert.equal(readFileSync(entry, 'utf8'), text);
  await invoke(page, 'autostart.disable');
  assert.equal(existsSync(entry), false);
  assert.equal(await invoke(page, 'autostart.isEnabled'), false);
  await invoke(page, 'autostart.disable');  // nothing to remove is fine
});

test('global shortcuts: one Pressed and one Released per press, also when the key repeats', { timeout: 120000 }, async (t) => {
  const { desktop, page } = await start(t);
  const events = await collect(page, 'global-shortcut://event');
  const shortcut = 'CommandOrControl+Alt+Shift+F12';
  await invoke(page, 'globalShortcut.register', { shortcuts: [shortcut] });
  assert.equal(await invoke(page, 'globalShortcut.isRegistered', { shortcut }), true);
  // Fast auto-repeat, so a held key repeats many times.
  await run('xset', ['r', 'on'], desktop.env);
  await run('xset', ['r', 'rate', '150', '40'], desktop.env);
  // The display does repeat a held key: the focused page sees the repeats of an ungrabbed one.
  await page.evaluate(`window.__repeats = 0; window.addEventListener('keydown', (e) => { if (e.repeat) window.__repeats++; }); true`);
  await invoke(page, 'window.setFocus');
  await desktop.xdotool('keydown', 'b');
  await delay(1000);
  await desktop.xdotool('keyup', 'b');
  assert.ok((await page.evaluate('window.__repeats')) > 5, 'a held key repeats on this display');

  await desktop.xdotool('key', '--clearmodifiers', 'ctrl+alt+shift+F12');
  await waitFor('a press and a release', async () => (await events()).length === 2);
  await desktop.xdotool('keydown', 'ctrl+alt+shift+F12');
  await delay(1200);  // held well past the repeat delay
  await desktop.xdotool('keyup', 'F12');
  await desktop.xdotool('keyup', 'ctrl+alt+shift');
  await waitFor('the held press and its release', async () => (await events()).length >= 4);
  await delay(500);
  assert.deepEqual(await events(), [
    { shortcut, state: 'Pressed' },
    { shortcut, state: 'Released' },
    { shortcut, state: 'Pressed' },
    { shortcut, state: 'Released' },
  ]);

  await invoke(page, 'globalShortcut.unregister', { shortcuts: [shortcut] });
  assert.equal(await invoke(page, 'globalShortcut.isRegistered', { shortcut }), false);
  await desktop.xdotool('key', 'ctrl+alt+shift+F12');
  await delay(500);
  assert.equal((await events()).length, 4, 'an unregistered shortcut sends nothing');

  // A shortcut another program holds is not registered.
  await startKeyGrabber(desktop, 'F11', 4 | 8);  // Control + Mod1
  const taken = await invokeError(page, 'globalShortcut.register', { shortcuts: ['CommandOrControl+Alt+F11'] });
  assert.match(String(taken), /already taken/);
  assert.equal(await invoke(page, 'globalShortcut.isRegistered', { shortcut: 'CommandOrControl+Alt+F11' }), false);
  assert.match(String(await invokeError(page, 'globalShortcut.register', { shortcuts: ['Alt+Comma'] })), /unsupported key/);
});

test('screen and camera capture: granted once, and only right after the page announced it', { timeout: 120000 }, async (t) => {
  const { page } = await start(t, {
    before: (desktop) => {
      // A camera for the display; the capture prompt stays the host's own.
      desktop.env.QTWEBENGINE_CHROMIUM_FLAGS = '--use-fake-device-for-media-stream';
      return {};
    },
  });
  const capture = (call) =>
    page.evaluate(`navigator.mediaDevices.${call}.then((stream) => { const kinds = stream.getTracks().map((track) => track.kind); stream.getTracks().forEach((track) => track.stop()); return kinds.join(','); }, (error) => error.name)`);
  const screen = () => capture('getDisplayMedia({ video: true })');
  const camera = () => capture('getUserMedia({ video: true })');
  assert.equal(await screen(), 'NotAllowedError', 'no capture without an announcement');
  assert.equal(await camera(), 'NotAllowedError');
  await invoke(page, 'media.allowCapture', { kind: 'display' });
  assert.equal(await camera(), 'NotAllowedError', 'a screen announcement does not open the camera');
  assert.equal(await screen(), 'video', 'the whole screen, without sound');
  assert.equal(await screen(), 'NotAllowedError', 'an announcement lets one capture through');
  await invoke(page, 'media.allowCapture', { kind: 'camera' });
  assert.equal(await camera(), 'video');
  assert.equal(await camera(), 'NotAllowedError');
  assert.equal(await capture('getUserMedia({ audio: true })'), 'audio', 'the microphone stays granted for voice rooms');
  assert.match(String(await invokeError(page, 'media.allowCapture', { kind: 'files' })), /kind must be/);
});

test('desktop entry installer: declares the corvane scheme for the user and --remove undoes it', { timeout: 60000 }, async (t) => {
  const home = await mkdtemp(path.join(tmpdir(), 'corvane-entry-'));
  t.after(() => rm(home, { recursive: true, force: true }));
  const env = { PATH: process.env.PATH, HOME: home };
  const script = path.join(repoRoot, 'tools/install-desktop-entry.sh');
  const entry = path.join(home, '.local/share/applications/corvane.desktop');
  const mimeapps = path.join(home, '.config/mimeapps.list');
  // Someone else's associations stay as they are.
  await mkdir(path.dirname(mimeapps), { recursive: true });
  await writeFile(mimeapps, '[Default Applications]\ntext/html=firefox.desktop\n');

  const odd = path.join(home, 'my apps', 'cor$vane');
  await mkdir(path.dirname(odd), { recursive: true });
  await copyFile(hostBinary, odd);
  await chmod(odd, 0o755);
  const cases = [
    { args: [], exec: `Exec=${realpathSync(hostBinary)} %u` },
    { args: ['--binary', odd], exec: `Exec="${odd.replace('$', '\\\\$')}" %u` },
  ];
  for (const c of cases) {
    const result = await run(script, c.args, env);
    assert.equal(result.code, 0, result.stderr);
    const lines = (await readFile(entry, 'utf8')).split('\n');
    assert.ok(lines.includes(c.exec), lines.join('\n'));
    assert.ok(lines.includes('MimeType=x-scheme-handler/corvane;'));
    const associations = (await readFile(mimeapps, 'utf8')).split('\n');
    assert.equal(associations.filter((l) => l === 'x-scheme-handler/corvane=corvane.desktop').length, 1);
    assert.ok(associations.includes('text/html=firefox.desktop'));
  }
  const removed = await run(script, ['--remove'], env);
  assert.equal(removed.code, 0, removed.stderr);
  assert.equal(existsSync(entry), false);
  assert.equal(await readFile(mimeapps, 'utf8'), '[Default Applications]\ntext/html=firefox.desktop\n');
  assert.notEqual((await run(script, ['--binary', path.join(home, 'missing')], env)).code, 0);
});

const SESSION = {
  // A JWT whose exp lies in 2100, so the client counts the session as present.
  accessToken: 'eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjQxMDI0NDQ4MDAsInN1YiI6InUtMSJ9.c2ln',
  refreshToken: 'refresh-token-for-the-keyring-test',
  user: JSON.stringify({ id: 'u-1', username: 'ada', displayName: 'Ada' }),
};

/** Puts a session where an earlier run kept it (the page's local storage) and reloads the page. */
async function seedLocalStorageAndReload(page) {
  await page.evaluate(`(() => {
    const session = ${JSON.stringify(SESSION)};
    for (const [key, value] of Object.entries(session)) localStorage.setItem(key, value);
    location.reload();
    return true;
  })()`);
  await delay(500);
}

const storedInPage = (page) =>
  page.evaluate(`['accessToken', 'refreshToken', 'user'].map((key) => localStorage.getItem(key))`);
// The signed-in workspace always shows the user panel with its sign-out action.
const SIGN_OUT = '.user-panel .user-panel__action.is-danger';
const signedIn = (page) => page.evaluate(`document.querySelector('${SIGN_OUT}') !== null`);
const signInShown = (page) => page.evaluate(`document.querySelector('form') !== null && document.querySelector('${SIGN_OUT}') === null`);

test('session tokens live in the keyring, not in the web view storage, and sign-out deletes them', { timeout: 180000 }, async (t) => {
  const { desktop, watcher } = await startDesktop(t);
  await startKeyring(desktop);
  let { host, page } = await launchHost(desktop, { watcher });

  await seedLocalStorageAndReload(page);
  await waitFor('the restored session to show the signed-in view', () => signedIn(page), { timeoutMs: 30000 });
  await waitFor('the page storage to be emptied', async () => (await storedInPage(page)).every((v) => v === null));
  for (const key of ['accessToken', 'refreshToken', 'user']) {
    assert.equal(await lookupSecret(desktop, IDENTIFIER, key), SESSION[key], `${key} in the keyring`);
  }

  // The next start signs in from the keyring alone.
  page.close();
  await host.stop();
  ({ host, page } = await launchHost(desktop, { watcher }));
  t.after(() => page.close());
  await waitFor('the next start to be signed in', () => signedIn(page), { timeoutMs: 30000 });
  assert.deepEqual(await storedInPage(page), [null, null, null]);

  // Sign-out removes the secrets.
  await page.evaluate(`document.querySelector('${SIGN_OUT}').click(), true`);
  await waitFor('the sign-in form', () => signInShown(page), { timeoutMs: 30000 });
  await waitFor('the keyring to be emptied', async () => {
    for (const key of ['accessToken', 'refreshToken', 'user']) {
      if ((await lookupSecret(desktop, IDENTIFIER, key)) !== null) return false;
    }
    return true;
  });
  assert.doesNotMatch(host.output, /credentials/);
});

test('without a Secret Service the session stays in memory for the run only, said once on stderr', { timeout: 180000 }, async (t) => {
  const { desktop, watcher } = await startDesktop(t);
  let { host, page } = await launchHost(desktop, { watcher });
  await seedLocalStorageAndReload(page);
  await waitFor('the session to be kept for this run', () => signedIn(page), { timeoutMs: 30000 });
  assert.deepEqual(await storedInPage(page), [null, null, null]);
  await page.evaluate('location.reload(), true');
  await delay(500);
  await waitFor('the page to load again', () => page.evaluate("document.readyState === 'complete'"));
  await waitFor('the session to survive a page reload in this run', () => signedIn(page), { timeoutMs: 30000 });
  const lines = host.output.split('\n').filter((line) => line.includes('no Secret Service'));
  assert.equal(lines.length, 1, host.output);

  page.close();
  await host.stop();
  ({ host, page } = await launchHost(desktop, { watcher }));
  t.after(() => page.close());
  await waitFor('the next start to ask for a sign-in', () => signInShown(page), { timeoutMs: 30000 });
  assert.deepEqual(await storedInPage(page), [null, null, null]);
});

/** Every file under `dir` whose bytes contain `needle`. */
async function filesContaining(dir, needle) {
  const { readdir } = await import('node:fs/promises');
  const found = [];
  for (const entry of await readdir(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    try {
      if (readFileSync(file).includes(needle)) found.push(file);
    } catch {
      // vanished meanwhile (lock files, journals)
    }
  }
  return found;
}

test('a hand-off link signs in through the local service and the tokens never reach the disk in the clear', { timeout: 240000 }, async (t) => {
  const { desktop, watcher } = await startDesktop(t);
  await startKeyring(desktop);
  await startLocalService(desktop, 'platform-test-password');
  const api = `http://127.0.0.1:${SERVICE_PORT}/api`;

  // The web page's side: sign in and ask for a hand-off code for the desktop client.
  const login = await fetch(`${api}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ identifier: 'deniz', password: 'platform-test-password' }),
  });
  assert.equal(login.status, 200, await login.clone().text());
  const web = await login.json();
  const handoff = await (await fetch(`${api}/auth/handoff`, { method: 'POST', headers: { authorization: `Bearer ${web.accessToken}` } })).json();

  let { host, page } = await launchHost(desktop, { watcher });
  const second = desktop.spawn('corvane-second', hostBinary, [`corvane://auth?code=${encodeURIComponent(handoff.code)}`]);
  assert.deepEqual(await second.waitExit(30000), { code: 0, signal: null }, second.output);
  await waitFor('the hand-off to sign the client in', () => signedIn(page), { timeoutMs: 30000 });
  await waitFor('the tokens in the keyring', async () => (await lookupSecret(desktop, IDENTIFIER, 'refreshToken')) !== null);
  const refreshToken = await lookupSecret(desktop, IDENTIFIER, 'refreshToken');
  const accessToken = await lookupSecret(desktop, IDENTIFIER, 'accessToken');
  assert.match(accessToken, /^[\w-]+\.[\w-]+\.[\w-]+$/);
  assert.deepEqual(await storedInPage(page), [null, null, null]);

  // Quit, so the web view's storage is flushed, then look for the tokens in every file of the profile.
  page.close();
  await host.stop();
  const profile = path.join(desktop.env.XDG_DATA_HOME, 'Corvane');
  assert.ok(existsSync(profile), 'the web view keeps a profile');
  assert.deepEqual(await filesContaining(profile, refreshToken), []);
  assert.deepEqual(await filesContaining(profile, accessToken), []);

  // The next start is signed in from the keyring.
  ({ host, page } = await launchHost(desktop, { watcher }));
  t.after(() => page.close());
  await waitFor('the next start to be signed in', () => signedIn(page), { timeoutMs: 30000 });
});
