// The start-up update state: what the update screen shows while the application checks for,
// downloads and installs a newer release before anything else. Pure updates only; the flow that
// drives them lives in updates/startupUpdate.ts.
import { create } from 'zustand';
import { isDesktopHost } from '../host';
import type { AppUpdateInfo, AppUpdateProgressPayload } from '../host/types';
import { formatByteSize } from '../i18n';

export type StartupUpdatePhase = 'idle' | 'checking' | 'downloading' | 'error';

/** The text under the title: a dictionary key, the release notes, or a failure to describe. */
export type StartupUpdateDetail =
  | { kind: 'key'; key: string; params?: Record<string, string> }
  | { kind: 'text'; text: string }
  | { kind: 'failure'; failure: unknown; fallbackKey: string }
  | null;

export interface StartupUpdateState {
  phase: StartupUpdatePhase;
  version: string | null;
  detail: StartupUpdateDetail;
  /** 0 to 1, or null while the total size is unknown. */
  progress: number | null;
  downloadedBytes: number;
  totalBytes: number | null;
}

export const IDLE_UPDATE_STATE: StartupUpdateState = {
  phase: 'idle',
  version: null,
  detail: null,
  progress: null,
  downloadedBytes: 0,
  totalBytes: null,
};

const key = (name: string, params?: Record<string, string>): StartupUpdateDetail => ({
  kind: 'key',
  key: name,
  ...(params ? { params } : {}),
});

export function checkingState(): StartupUpdateState {
  return { ...IDLE_UPDATE_STATE, phase: 'checking', detail: key('app.updater.startupChecking') };
}

export function updateFoundState(info: AppUpdateInfo): StartupUpdateState {
  const notes = typeof info.notes === 'string' ? info.notes.trim() : '';
  return {
    phase: 'downloading',
    version: info.version,
    detail: notes ? { kind: 'text', text: notes } : key('app.updater.updateFound'),
    progress: 0,
    downloadedBytes: 0,
    totalBytes: null,
  };
}

export function failedState(state: StartupUpdateState, failure: unknown): StartupUpdateState {
  return { ...state, phase: 'error', detail: { kind: 'failure', failure, fallbackKey: 'app.updater.downloadFailed' } };
}

const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

/** Applies one "corvane://updater-progress" event. */
export function applyProgressEvent(state: StartupUpdateState, event: AppUpdateProgressPayload): StartupUpdateState {
  switch (event.kind) {
    case 'started':
      return {
        phase: 'downloading',
        version: event.version,
        detail: key('app.updater.downloading'),
        progress: 0,
        downloadedBytes: 0,
        totalBytes: event.contentLength,
      };
    case 'progress': {
      const downloaded = typeof event.downloadedBytes === 'number' ? event.downloadedBytes : state.downloadedBytes;
      const total = typeof event.contentLength === 'number' ? event.contentLength : state.totalBytes;
      const known = positive(total);
      return {
        phase: 'downloading',
        version: event.version || state.version,
        detail: known
          ? key('app.updater.downloadProgressWithTotal', {
              downloaded: formatByteSize(downloaded),
              total: formatByteSize(total),
            })
          : key('app.updater.downloadProgress', { downloaded: formatByteSize(downloaded) }),
        progress: known ? Math.min(1, downloaded / total) : null,
        downloadedBytes: downloaded,
        totalBytes: total,
      };
    }
    case 'finished':
      return { ...state, phase: 'downloading', progress: 1, detail: key('app.updater.finishing') };
    default:
      return state;
  }
}

interface StartupUpdateStore extends StartupUpdateState {
  replace(next: StartupUpdateState): void;
  applyProgress(event: AppUpdateProgressPayload): void;
}

export const useStartupUpdateStore = create<StartupUpdateStore>()((set, get) => ({
  // Inside the host nothing is shown before the first check has answered.
  ...(isDesktopHost() ? checkingState() : IDLE_UPDATE_STATE),
  replace(next) {
    set(next);
  },
  applyProgress(event) {
    const current = get();
    const next = applyProgressEvent(current, event);
    if (next !== current) set(next);
  },
}));

export function startupUpdateState(): StartupUpdateState {
  const { phase, version, detail, progress, downloadedBytes, totalBytes } = useStartupUpdateStore.getState();
  return { phase, version, detail, progress, downloadedBytes, totalBytes };
}
