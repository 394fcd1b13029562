// Runs the real desktop host in a private desktop: an Xvfb display with a
// small window manager (it enforces size hints and turns close requests into
// WM_DELETE_WINDOW, as a desktop would), a private D-Bus session bus, and,
// when asked for, a fake StatusNotifierWatcher that plays the tray host.
// The page inside the host is driven over the Chrome DevTools Protocol.
//
// Every process is started in its own process group and killed as a group on
// close, so a failing test leaves nothing behind.

import { spawn, execFile } from 'node:child_process';
import { rmSync } from 'node:fs';
import { mkdtemp, rm, writeFile, mkdir } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import dbus from 'dbus-next';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../../..');
export const hostBinary = process.env.CORVANE_HOST_BINARY ?? path.join(repoRoot, 'build/host/corvane');

const WATCHER_SERVICE = 'org.kde.StatusNotifierWatcher';
const WATCHER_PATH = '/StatusNotifierWatcher';
const ITEM_INTERFACE = 'org.kde.StatusNotifierItem';
const MENU_INTERFACE = 'com.canonical.dbusmenu';

// ---------------------------------------------------------------- helpers

/**
 * The tray menu's labels. The test desktop's language is English, so the client hands the host
 * its English texts at start; before that, and for a Turkish interface, the menu is Turkish.
 */
export const TRAY_LABELS = {
  en: {
    show: 'Show Corvane', submenu: 'Change status', online: 'Online', idle: 'Away', dnd: 'Do not disturb',
    offline: 'Invisible', logout: 'Sign out', quit: 'Quit Corvane',
  },
  tr: {
    show: "Corvane'i Göster", submenu: 'Durum değiştir', online: 'Çevrim içi', idle: 'Dışarıda', dnd: 'Meşgul',
    offline: 'Çevrim dışı', logout: 'Çıkış yap', quit: 'Uygulamayı kapat',
  },
};

/** Polls `probe` until it returns a value other than undefined/false/null. */
export async function waitFor(what, probe, { timeoutMs = 20000, intervalMs = 50 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false && value !== null) return value;
    } catch (error) {
      if (error.fatal) throw error;
      lastError = error;
    }
    if (Date.now() > deadline) {
      const suffix = lastError ? ` (last error: ${lastError.message ?? lastError})` : '';
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${suffix}`);
    }
    await delay(intervalMs);
  }
}

export function delay(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Runs a short command; resolves with { code, stdout, stderr } and never rejects on a non-zero exit. */
export function run(command, args, env) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { env, timeout: 10000 }, (error, stdout, stderr) => {
      if (error && typeof error.code !== 'number') {
        reject(error);
        return;
      }
      resolve({ code: error ? error.code : 0, stdout, stderr });
    });
  });
}

// Process groups and directories still alive. When this process ends without
// closing them (a test timed out, the run was interrupted), they are removed
// on the way out so no display, bus or host outlives the test run.
const liveGroups = new Set();
const liveDirs = new Set();
function cleanUpOnExit() {
  for (const pgid of liveGroups) {
    try {
      process.kill(-pgid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  for (const dir of liveDirs) rmSync(dir, { recursive: true, force: true });
}
process.on('exit', cleanUpOnExit);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.once(signal, () => {
    cleanUpOnExit();
    process.kill(process.pid, signal);
  });
}

/** A child process in its own process group, with its output kept for diagnostics. */
class Child {
  constructor(name, command, args, options = {}) {
    this.name = name;
    this.output = '';
    this.exit = null;
    const stdio = options.stdio ?? ['ignore', 'pipe', 'pipe'];
    this.proc = spawn(command, args, { env: options.env, stdio, detached: true });
    if (this.proc.pid !== undefined) liveGroups.add(this.proc.pid);
    this.exited = new Promise((resolve) => {
      this.proc.on('exit', (code, signal) => {
        this.exit = { code, signal };
        resolve(this.exit);
      });
      this.proc.on('error', (error) => {
        this.output += `\n[spawn error] ${error.message}`;
        this.exit = { code: null, signal: null, error };
        resolve(this.exit);
      });
    });
    for (const stream of [this.proc.stdout, this.proc.stderr]) {
      stream?.setEncoding('utf8');
      stream?.on('data', (chunk) => {
        this.output += chunk;
        if (this.output.length > 200000) this.output = this.output.slice(-100000);
      });
    }
  }

  get pid() {
    return this.proc.pid;
  }

  get running() {
    return this.exit === null;
  }

  /** Waits for the process to end, or throws after `timeoutMs`. */
  async waitExit(timeoutMs) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${this.name} did not exit within ${timeoutMs} ms`)), timeoutMs);
    });
    try {
      return await Promise.race([this.exited, timeout]);
    } finally {
      clearTimeout(timer);
    }
  }

  /** Ends the whole process group: TERM, then KILL when it lingers. */
  async stop(graceMs = 3000) {
    const pgid = this.proc.pid;
    if (pgid === undefined) return;
    const signalGroup = (signal) => {
      try {
        process.kill(-pgid, signal);
      } catch {
        // the group is already gone
      }
    };
    if (this.running) {
      signalGroup('SIGTERM');
      try {
        await this.waitExit(graceMs);
      } catch {
        // fall through to SIGKILL
      }
    }
    // Helper processes of the group (the web engine's) may outlive the leader.
    signalGroup('SIGKILL');
    if (this.running) await this.waitExit(graceMs).catch(() => {});
    liveGroups.delete(pgid);
  }
}

// ---------------------------------------------------------------- the desktop

const OPENBOX_CONFIG = `<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
`;

function busConfig(socketPath) {
  return `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socketPath}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;
}

/**
 * A private desktop: Xvfb + openbox + a session bus. `env` is the environment
 * every program started inside it gets.
 */
export class Desktop {
  static async start() {
    const desktop = new Desktop();
    try {
      await desktop.#start();
    } catch (error) {
      await desktop.close();
      throw error;
    }
    return desktop;
  }

  constructor() {
    this.children = [];
  }

  async #start() {
    this.dir = await mkdtemp(path.join(tmpdir(), 'corvane-it-'));
    liveDirs.add(this.dir);
    const home = path.join(this.dir, 'home');
    const runtime = path.join(this.dir, 'runtime');
    await mkdir(home, { recursive: true });
    await mkdir(runtime, { recursive: true, mode: 0o700 });

    // Xvfb picks a free display itself and writes its number to fd 3.
    // -noreset: the server must not regenerate when its last client leaves.
    const xvfb = this.#spawn('Xvfb', 'Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
      env: { PATH: process.env.PATH },
    });
    const displayNumber = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error(`Xvfb did not report a display: ${xvfb.output}`)), 15000);
      xvfb.proc.stdio[3].setEncoding('utf8');
      xvfb.proc.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) {
          clearTimeout(timer);
          resolve(text.trim());
        }
      });
      xvfb.exited.then(() => {
        clearTimeout(timer);
        reject(new Error(`Xvfb ended before it reported a display: ${xvfb.output}`));
      });
    });
    this.display = `:${displayNumber}`;
    await waitFor(`the display ${this.display} to accept clients`, async () => {
      if (!xvfb.running) {
        const error = new Error(`Xvfb ended: ${xvfb.output}`);
        error.fatal = true;
        throw error;
      }
      return (await run('xdpyinfo', ['-display', this.display], { PATH: process.env.PATH })).code === 0;
    });

    const busSocket = path.join(this.dir, 'bus');
    const busConfigPath = path.join(this.dir, 'bus.conf');
    await writeFile(busConfigPath, busConfig(busSocket));
    const bus = this.#spawn('dbus-daemon', 'dbus-daemon', ['--config-file', busConfigPath, '--nofork', '--print-address=1'], {
      env: { PATH: process.env.PATH },
    });
    this.busAddress = await waitFor('the session bus address', () => {
      if (!bus.running) throw new Error(`dbus-daemon ended: ${bus.output}`);
      const line = bus.output.split('\n').find((l) => l.startsWith('unix:'));
      return line?.trim();
    });

    this.env = {
      PATH: process.env.PATH,
      HOME: home,
      LANG: 'C.UTF-8',
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      XDG_RUNTIME_DIR: runtime,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
    };

    const wmConfig = path.join(this.dir, 'openbox.xml');
    await writeFile(wmConfig, OPENBOX_CONFIG);
    const wm = this.#spawn('openbox', 'openbox', ['--sm-disable', '--config-file', wmConfig], { env: this.env });
    await waitFor('the window manager', async () => {
      if (!wm.running) throw new Error(`openbox ended: ${wm.output}`);
      return (await run('wmctrl', ['-m'], this.env)).code === 0;
    });
  }

  #spawn(name, command, args, options) {
    const child = new Child(name, command, args, options);
    this.children.push(child);
    return child;
  }

  /** Starts a program inside this desktop; it is stopped with the desktop. */
  spawn(name, command, args, extraEnv = {}) {
    return this.#spawn(name, command, args, { env: { ...this.env, ...extraEnv } });
  }

  /** Connects a D-Bus client to this desktop's session bus. */
  connectBus() {
    const bus = dbus.sessionBus({ busAddress: this.busAddress });
    (this.buses ??= []).push(bus);
    return bus;
  }

  /** X window ids of mapped (viewable) windows whose title is exactly `title`. */
  async visibleWindows(title) {
    const { code, stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', `^${escapeRegExp(title)}$`], this.env);
    if (code !== 0) return [];
    return stdout.split('\n').filter(Boolean);
  }

  /** Size and map state of a window as the X server reports them. */
  async windowInfo(id) {
    const { code, stdout, stderr } = await run('xwininfo', ['-id', id], this.env);
    if (code !== 0) throw new Error(`xwininfo failed: ${stderr}`);
    const field = (name) => stdout.match(new RegExp(`${name}:\\s+(\\S+)`))?.[1];
    return { width: Number(field('Width')), height: Number(field('Height')), mapState: field('Map State') };
  }

  /** The window the window manager reports as active, or null. */
  async activeWindow() {
    const { code, stdout } = await run('xdotool', ['getactivewindow'], this.env);
    return code === 0 ? stdout.trim() : null;
  }

  async xdotool(...args) {
    const result = await run('xdotool', args, this.env);
    if (result.code !== 0) throw new Error(`xdotool ${args.join(' ')} failed: ${result.stderr}`);
    return result.stdout;
  }

  /** Asks the window manager to close a window, as the title bar's close button would (WM_DELETE_WINDOW). */
  async requestClose(id) {
    const result = await run('wmctrl', ['-i', '-c', id], this.env);
    if (result.code !== 0) throw new Error(`wmctrl -c failed: ${result.stderr}`);
  }

  async close() {
    for (const bus of this.buses ?? []) {
      try {
        bus.disconnect();
      } catch {
        // already gone
      }
    }
    for (const child of [...this.children].reverse()) await child.stop();
    if (this.dir) {
      await rm(this.dir, { recursive: true, force: true });
      liveDirs.delete(this.dir);
    }
  }
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// ---------------------------------------------------------------- the tray host

/**
 * A minimal StatusNotifierWatcher with a registered host: what a desktop's
 * panel offers. It records the items that register with it.
 */
export class FakeTrayWatcher {
  static async start(desktop) {
    const watcher = new FakeTrayWatcher(desktop.connectBus());
    await watcher.#start();
    return watcher;
  }

  constructor(bus) {
    this.bus = bus;
    this.items = [];
  }

  async #start() {
    const { Interface, ACCESS_READ } = dbus.interface;
    const items = this.items;

    class Watcher extends Interface {
      RegisterStatusNotifierItem(service) {
        // Qt registers with its connection's bus name; the item is at /StatusNotifierItem there.
        items.push(service);
        this.StatusNotifierItemRegistered(service);
      }
      RegisterStatusNotifierHost() {}
      get RegisteredStatusNotifierItems() {
        return items;
      }
      get IsStatusNotifierHostRegistered() {
        return true;
      }
      get ProtocolVersion() {
        return 0;
      }
      StatusNotifierItemRegistered(service) {
        return service;
      }
      StatusNotifierItemUnregistered(service) {
        return service;
      }
      StatusNotifierHostRegistered() {}
    }
    Watcher.configureMembers({
      methods: {
        RegisterStatusNotifierItem: { inSignature: 's', outSignature: '' },
        RegisterStatusNotifierHost: { inSignature: 's', outSignature: '' },
      },
      properties: {
        RegisteredStatusNotifierItems: { signature: 'as', access: ACCESS_READ },
        IsStatusNotifierHostRegistered: { signature: 'b', access: ACCESS_READ },
        ProtocolVersion: { signature: 'i', access: ACCESS_READ },
      },
      signals: {
        StatusNotifierItemRegistered: { signature: 's' },
        StatusNotifierItemUnregistered: { signature: 's' },
        StatusNotifierHostRegistered: { signature: '' },
      },
    });

    this.bus.export(WATCHER_PATH, new Watcher(WATCHER_SERVICE));
    const reply = await this.bus.requestName(WATCHER_SERVICE, dbus.NameFlag.DO_NOT_QUEUE);
    if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) throw new Error(`could not own ${WATCHER_SERVICE} (reply ${reply})`);
  }

  /** Waits for the first item to register and returns a handle on it. */
  /** Waits for the item registered after the first `index` ones and returns a handle on it. */
  async waitForItem(index = 0, timeoutMs = 20000) {
    const service = await waitFor('a tray item to register', () => this.items[index], { timeoutMs });
    return new TrayItem(this.bus, service);
  }
}

/** A registered StatusNotifierItem and its dbusmenu, driven as a panel would. */
export class TrayItem {
  constructor(bus, service) {
    if (service.startsWith('/')) {
      throw new Error(`the tray item registered as the path ${JSON.stringify(service)}; this watcher expects a bus name`);
    }
    this.bus = bus;
    this.service = service;
    this.itemPath = '/StatusNotifierItem';
  }

  async #call(destination, objectPath, iface, member, signature = '', body = []) {
    const message = new dbus.Message({ destination, path: objectPath, interface: iface, member, signature, body });
    const reply = await this.bus.call(message);
    return reply.body;
  }

  async property(name) {
    const [variant] = await this.#call(this.service, this.itemPath, 'org.freedesktop.DBus.Properties', 'Get', 'ss', [
      ITEM_INTERFACE,
      name,
    ]);
    return variant.value;
  }

  async menuPath() {
    this.cachedMenuPath ??= await this.property('Menu');
    return this.cachedMenuPath;
  }

  /** The menu as a tree of { id, label, enabled, toggleType, toggleState, type, children }. */
  async layout() {
    const [, root] = await this.#call(this.service, await this.menuPath(), MENU_INTERFACE, 'GetLayout', 'iias', [0, -1, []]);
    return toMenuNode(root);
  }

  /**
   * Finds a menu entry by its label anywhere in the tree, waiting a while for it: the menu
   * takes the client's texts shortly after the page has started.
   */
  async entry(label, { timeoutMs = 5000 } = {}) {
    try {
      return await waitFor(`a menu entry labelled ${JSON.stringify(label)}`, async () => findByLabel(await this.layout(), label), { timeoutMs });
    } catch {
      throw new Error(`no menu entry labelled ${JSON.stringify(label)}`);
    }
  }

  /** Clicks a menu entry, as a panel does when the user chooses it. */
  async click(label) {
    const { id } = await this.entry(label);
    const timestamp = Math.floor(Date.now() / 1000) >>> 0;
    await this.#call(this.service, await this.menuPath(), MENU_INTERFACE, 'Event', 'isvu', [
      id,
      'clicked',
      new dbus.Variant('i', 0),
      timestamp,
    ]);
  }

  /**
   * Starts recording the menu's ItemsPropertiesUpdated signals (once) and
   * returns the number recorded so far, as a mark for `updatesSince`. Each
   * update is { id, label, enabled, toggleState } with the keys it carried.
   */
  async markUpdates() {
    if (!this.updates) {
      this.updates = [];
      const rule = `type='signal',sender='${this.service}',interface='${MENU_INTERFACE}',member='ItemsPropertiesUpdated'`;
      await this.#call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'AddMatch', 's', [rule]);
      this.bus.on('message', (message) => {
        if (message.type !== dbus.MessageType.SIGNAL || message.member !== 'ItemsPropertiesUpdated') return;
        if (message.sender !== this.service || message.interface !== MENU_INTERFACE) return;
        for (const [id, props] of message.body[0]) {
          const update = { id };
          if (props.label) update.label = props.label.value;
          if (props.enabled) update.enabled = props.enabled.value;
          if (props['toggle-state']) update.toggleState = props['toggle-state'].value;
          this.updates.push(update);
        }
      });
    }
    return this.updates.length;
  }

  updatesSince(mark) {
    return this.updates.slice(mark);
  }

  /** A left click on the icon. */
  async activate(x = 0, y = 0) {
    await this.#call(this.service, this.itemPath, ITEM_INTERFACE, 'Activate', 'ii', [x, y]);
  }
}

function toMenuNode([id, props, children]) {
  const value = (key) => props[key]?.value;
  return {
    id,
    label: value('label') ?? null,
    type: value('type') ?? 'standard',
    enabled: value('enabled') ?? true,
    visible: value('visible') ?? true,
    toggleType: value('toggle-type') ?? null,
    toggleState: value('toggle-state') ?? null,
    childrenDisplay: value('children-display') ?? null,
    children: children.map((child) => toMenuNode(child.value)),
  };
}

function findByLabel(node, label) {
  // Mnemonic markers (an underscore in dbusmenu labels) are not part of the text.
  if (node.label !== null && node.label.replace(/_(?!_)/g, '') === label) return node;
  for (const child of node.children) {
    const found = findByLabel(child, label);
    if (found) return found;
  }
  return null;
}

// ---------------------------------------------------------------- DevTools

/** A DevTools Protocol session on one page target. */
export class PageSession {
  static async connect(port, { timeoutMs = 30000, accept = () => true, process: owner } = {}) {
    const target = await waitFor(
      `a page target on DevTools port ${port}`,
      async () => {
        if (owner && !owner.running) {
          const error = new Error(`${owner.name} exited ${JSON.stringify(owner.exit)} before its page appeared`);
          error.fatal = true;
          throw error;
        }
        const response = await fetch(`http://127.0.0.1:${port}/json`);
        const targets = await response.json();
        return targets.find((t) => t.type === 'page' && t.webSocketDebuggerUrl && accept(t));
      },
      { timeoutMs, intervalMs: 100 },
    );
    const socket = new WebSocket(target.webSocketDebuggerUrl, { perMessageDeflate: false });
    await new Promise((resolve, reject) => {
      socket.once('open', resolve);
      socket.once('error', reject);
    });
    return new PageSession(socket, target);
  }

  constructor(socket, target) {
    this.socket = socket;
    this.target = target;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Map();
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.method !== undefined && message.id === undefined) {
        for (const listener of this.listeners.get(message.method) ?? []) listener(message.params);
        return;
      }
      const waiter = message.id !== undefined ? this.pending.get(message.id) : undefined;
      if (!waiter) return;
      this.pending.delete(message.id);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
    });
    socket.on('close', () => {
      for (const waiter of this.pending.values()) waiter.reject(new Error('DevTools connection closed'));
      this.pending.clear();
    });
  }

  /** Calls `listener` with the params of every `method` event (enable its domain first). */
  on(method, listener) {
    if (!this.listeners.has(method)) this.listeners.set(method, []);
    this.listeners.get(method).push(listener);
  }

  send(method, params = {}, timeoutMs = 15000) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method} got no answer within ${timeoutMs} ms`));
      }, timeoutMs);
      this.pending.set(id, {
        method,
        resolve: (value) => {
          clearTimeout(timer);
          resolve(value);
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
      });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  /**
   * Evaluates an expression in the page (awaiting a promise) and returns its
   * value; an exception in the page becomes a rejected promise here.
   */
  async evaluate(expression, timeoutMs = 15000) {
    const result = await this.send(
      'Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true, userGesture: true },
      timeoutMs,
    );
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      const description = details.exception?.description ?? details.exception?.value ?? details.text;
      const error = new Error(`page threw: ${typeof description === 'string' ? description : JSON.stringify(description)}`);
      error.pageException = details.exception;
      throw error;
    }
    return result.result.value;
  }

  close() {
    this.socket.close();
  }
}

// ---------------------------------------------------------------- the host

/**
 * Starts the real host in an existing desktop and resolves once its page is
 * reachable over DevTools with the bridge in place and, when a tray watcher is
 * given, its tray item has registered. Returns { host, page, trayItem }.
 */
export async function launchHost(desktop, { args = [], binary = hostBinary, watcher = null, waitForBridge = true } = {}) {
  const itemsBefore = watcher?.items.length ?? 0;
  const port = await freePort();
  const host = desktop.spawn('corvane', binary, args, { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` });
  let page = null;
  try {
    page = await PageSession.connect(port, { process: host });
    if (waitForBridge) {
      await waitFor(
        'the page to load with the host bridge',
        async () => {
          if (!host.running) {
            const error = new Error(`the host exited ${JSON.stringify(host.exit)}`);
            error.fatal = true;
            throw error;
          }
          return page.evaluate(
            "document.readyState === 'complete' && typeof window.corvane?.invoke === 'function' && typeof window.corvane?.listen === 'function'",
          );
        },
        { timeoutMs: 30000, intervalMs: 100 },
      );
    }
    const trayItem = watcher ? await watcher.waitForItem(itemsBefore) : null;
    return { host, page, trayItem };
  } catch (error) {
    page?.close();
    await host.stop();
    error.message += `\n--- host output ---\n${host.output}`;
    throw error;
  }
}

/**
 * The test desktop speaks English, so the client hands the host its English texts at start. Tests
 * that read the host's messages in their working (Turkish) wording wait for that hand-over and then
 * hand the Turkish texts back (the client sends again only when its language changes).
 */
export async function handBackWorkingTexts(page) {
  const rejection = (args) =>
    page.evaluate(`window.corvane.invoke('open_external_url', ${JSON.stringify(args)}).then(() => null, (reason) => reason)`);
  await waitFor('the client to hand the host its texts', async () =>
    (await rejection({ url: 'ftp://example.com/' })) === 'Only http or https links can be opened.');
  await page.evaluate(`window.corvane.invoke('set_host_texts', { language: 'tr', texts: {} })`);
}

/**
 * Starts the real host in a fresh desktop. Options: `tray` (default true)
 * starts the fake tray watcher first; `args` are the host's arguments.
 * `close()` ends the host and the whole desktop.
 */
export async function startHost({ tray = true, args = [], binary = hostBinary, waitForBridge = true } = {}) {
  const desktop = await Desktop.start();
  const session = { desktop, watcher: null, trayItem: null, page: null, host: null };
  session.close = async () => {
    session.page?.close();
    await desktop.close();
  };
  try {
    if (tray) session.watcher = await FakeTrayWatcher.start(desktop);
    Object.assign(session, await launchHost(desktop, { args, binary, watcher: session.watcher, waitForBridge }));
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}
