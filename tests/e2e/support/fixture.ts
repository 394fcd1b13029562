// The shared set-up of the end-to-end tests: the local service on the port the build talks to,
// the built client served on loopback and Debian's Chromium, started before a file's tests and
// stopped after them. Every page opened here records its script errors in `pageErrors`, which the
// tests check once they are done with the page.
import { after, before } from 'node:test';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { launchBrowser } from './browser.ts';
import { E2EProcessService, E2EService, type LocalService } from './devService.ts';
import { openSignedIn, type DemoSession } from './session.ts';
import { serveBundle, type StaticServer } from './staticServer.ts';
import { startMediaServer, type MediaServer } from './mediaServer.ts';

/** Chromium switches for peer connections to the media server on the loopback interface. */
export const MEDIA_BROWSER_ARGS = [
  '--allow-loopback-in-peer-connection',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
];

const ROOT = path.resolve(import.meta.dirname, '../../..');
const BUNDLE_DIR = path.resolve(process.env.CORVANE_BUNDLE_DIR ?? path.join(ROOT, 'build/client'));
const SCREENSHOT_DIR = path.join(ROOT, 'build/screenshots');

export interface WindowOptions {
  /** 1280x800 unless given. */
  viewport?: { width: number; height: number };
  /** The browser's language, en-US unless given. */
  locale?: string;
  /** Browser permissions granted to the client's origin (for example the clipboard). */
  permissions?: string[];
}

export interface Window {
  context: BrowserContext;
  page: Page;
}

export interface SignedInWindow extends Window {
  session: DemoSession;
}

export interface SetUpOptions {
  /**
   * Whether the file needs the local service (the bundle checks do not); `'process'` runs it as a
   * real child process with a data folder, for tests that restart it for real.
   */
  service?: boolean | 'process';
  /** Further Chromium switches (for example `--use-file-for-fake-audio-capture=<wav>`). */
  browserArgs?: string[];
  /** Whether the file needs the media server (voice rooms); it starts before the service. */
  media?: boolean;
}

export class E2E<S extends LocalService = E2EService> {
  browser!: Browser;
  /** Where the built client is served. */
  baseUrl = '';
  /** The local service, when the file asked for it. */
  readonly service: S;
  /** The media server, when the file asked for it. */
  media: MediaServer | null = null;
  readonly pageErrors: string[] = [];
  private bundle: StaticServer | null = null;
  private starting: Promise<void> | null = null;

  constructor(private readonly options: SetUpOptions) {
    this.service = (options.service === 'process' ? new E2EProcessService() : new E2EService()) as LocalService as S;
  }

  /**
   * Starts everything once. A file's own `before` hooks run alongside the one `setUpE2E` adds, so
   * every method that needs the browser waits for this first.
   */
  start(): Promise<void> {
    this.starting ??= this.boot();
    return this.starting;
  }

  private async boot(): Promise<void> {
    if (this.options.media) {
      this.media = await startMediaServer();
      this.service.extraOptions = {
        mediaUrl: this.media.url,
        mediaKey: this.media.key,
        mediaSecret: this.media.secret,
      };
    }
    if (this.options.service !== false) await this.service.start();
    this.bundle = await serveBundle(BUNDLE_DIR);
    this.baseUrl = this.bundle.url;
    this.browser = await launchBrowser([
      ...(this.options.media ? MEDIA_BROWSER_ARGS : []),
      ...(this.options.browserArgs ?? []),
    ]);
    await mkdir(SCREENSHOT_DIR, { recursive: true });
  }

  async stop(): Promise<void> {
    await this.starting?.catch(() => undefined);
    await this.browser?.close();
    await this.bundle?.close();
    await this.service.close();
    await this.media?.stop();
    this.media = null;
  }

  /** Starts the media server again with the same key and secret (after a test killed it). */
  async restartMedia(): Promise<void> {
    const previous = this.media;
    if (!previous) throw new Error('this file did not ask for the media server');
    await previous.stop();
    this.media = await startMediaServer({ key: previous.key, secret: previous.secret });
  }

  /** A page in a window of its own, at the client's start page, signed out. */
  async openPage(options: WindowOptions = {}): Promise<Window> {
    const window = await this.newWindow(options);
    await window.page.goto(this.baseUrl + '/', { waitUntil: 'load' });
    return window;
  }

  /** A page in a window of its own, signed in as the demo user, once the workspace has loaded. */
  async signedInPage(username: string, options: WindowOptions = {}): Promise<SignedInWindow> {
    const window = await this.newWindow(options);
    const session = await openSignedIn(window.page, this.baseUrl + '/', username);
    await waitForWorkspace(window.page);
    await window.page.evaluate(() => document.fonts.ready);
    return { ...window, session };
  }

  /** Runs `use` on a signed-in page in a window of its own, and closes the window afterwards. */
  async withSignedInPage<T>(
    username: string,
    options: WindowOptions,
    use: (window: SignedInWindow) => Promise<T>,
  ): Promise<T> {
    const window = await this.signedInPage(username, options);
    try {
      return await use(window);
    } finally {
      await window.context.close();
    }
  }

  /** Saves what the page shows to build/screenshots/<name>.png, once its fonts are in. */
  async screenshot(page: Page, name: string): Promise<void> {
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: path.join(SCREENSHOT_DIR, `${name}.png`) });
  }

  private async newWindow(options: WindowOptions): Promise<Window> {
    await this.start();
    const context = await this.browser.newContext({
      viewport: options.viewport ?? { width: 1280, height: 800 },
      locale: options.locale ?? 'en-US',
    });
    if (options.permissions) await context.grantPermissions(options.permissions, { origin: this.baseUrl });
    const page = await context.newPage();
    page.on('pageerror', (error) => this.pageErrors.push(String(error)));
    return { context, page };
  }
}

/**
 * Sets a test file up: everything starts before its first test and stops after its last. The
 * file's own `before` hooks run alongside this one: pages opened through the fixture wait for the
 * start themselves, and a hook that calls the service before opening a page awaits `e2e.start()`.
 */
export function setUpE2E(options: SetUpOptions & { service: 'process' }): E2E<E2EProcessService>;
export function setUpE2E(options?: SetUpOptions): E2E<E2EService>;
export function setUpE2E(options: SetUpOptions = {}): E2E<LocalService> {
  const e2e = new E2E<LocalService>(options);
  before(() => e2e.start());
  after(() => e2e.stop());
  return e2e;
}

/** Waits until the first load is over: the workspace is shown and the first server's channels are in. */
export async function waitForWorkspace(page: Page): Promise<void> {
  await page.locator('.workspace-page').waitFor({ timeout: 20_000 });
  await page.locator('.loading-card').waitFor({ state: 'detached', timeout: 15_000 });
  await page.locator('.channel-sidebar .channel-row').first().waitFor({ timeout: 20_000 });
}
