import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  closeWindow,
  invokeHost,
  isDesktopHost,
  isWindowMaximized,
  listenHost,
  listenTrayActions,
  minimizeWindow,
  NOT_IN_HOST,
  onWindowFocusChanged,
  onWindowResized,
  startWindowDragging,
  syncTrayMenu,
  toggleMaximizeWindow,
} from './index';
import { installTestHost } from './testHost';

afterEach(() => {
  delete window.corvane;
});

describe('outside the desktop host', () => {
  it('takes the browser fallbacks', async () => {
    expect(isDesktopHost()).toBe(false);
    await expect(syncTrayMenu(true, 'dnd')).resolves.toBeUndefined();
    await expect(invokeHost('open_external_url', { url: 'https://example.com' })).rejects.toBe(NOT_IN_HOST);
    const handler = vi.fn();
    const unlisten = await listenHost('corvane://tray-action', handler);
    expect(() => unlisten()).not.toThrow();
    expect(await isWindowMaximized()).toBe(false);
    for (const control of [minimizeWindow, toggleMaximizeWindow, startWindowDragging, closeWindow]) {
      await expect(control()).resolves.toBeUndefined();
    }
    expect(typeof (await onWindowResized(handler))).toBe('function');
    expect(handler).not.toHaveBeenCalled();
  });

  it('does not mistake a partial object for the host', () => {
    (window as unknown as { corvane: unknown }).corvane = { invoke: () => undefined };
    expect(isDesktopHost()).toBe(false);
  });
});

describe('inside the desktop host', () => {
  let fake: ReturnType<typeof installTestHost>;
  beforeEach(() => {
    fake = installTestHost({
      sync_tray_menu_state: () => null,
      download_attachment_to_path: () => '/home/u/Downloads/a.txt',
      'window.isMaximized': () => true,
      'window.minimize': () => null,
      'window.toggleMaximize': () => null,
      'window.startDragging': () => null,
      'window.close': () => null,
    });
  });

  it('passes names, arguments and results through', async () => {
    expect(isDesktopHost()).toBe(true);
    await expect(
      invokeHost('download_attachment_to_path', { url: 'https://cdn/a.txt', fileName: 'a.txt' }),
    ).resolves.toBe('/home/u/Downloads/a.txt');
    expect(fake.calls).toEqual([
      { name: 'download_attachment_to_path', args: { url: 'https://cdn/a.txt', fileName: 'a.txt' } },
    ]);
    await invokeHost('check_for_app_update').catch(() => undefined);
    expect(fake.calls[1]).toEqual({ name: 'check_for_app_update', args: {} });
  });

  it('passes rejection strings through unchanged and turns other reasons into strings', async () => {
    await expect(invokeHost('open_external_url', { url: 'x' })).rejects.toBe('unknown command "open_external_url"');
    installTestHost({
      sync_tray_menu_state: () => {
        throw 'Tray menüsü güncellenemedi.';
      },
      open_external_url: () => {
        throw new Error('boom');
      },
    });
    await expect(invokeHost('sync_tray_menu_state', { isAuthenticated: true, presencePreference: 'dnd' })).rejects.toBe(
      'Tray menüsü güncellenemedi.',
    );
    await expect(invokeHost('open_external_url', { url: 'x' })).rejects.toBe('boom');
  });

  it('syncs the tray with the preference converted to a tray value and only logs failures', async () => {
    const cases: Array<[boolean, string | null | undefined, string]> = [
      [true, 'invisible', 'offline'],
      [true, undefined, 'online'],
      [false, null, 'online'],
      [true, 'dnd', 'dnd'],
      [true, 'away', 'away'],
    ];
    for (const [isAuthenticated, preference] of cases) await syncTrayMenu(isAuthenticated, preference);
    expect(fake.calls.map((c) => c.args)).toEqual(
      cases.map(([isAuthenticated, , presencePreference]) => ({ isAuthenticated, presencePreference })),
    );

    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    installTestHost({
      sync_tray_menu_state: () => {
        throw 'Tray menüsü güncellenemedi.';
      },
    });
    await expect(syncTrayMenu(true, 'idle')).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[app] tray menu sync failed', 'Tray menüsü güncellenemedi.');
  });

  it('delivers event payloads until unlistened, and passes only valid tray actions on', async () => {
    const actions = vi.fn();
    const unlisten = await listenTrayActions(actions);
    fake.emit('corvane://tray-action', { kind: 'setPresence', presence: 'dnd' });
    fake.emit('corvane://tray-action', { kind: 'logout', presence: null });
    fake.emit('corvane://tray-action', { kind: 'setPresence', presence: 'invisible' });
    fake.emit('corvane://tray-action', { kind: 'reboot', presence: null });
    fake.emit('corvane://tray-action', null);
    fake.emit('window://resized', { width: 1, height: 1, maximized: false });
    expect(actions.mock.calls).toEqual([
      [{ kind: 'setPresence', presence: 'dnd' }],
      [{ kind: 'logout', presence: null }],
    ]);
    unlisten();
    unlisten();
    expect(fake.listenerCount('corvane://tray-action')).toBe(0);
    fake.emit('corvane://tray-action', { kind: 'logout', presence: null });
    expect(actions).toHaveBeenCalledTimes(2);
  });

  it('drives the title bar controls and reports resizes', async () => {
    await minimizeWindow();
    await toggleMaximizeWindow();
    await startWindowDragging();
    await closeWindow();
    expect(await isWindowMaximized()).toBe(true);
    expect(fake.calls.map((c) => c.name)).toEqual([
      'window.minimize',
      'window.toggleMaximize',
      'window.startDragging',
      'window.close',
      'window.isMaximized',
    ]);
    const resized = vi.fn();
    await onWindowResized(resized);
    fake.emit('window://resized', { width: 1500, height: 900, maximized: true });
    expect(resized).toHaveBeenCalledWith({ width: 1500, height: 900, maximized: true });
    const focus = vi.fn();
    await onWindowFocusChanged(focus);
    fake.emit('window://focus-changed', false);
    expect(focus).toHaveBeenCalledWith(false);
  });

  it('logs a failing control instead of throwing, and answers false for a failing query', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    installTestHost({});
    await expect(minimizeWindow()).resolves.toBeUndefined();
    expect(await isWindowMaximized()).toBe(false);
    expect(warn).toHaveBeenCalledTimes(2);
  });
});
