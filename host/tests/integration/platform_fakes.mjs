// Small stand-ins for what a desktop session offers the host's platform
// services: a notification server that records what it is asked to show and
// reports clicks, a keyring daemon for the Secret Service, and an X client that
// holds a key grab (another program owning a shortcut).

import { execFile } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import dbus from 'dbus-next';
import { run, waitFor } from './harness.mjs';

const NOTIFICATIONS_SERVICE = 'org.freedesktop.Notifications';
const NOTIFICATIONS_PATH = '/org/freedesktop/Notifications';

/**
 * A notification server on the desktop's session bus. `notifications` holds
 * every Notify call ({ id, appName, replacesId, summary, body, actions, hints });
 * `closed` the ids passed to CloseNotification.
 */
export class FakeNotificationDaemon {
  static async start(desktop, { capabilities = ['actions', 'body', 'body-markup'] } = {}) {
    const daemon = new FakeNotificationDaemon(desktop.connectBus(), capabilities);
    await daemon.#start();
    return daemon;
  }

  constructor(bus, capabilities) {
    this.bus = bus;
    this.capabilities = capabilities;
    this.notifications = [];
    this.closed = [];
    this.nextId = 1;
    /** When set, Notify never answers. */
    this.hang = false;
  }

  async #start() {
    const { Interface } = dbus.interface;
    const daemon = this;

    class Notifications extends Interface {
      Notify(appName, replacesId, icon, summary, body, actions, hints, timeout) {
        if (daemon.hang) return new Promise(() => {});  // a server that never answers
        const id = replacesId || daemon.nextId++;
        daemon.notifications.push({ id, appName, replacesId, summary, body, actions, hints, timeout });
        return id;
      }
      CloseNotification(id) {
        daemon.closed.push(id);
        this.NotificationClosed(id, 3);
      }
      GetCapabilities() {
        return daemon.capabilities;
      }
      GetServerInformation() {
        return ['fake', 'corvane-tests', '1', '1.2'];
      }
      ActionInvoked(id, key) {
        return [id, key];
      }
      NotificationClosed(id, reason) {
        return [id, reason];
      }
    }
    Notifications.configureMembers({
      methods: {
        Notify: { inSignature: 'susssasa{sv}i', outSignature: 'u' },
        CloseNotification: { inSignature: 'u', outSignature: '' },
        GetCapabilities: { inSignature: '', outSignature: 'as' },
        GetServerInformation: { inSignature: '', outSignature: 'ssss' },
      },
      signals: {
        ActionInvoked: { signature: 'us' },
        NotificationClosed: { signature: 'uu' },
      },
    });
    this.iface = new Notifications(NOTIFICATIONS_SERVICE);
    this.bus.export(NOTIFICATIONS_PATH, this.iface);
    const reply = await this.bus.requestName(NOTIFICATIONS_SERVICE, dbus.NameFlag.DO_NOT_QUEUE);
    if (reply !== dbus.RequestNameReply.PRIMARY_OWNER) throw new Error(`could not own ${NOTIFICATIONS_SERVICE}`);
  }

  /** What a click on the notification (action "default") or one of its buttons sends. */
  invokeAction(id, key) {
    this.iface.ActionInvoked(id, key);
  }

  async stop() {
    await this.bus.releaseName(NOTIFICATIONS_SERVICE);
    this.bus.unexport(NOTIFICATIONS_PATH, this.iface);
  }
}

/**
 * gnome-keyring's Secret Service on the desktop's bus, with a login keyring
 * unlocked by a test password; keyrings live in the desktop's temporary home.
 */
export async function startKeyring(desktop) {
  const daemon = desktop.spawn('gnome-keyring-daemon', 'sh', [
    '-c',
    "printf '%s' corvane-test-password | exec gnome-keyring-daemon --foreground --unlock --components=secrets",
  ]);
  const bus = desktop.connectBus();
  await waitFor('the Secret Service on the session bus', async () => {
    if (!daemon.running) {
      const error = new Error(`gnome-keyring-daemon ended: ${daemon.output}`);
      error.fatal = true;
      throw error;
    }
    const proxy = await bus.getProxyObject('org.freedesktop.DBus', '/org/freedesktop/DBus');
    const iface = proxy.getInterface('org.freedesktop.DBus');
    return iface.NameHasOwner('org.freedesktop.secrets');
  });
  return daemon;
}

/** Looks a stored secret up the way QtKeychain files it (attributes server and user). */
export async function lookupSecret(desktop, service, key) {
  const result = await run('secret-tool', ['lookup', 'server', service, 'user', key], desktop.env);
  return result.code === 0 ? result.stdout : null;
}

const GRABBER_SOURCE = String.raw`
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
/* Grabs one key with modifiers on the root window, says "grabbed", holds it. */
int main(int argc, char **argv) {
  Display *d = XOpenDisplay(NULL);
  if (!d || argc < 3) return 2;
  KeySym sym = XStringToKeysym(argv[1]);
  unsigned mods = (unsigned)strtoul(argv[2], NULL, 10);
  XGrabKey(d, XKeysymToKeycode(d, sym), mods, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  printf("grabbed\n");
  fflush(stdout);
  for (;;) { XEvent e; XNextEvent(d, &e); }
}
`;

/** Builds and starts an X client that holds a key grab, as another program would. */
export async function startKeyGrabber(desktop, keysym, modifiers) {
  const source = path.join(desktop.dir, 'grabber.c');
  const binary = path.join(desktop.dir, 'grabber');
  await writeFile(source, GRABBER_SOURCE);
  await promisify(execFile)('cc', ['-o', binary, source, '-lX11']);
  const grabber = desktop.spawn('grabber', binary, [keysym, String(modifiers)]);
  await waitFor('the other program to grab its key', () => {
    if (!grabber.running) throw new Error(`the grabber ended: ${grabber.output}`);
    return grabber.output.includes('grabbed');
  });
  return grabber;
}
