// The page side of the host: the asset scheme and the content security
// policy, the limits on leaving the app, the bridge's rejection of calls
// outside the closed set, the tray item with the menu state that the client
// syncs and the tray actions it receives, and quitting from the tray.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile, readdir } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { Desktop, FakeTrayWatcher, TRAY_LABELS, delay, launchHost, repoRoot, startHost, waitFor } from './harness.mjs';

const CLIENT_DIR = path.join(repoRoot, 'build/client');
const CONTENT_TYPES = {
  js: /^(text|application)\/javascript\b/,
  css: /^text\/css\b/,
  svg: /^image\/svg\+xml\b/,
  png: /^image\/png\b/,
  woff: /^font\/woff$/,
  woff2: /^font\/woff2$/,
  wav: /^audio\/(x-)?wav\b/,
};

async function bundleFiles(dir, prefix = '') {
  const files = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) files.push(...(await bundleFiles(full, `${prefix}/${entry.name}`)));
    else files.push({ urlPath: `${prefix}/${entry.name}`, full });
  }
  return files.sort((a, b) => a.urlPath.localeCompare(b.urlPath));
}

/** Page script: GET a path of the page's own origin with XHR (fetch cannot reach custom schemes here). */
const xhrGet = (urlPath) => `new Promise((resolve) => {
  const xhr = new XMLHttpRequest();
  xhr.open('GET', ${JSON.stringify(urlPath)});
  xhr.responseType = 'arraybuffer';
  xhr.onload = async () => {
    const digest = await crypto.subtle.digest('SHA-256', xhr.response);
    resolve({
      ok: true,
      status: xhr.status,
      type: xhr.getResponseHeader('content-type'),
      sha256: Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join(''),
      text: ${JSON.stringify(urlPath)}.endsWith('.html') || ${JSON.stringify(urlPath)} === '/' ? new TextDecoder().decode(xhr.response) : null,
    });
  };
  xhr.onerror = () => resolve({ ok: false, status: xhr.status });
  xhr.send();
})`;

const TRAY = TRAY_LABELS.en;
const PRESENCE_LABELS = { online: TRAY.online, idle: TRAY.idle, dnd: TRAY.dnd, offline: TRAY.offline };
const SUBMENU = TRAY.submenu;
const LOGOUT = TRAY.logout;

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
    assert.equal(await evaluate('location.href'), 'app://corvane/');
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

  test('the asset scheme serves every file of the bundle byte for byte, with its content type', async () => {
    const files = (await bundleFiles(CLIENT_DIR)).filter((f) => f.urlPath !== '/index.html');
    assert.ok(files.length > 10, `the bundle in ${CLIENT_DIR} looks incomplete`);
    for (const file of files) {
      const answer = await evaluate(xhrGet(file.urlPath));
      assert.equal(answer.ok, true, `${file.urlPath} failed to load (a host built before the last client build? run make host-build)`);
      const expected = createHash('sha256').update(await readFile(file.full)).digest('hex');
      assert.equal(answer.sha256, expected, `${file.urlPath} differs from the built file`);
      const pattern = CONTENT_TYPES[path.extname(file.urlPath).slice(1)];
      assert.ok(pattern, `no expected content type for ${file.urlPath}`);
      assert.match(answer.type ?? '', pattern, `content type of ${file.urlPath}`);
    }
  });

  test('"/" is the page with the policy first in its head; paths outside the table fail', async (t) => {
    const root = await evaluate(xhrGet('/'));
    const index = await evaluate(xhrGet('/index.html'));
    assert.equal(root.sha256, index.sha256);
    assert.match(root.type, /^text\/html\b/);
    const built = await readFile(path.join(CLIENT_DIR, 'index.html'), 'utf8');
    const meta = root.text.match(/<head[^>]*>\s*(<meta http-equiv="Content-Security-Policy" content="[^"]*">)/i);
    assert.ok(meta, `the policy must be the first element of <head>:\n${root.text.slice(0, 400)}`);
    assert.equal(
      root.text.replace(meta[1], '').replace(/\s+/g, ''),
      built.replace(/\s+/g, ''),
      `the rest of the page must be ${CLIENT_DIR}/index.html (a host built before the last client build? run make host-build)`,
    );

    for (const missing of ['/missing.js', '/assets/', '/sounds/voice/', '/%2e%2e/%2e%2e/etc/passwd', '/index.html/extra']) {
      await t.test(missing, async () => {
        const answer = await evaluate(xhrGet(missing));
        assert.equal(answer.ok, false, `${missing} must not be served, got ${JSON.stringify(answer)}`);
      });
    }
  });

  test('the page cannot navigate away, open windows or follow links out of the app', async () => {
    const hits = [];
    const server = createServer((request, response) => {
      hits.push(request.url);
      response.setHeader('content-type', 'text/html');
      response.end('<title>Corvane</title><p>foreign page</p>');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const foreign = `http://127.0.0.1:${server.address().port}`;
    try {
      await evaluate('window.__navigationProbe = 1');
      await evaluate(`(() => {
        window.open('${foreign}/popup');
        const link = document.createElement('a');
        link.href = '${foreign}/link';
        link.target = '_blank';
        document.body.appendChild(link);
        link.click();
        link.remove();
        location.href = '${foreign}/navigate';
      })()`);
      // A navigation that was let through would have reached the server by now;
      // there is no event to wait for when nothing happens.
      await delay(1000);
      assert.deepEqual(hits, []);
      assert.equal(await evaluate('location.href'), 'app://corvane/');
      assert.equal(await evaluate('window.__navigationProbe'), 1, 'the page was not replaced');
      assert.equal((await session.desktop.visibleWindows('Corvane')).length, 1, 'no second window');
    } finally {
      await new Promise((resolve) => server.close(resolve));
    }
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

  test('every operation of the schema is answered by the host', async () => {
    const schema = JSON.parse(await readFile(path.join(repoRoot, 'host/bridge.schema.json'), 'utf8'));
    const argsOf = (op) => (typeof op.args === 'string' ? schema.types[op.args] : { fields: op.args ?? {}, optional: op.optional ?? [] });
    // Operations with a required argument are called without it: the host refuses the arguments,
    // which it does only for an operation it implements. Of the others, those that change nothing run.
    const harmless = (op) => ['App', 'WindowQuery'].includes(op.area) || /^(webview\.(getAll|position|size)|notification\.(isPermissionGranted|getActive|getPending|listChannels|registerListener)|autostart\.isEnabled|deepLink\.getCurrent)$/.test(op.name);
    const unanswered = [];
    let probed = 0;
    for (const op of schema.operations) {
      const { fields, optional = [] } = argsOf(op);
      const required = Object.keys(fields).some((name) => !optional.includes(name));
      if (!required && !harmless(op)) continue;
      probed += 1;
      const outcome = await evaluate(`window.corvane.invoke(${JSON.stringify(op.name)}, {}).then(() => 'answered', (reason) => String(reason))`);
      if (/^unknown command/.test(outcome)) unanswered.push(op.name);
      else if (required) assert.match(outcome, new RegExp(`^invalid arguments for ${op.name.replace('.', '\\.')}: `), op.name);
    }
    assert.deepEqual(unanswered, []);
    assert.ok(probed > 40, `${probed} operations probed`);
  });

  test('the tray item: tooltip, icon and the menu in order, in the interface language', async () => {
    const tooltip = await session.trayItem.property('ToolTip');
    assert.equal(tooltip[2], 'Corvane', `tooltip title, got ${JSON.stringify(tooltip)}`);
    const pixmaps = await session.trayItem.property('IconPixmap');
    assert.ok(pixmaps.length > 0 && pixmaps.every(([w, h, data]) => w > 0 && h > 0 && data.length === w * h * 4), 'an icon image');

    const simplify = (node) => ({
      label: node.type === 'separator' ? '---' : node.label,
      ...(node.children.length > 0 ? { children: node.children.map(simplify) } : {}),
    });
    const menuIn = (labels) => [
      { label: labels.show },
      { label: labels.submenu, children: [labels.online, labels.idle, labels.dnd, labels.offline].map((label) => ({ label })) },
      { label: '---' },
      { label: labels.logout },
      { label: labels.quit },
    ];
    const menu = async () => (await session.trayItem.layout()).children.filter((c) => c.visible).map(simplify);
    // The test desktop speaks English, so the client handed the host its English texts at start.
    await waitFor('the English menu', async () => JSON.stringify(await menu()) === JSON.stringify(menuIn(TRAY_LABELS.en)));
    assert.equal((await session.trayItem.entry(TRAY.show)).enabled, true);
    assert.equal((await session.trayItem.entry(TRAY.quit)).enabled, true);

    // Choosing Turkish in the client gives exactly the Turkish menu; English again gives the English one.
    const chooseLanguage = (language) =>
      evaluate(`localStorage.setItem('corvane-settings', JSON.stringify({ state: { localePreference: '${language}' }, version: 1 })); location.reload(); true`);
    try {
      await chooseLanguage('tr');
      await waitFor('the Turkish menu', async () => JSON.stringify(await menu()) === JSON.stringify(menuIn(TRAY_LABELS.tr)));
    } finally {
      await chooseLanguage('en');
    }
    await waitFor('the English menu again', async () => JSON.stringify(await menu()) === JSON.stringify(menuIn(TRAY_LABELS.en)));
    await waitFor('the page after the reload', () => evaluate("typeof window.corvane === 'object' && document.readyState === 'complete'"));
  });

  test('the host\'s messages follow the texts the client handed over', async () => {
    const rejection = (args) =>
      evaluate(`window.corvane.invoke('open_external_url', ${JSON.stringify(args)}).then(() => 'resolved', (reason) => reason)`);
    assert.equal(await rejection({ url: 'ftp://example.com/' }), 'Only http or https links can be opened.');
    await evaluate(`window.corvane.invoke('set_host_texts', { language: 'tr', texts: {} })`);
    assert.equal(await rejection({ url: 'ftp://example.com/' }), 'Yalnızca http veya https bağlantıları açılabilir.');
    assert.equal((await session.trayItem.entry(TRAY_LABELS.tr.quit)).label, TRAY_LABELS.tr.quit);
    // Bad hand-overs are refused as values, and change nothing.
    for (const args of [{ language: 'de', texts: {} }, { language: 'en', texts: { 'tray.quit': 5 } }, { language: 'en' }]) {
      const outcome = await evaluate(`window.corvane.invoke('set_host_texts', ${JSON.stringify(args)}).then(() => 'resolved', (reason) => reason)`);
      assert.match(outcome, /^invalid arguments for set_host_texts: /, JSON.stringify(args));
    }
    assert.ok(await session.trayItem.entry(TRAY_LABELS.tr.quit));
    // The client hands its texts over again after a reload.
    await evaluate('location.reload(), true');
    await session.trayItem.entry(TRAY.quit, { timeoutMs: 20000 });
    await waitFor('the page after the reload', () => evaluate("typeof window.corvane === 'object' && document.readyState === 'complete'"));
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
    await t.test('arguments of the wrong type are rejected and change nothing', async () => {
      const before = await menuState(session.trayItem);
      for (const args of [{ isAuthenticated: 'yes', presencePreference: 'dnd' }, { isAuthenticated: true }, {}]) {
        const outcome = await evaluate(`window.corvane.invoke('sync_tray_menu_state', ${JSON.stringify(args)}).then(
          () => 'resolved', (reason) => typeof reason)`);
        assert.equal(outcome, 'string', `${JSON.stringify(args)} must be rejected with a message`);
      }
      assert.deepEqual(await menuState(session.trayItem), before);
    });
    for (const c of cases) {
      await t.test(JSON.stringify(c.args), async () => {
        const result = await evaluate(`window.corvane.invoke('sync_tray_menu_state', ${JSON.stringify(c.args)})`);
        assert.equal(result, null);
        if (c.args.presencePreference === 'away') {
          assert.match(session.host.output, /unknown presence preference received: "away"/);
        }
        assert.deepEqual(await menuState(session.trayItem), {
          submenuEnabled: c.want.enabled,
          logoutEnabled: c.want.enabled,
          checked: [PRESENCE_LABELS[c.want.checked]],
        });
      });
    }
  });

  test('choosing tray entries emits corvane://tray-action to listeners in the page', async () => {
    const tray = session.trayItem;
    await evaluate(`(async () => {
      window.__trayActions = [];
      window.__unlistenTray = await window.corvane.listen('corvane://tray-action', (event) => window.__trayActions.push(event));
    })()`);
    const actionCount = () => evaluate('window.__trayActions.length');

    await evaluate("window.corvane.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' })");
    await tray.click(LOGOUT);
    await waitFor('the logout action', async () => (await actionCount()) === 1);
    assert.deepEqual(await evaluate('window.__trayActions[0]'), {
      event: 'corvane://tray-action',
      payload: { kind: 'logout', presence: null },
    });

    // The host checks the chosen item itself, at once, before the page hears of
    // it; the client may sync the menu again afterwards. The menu's change
    // signals show the order in which it happened.
    await evaluate("window.corvane.invoke('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'online' })");
    const checks = Object.fromEntries(
      (await tray.entry(SUBMENU)).children.map((c) => [c.id, { label: c.label, checked: c.toggleState === 1 }]),
    );
    const mark = await tray.markUpdates();
    await tray.click(PRESENCE_LABELS.dnd);
    await waitFor('the setPresence action', async () => (await actionCount()) === 2);
    assert.deepEqual(await evaluate('window.__trayActions[1]'), {
      event: 'corvane://tray-action',
      payload: { kind: 'setPresence', presence: 'dnd' },
    });
    const onlyDnd = () =>
      Object.values(checks)
        .filter((c) => c.checked)
        .map((c) => c.label);
    await waitFor('the menu to check only "Meşgul"', () => {
      for (const update of tray.updatesSince(mark)) {
        if (update.toggleState === undefined || !checks[update.id]) continue;
        checks[update.id].checked = update.toggleState === 1;
        const checked = onlyDnd();
        if (checked.length === 1 && checked[0] === PRESENCE_LABELS.dnd) return true;
      }
      return false;
    });
    const first = tray.updatesSince(mark).find((u) => u.toggleState !== undefined);
    assert.deepEqual(first && { label: checks[first.id].label, toggleState: first.toggleState }, {
      label: PRESENCE_LABELS.dnd,
      toggleState: 1,
    });

    // After unlistening nothing more arrives.
    await evaluate('window.__unlistenTray()');
    const beforeIdle = await tray.markUpdates();
    await tray.click(PRESENCE_LABELS.idle);
    await waitFor('the host to check "Dışarıda"', () =>
      tray.updatesSince(beforeIdle).some((u) => checks[u.id]?.label === PRESENCE_LABELS.idle && u.toggleState === 1),
    );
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
        await session.trayItem.click(TRAY.quit);
        const exit = await session.host.waitExit(15000);
        assert.deepEqual(exit, { code: 0, signal: null });
      } finally {
        await session.close();
      }
    });
  }

  test('local storage written before quitting is there after the next start', async () => {
    // The client keeps its session in local storage: a quit must not lose it.
    const desktop = await Desktop.start();
    try {
      const watcher = await FakeTrayWatcher.start(desktop);
      const first = await launchHost(desktop, { watcher });
      await first.page.evaluate("localStorage.setItem('corvane.integrationProbe', 'kept')");
      await first.trayItem.click(TRAY.quit);
      assert.deepEqual(await first.host.waitExit(15000), { code: 0, signal: null });
      first.page.close();

      const second = await launchHost(desktop, { watcher });
      assert.equal(await second.page.evaluate("localStorage.getItem('corvane.integrationProbe')"), 'kept');
      second.page.close();
    } finally {
      await desktop.close();
    }
  });
});
