import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ServerRecord } from '../../api/types';
import { empty, installFetch, json, settle as settleOnce } from '../../session/testFetch';
import { usePreferencesStore } from '../../stores/preferencesStore';
import { useServerStore } from '../../stores/serverStore';
import { useToastStore } from '../../stores/toastStore';
import { serverRecord } from '../../test/records';
import { meUser, signInStored } from '../../test/storedSession';
import { useShellPanels } from '../shell/shellPanels';
import { readClipDuration } from './clipDuration';
import { ServerSettingsHost } from './ServerSettingsHost';
import { clearToasts } from '../../test/storeHelpers';

// The engine's audio metadata is outside what happy-dom can decode: the length is scripted.
vi.mock('./clipDuration', () => ({ readClipDuration: vi.fn() }));
const duration = vi.mocked(readClipDuration);

const SERVER: ServerRecord = serverRecord('s1', {
  name: 'Night Owls',
  ownerId: 'u-owner',
  memberCount: 3,
  currentUserPermissions: ['ManageCustomEmoji'],
});
const clips = (count: number) =>
  Array.from({ length: count }, (_, index) => ({
    id: `c${index}`,
    name: `clip${String(index).padStart(2, '0')}`,
    url: `http://127.0.0.1:8787/storage/objects/c${index}`,
    durationMs: 1500,
  }));

async function settle() {
  for (let round = 0; round < 8; round += 1) await act(() => settleOnce());
}

function openSounds(existing: number) {
  const service = installFetch((request) => {
    if (request.path === '/servers/s1/sounds' && request.method === 'GET') return json(clips(existing));
    if (request.path === '/servers/s1/sounds/upload-session')
      return json({ uploadUrl: 'http://127.0.0.1:8787/storage/upload', fields: { key: 'k1' }, objectKey: 'k1' });
    if (request.path === '/storage/upload') return empty();
    if (request.path === '/servers/s1/sounds' && request.method === 'POST') {
      const body = request.body as { name: string; durationMs: number | null };
      return json(
        { id: 'c-new', name: body.name, url: 'http://127.0.0.1:8787/storage/objects/k1', durationMs: body.durationMs },
        201,
      );
    }
    return request.method === 'GET' ? json([]) : empty();
  });
  const store = useServerStore.getState();
  store.setServers([SERVER]);
  store.setRoles('s1', []);
  store.setMembers('s1', []);
  render(<ServerSettingsHost />);
  act(() => useShellPanels.getState().openServerPanel('s1', 'settings'));
  fireEvent.click(screen.getByRole('button', { name: 'Sound clips' }));
  return service;
}

const pick = (name: string, type = 'audio/mpeg') =>
  fireEvent.change(screen.getByTestId('sound-file'), { target: { files: [new File(['abcd'], name, { type })] } });
const errors = () =>
  useToastStore
    .getState()
    .toasts.filter((toast) => toast.type === 'error')
    .map((toast) => toast.message);

beforeEach(() => {
  usePreferencesStore.getState().setLocalePreference('en');
  signInStored(meUser('u-me'));
});

afterEach(() => {
  cleanup();
  useShellPanels.getState().closeServerPanel();
  useServerStore.getState().reset();
  clearToasts();
  duration.mockReset();
  vi.unstubAllGlobals();
});

describe('sound clips', () => {
  it('refuses a bad name or a clip over five seconds before any upload', async () => {
    const service = openSounds(2);
    await settle();
    duration.mockResolvedValue(6000);
    pick('a.wav', 'audio/wav');
    await settle();
    pick('horn.mp3');
    await settle();
    expect(errors()).toEqual([
      'No valid clip name could be derived from the file name.',
      'A clip can be at most 5 seconds long.',
    ]);
    expect(service.requests.some((request) => request.path.endsWith('/upload-session'))).toBe(false);
  });

  it('uploads a clip whose length cannot be read with a null length, named after its file, then stops at 24', async () => {
    const service = openSounds(23);
    await settle();
    expect(screen.getByText('23/24 clips used')).toBeTruthy();
    expect(screen.getAllByText('1.5 s')).toHaveLength(23);
    duration.mockResolvedValue(null);
    pick('my clip!.mp3');
    await settle();
    expect(
      service.requests.find((request) => request.method === 'POST' && request.path === '/servers/s1/sounds')?.body,
    ).toEqual({ objectKey: 'k1', name: 'myclip', durationMs: null });
    expect(screen.getByText('24/24 clips used')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Upload a clip' }) as HTMLButtonElement).disabled).toBe(true);
    expect(errors()).toEqual([]);
  });
});
