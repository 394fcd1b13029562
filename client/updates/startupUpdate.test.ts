// The start-up update flow against a stand-in host bridge: the phases, the progress arithmetic,
// failures, retry, skip and the safety timer; and the byte sizes of the detail text.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestHost, updaterProgress as progress } from '../host/testHost';
import { usePreferencesStore } from '../stores/preferencesStore';
import {
  applyProgressEvent,
  checkingState,
  IDLE_UPDATE_STATE,
  startupUpdateState,
  useStartupUpdateStore,
} from '../stores/startupUpdateStore';
import { formatByteSize } from '../i18n';
import { releaseSummary } from './releaseSummary';
import {
  retryStartupUpdate,
  skipStartupUpdate,
  startStartupUpdateFlow,
  STARTUP_UPDATE_SAFETY_MS,
} from './startupUpdate';
import { isUsablePublicKey } from './updaterSettings';

const EVENT = 'corvane://updater-progress';
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('byte sizes', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 ** 4, '5120.0 GB'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
    ['12', '0 B'],
  ])('%s prints as %s', (value, text) => {
    expect(formatByteSize(value, 'en')).toBe(text);
  });
});

describe('progress arithmetic', () => {
  it('follows a download with a known size to the finishing step', () => {
    let state = applyProgressEvent(checkingState(), progress('started', { contentLength: 2048, downloadedBytes: 0 }));
    expect(state).toMatchObject({
      phase: 'downloading',
      version: '0.2.0',
      progress: 0,
      downloadedBytes: 0,
      totalBytes: 2048,
    });
    state = applyProgressEvent(
      state,
      progress('progress', { contentLength: 2048, chunkLength: 512, downloadedBytes: 512 }),
    );
    expect(state).toMatchObject({ progress: 0.25, downloadedBytes: 512 });
    expect(state.detail).toEqual({
      kind: 'key',
      key: 'app.updater.downloadProgressWithTotal',
      params: { downloaded: '512 B', total: '2.0 KB' },
    });
    // More bytes than announced never fill past the end.
    state = applyProgressEvent(
      state,
      progress('progress', { contentLength: null, chunkLength: 4096, downloadedBytes: 4608 }),
    );
    expect(state).toMatchObject({ progress: 1, totalBytes: 2048 });
    state = applyProgressEvent(state, progress('finished'));
    expect(state).toMatchObject({
      phase: 'downloading',
      progress: 1,
      downloadedBytes: 4608,
      detail: { kind: 'key', key: 'app.updater.finishing' },
    });
    expect(applyProgressEvent(state, progress('error'))).toBe(state);
  });

  it('keeps the bar indeterminate without a size and shows the downloaded amount', () => {
    let state = applyProgressEvent(checkingState(), progress('started', { downloadedBytes: 0 }));
    state = applyProgressEvent(state, progress('progress', { chunkLength: 1536, downloadedBytes: 1536 }));
    expect(state).toMatchObject({
      progress: null,
      totalBytes: null,
      detail: { key: 'app.updater.downloadProgress', params: { downloaded: '1.5 KB' } },
    });
    // An event without a running total keeps the previous one.
    state = applyProgressEvent(state, progress('progress', { chunkLength: 10 }));
    expect(state.downloadedBytes).toBe(1536);
  });
});

describe('start-up flow in the host', () => {
  let host: ReturnType<typeof installTestHost>;
  let install: { resolve: () => void; reject: (reason: unknown) => void } | null;
  let stop: () => void = () => {};

  beforeEach(() => {
    install = null;
    host = installTestHost({
      check_for_app_update: () => ({
        version: '0.2.0',
        currentVersion: '0.1.9',
        notes: '  Faster start \n',
        pubDate: null,
      }),
      install_app_update: () => new Promise((resolve, reject) => (install = { resolve: () => resolve(null), reject })),
    });
    useStartupUpdateStore.getState().replace(checkingState());
  });
  afterEach(() => {
    stop();
    skipStartupUpdate();
    delete window.corvane;
    vi.useRealTimers();
  });

  it('installs a found release and follows its progress; a failed install offers retry', async () => {
    stop = startStartupUpdateFlow();
    await flush();
    expect(startupUpdateState()).toMatchObject({
      phase: 'downloading',
      version: '0.2.0',
      detail: { kind: 'text', text: 'Faster start' },
    });
    expect(host.callsOf('install_app_update')).toHaveLength(1);
    host.emit(EVENT, progress('started', { contentLength: 100, downloadedBytes: 0 }));
    host.emit(EVENT, progress('progress', { contentLength: 100, chunkLength: 40, downloadedBytes: 40 }));
    expect(startupUpdateState().progress).toBe(0.4);
    host.emit(EVENT, progress('finished'));
    host.emit(EVENT, progress('error'));
    install!.reject('Güncelleme indirilemedi veya kurulamadı.');
    await flush();
    expect(startupUpdateState()).toMatchObject({
      phase: 'error',
      version: '0.2.0',
      progress: 1,
      detail: { kind: 'failure', fallbackKey: 'app.updater.downloadFailed' },
    });

    retryStartupUpdate();
    expect(startupUpdateState().phase).toBe('checking');
    await flush();
    expect(host.callsOf('check_for_app_update')).toHaveLength(2);
    expect(host.listenerCount(EVENT)).toBe(1);
  });

  it('goes idle without a newer release or when the check fails, and stops listening', async () => {
    host.answers.check_for_app_update = () => null;
    stop = startStartupUpdateFlow();
    await flush();
    expect(startupUpdateState()).toEqual(IDLE_UPDATE_STATE);
    expect(host.listenerCount(EVENT)).toBe(0);
    // An installation started later (from the settings) does not bring the screen back.
    host.emit(EVENT, progress('started', { downloadedBytes: 0 }));
    expect(startupUpdateState().phase).toBe('idle');

    host.answers.check_for_app_update = () => {
      throw 'Güncelleme kontrolü yapılamadı.';
    };
    stop = startStartupUpdateFlow();
    expect(startupUpdateState().phase).toBe('checking');
    await flush();
    expect(startupUpdateState().phase).toBe('idle');
  });

  it('skips after the safety time, and a late answer changes nothing', async () => {
    vi.useFakeTimers();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let answer: (value: unknown) => void = () => {};
    host.answers.check_for_app_update = () => new Promise((resolve) => (answer = resolve));
    stop = startStartupUpdateFlow();
    await vi.advanceTimersByTimeAsync(STARTUP_UPDATE_SAFETY_MS - 1);
    expect(startupUpdateState().phase).toBe('checking');
    await vi.advanceTimersByTimeAsync(1);
    expect(startupUpdateState().phase).toBe('idle');
    expect(warn).toHaveBeenCalledWith('[app] startup updater check exceeded safety timeout, skipping');
    answer({ version: '0.2.0', currentVersion: '0.1.9', notes: null, pubDate: null });
    await vi.advanceTimersByTimeAsync(0);
    expect(startupUpdateState().phase).toBe('idle');
    expect(host.callsOf('install_app_update')).toHaveLength(0);
    warn.mockRestore();
  });

  it('skip during the check lets the user in and ignores the answer', async () => {
    let answer: (value: unknown) => void = () => {};
    host.answers.check_for_app_update = () => new Promise((resolve) => (answer = resolve));
    stop = startStartupUpdateFlow();
    skipStartupUpdate();
    answer({ version: '0.2.0', currentVersion: '0.1.9', notes: null, pubDate: null });
    await flush();
    expect(startupUpdateState().phase).toBe('idle');
    expect(host.callsOf('install_app_update')).toHaveLength(0);
  });
});

describe('outside the host', () => {
  it('stays idle and never calls anything', () => {
    delete window.corvane;
    useStartupUpdateStore.getState().replace(checkingState());
    startStartupUpdateFlow()();
    expect(startupUpdateState()).toEqual(IDLE_UPDATE_STATE);
  });
});

describe('release summary and key setting', () => {
  it('joins the publication date and the notes, or falls back', () => {
    usePreferencesStore.getState().setLocalePreference('en');
    expect(releaseSummary({ pubDate: '2026-12-01 09:30:00 +00:00', notes: ' Faster start ' })).toBe(
      'Published on December 01, 2026. Faster start',
    );
    expect(releaseSummary({ pubDate: 'sometime', notes: null })).toBe('Published on sometime.');
    expect(releaseSummary({ pubDate: null, notes: '  ' })).toBe('This release is ready to install.');
  });

  it('accepts only the Base64 text of a minisign public-key file', () => {
    const keyLine = btoa(`Ed${'k'.repeat(40)}`);
    expect(isUsablePublicKey(btoa(`untrusted comment: minisign public key 1\n${keyLine}\n`))).toBe(true);
    for (const bad of ['', 'not base64!', btoa(keyLine), btoa(`untrusted comment: x\n${btoa('Ed short')}\n`)]) {
      expect(isUsablePublicKey(bad)).toBe(false);
    }
  });
});
