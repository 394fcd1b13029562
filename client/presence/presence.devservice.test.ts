// @vitest-environment node
// Presence operations against the real local service: choosing a status (and undoing it when the
// service refuses), the custom status, the auto-away delay and the push after a connection.
import { afterAll, beforeEach, describe, expect, it } from 'vitest';
import { installMemoryStorage } from '../test/devservice';
import { clearToasts, resetStores, toastTexts } from '../test/storeHelpers';
import { DEMO_PASSWORD, useTestService } from '../test/serviceSession';
import { authApi, serverApi } from '../api';
import { clearStoredSession, writeSignedInSession } from '../session/tokenStorage';
import { useAuthStore } from '../stores/authStore';
import { useConnectionStore } from '../stores/connectionStore';
import { usePresenceStore } from '../stores/presenceStore';
import { useServerStore } from '../stores/serverStore';
import {
  changeAutoIdleMinutes,
  loadPresence,
  pushPreferredStatus,
  removeCustomStatus,
  reportActivity,
  saveCustomStatus,
  setPresenceStatus,
} from './operations';

installMemoryStorage();

const svc = useTestService();
const { control } = svc;
let userId: string;
let serverIds: string[];

const fail = (path: string, method: string) =>
  control('POST', '/__test/failures', { path, method, status: 500, count: 1 });
const serviceUser = () => svc.service.context.world.users.get(userId)!;
const ownMemberStatuses = () =>
  serverIds.map((id) => useServerStore.getState().members[id].find((m) => m.userId === userId)!.status);

afterAll(() => {
  clearStoredSession();
});

beforeEach(async () => {
  await control('DELETE', '/__test/failures');
  resetStores(usePresenceStore, useServerStore);
  clearToasts();
  const session = await authApi.login('deniz', DEMO_PASSWORD);
  writeSignedInSession(session);
  useAuthStore.setState({ user: session.user, isAuthenticated: true });
  userId = session.user.id;
  const servers = await serverApi.getAll();
  serverIds = servers.slice(0, 2).map((server) => server.id);
  for (const id of serverIds) useServerStore.getState().setMembers(id, await serverApi.getMembers(id));
  useConnectionStore.setState({ status: 'connected' });
  await control('DELETE', '/__test/requests');
});

describe('choosing a status', () => {
  it('shows invisible to the user, offline in the own record and member entries, and stores it on the service', async () => {
    const done = setPresenceStatus('invisible');
    // Applied before the service answers.
    expect(usePresenceStore.getState()).toMatchObject({ preference: 'invisible', isSavingStatus: true });
    expect(useAuthStore.getState().user?.status).toBe('offline');
    await done;
    expect(usePresenceStore.getState()).toMatchObject({ preference: 'invisible', isSavingStatus: false });
    expect(localStorage.getItem('presencePreference')).toBe('invisible');
    expect(ownMemberStatuses()).toEqual(['offline', 'offline']);
    expect(serviceUser().manualStatus).toBe('invisible');

    await setPresenceStatus(null);
    expect(serviceUser().manualStatus).toBeNull();
    expect(localStorage.getItem('presencePreference')).toBeNull();
    expect(useAuthStore.getState().user?.status).toBe('online');
    expect(toastTexts()).toEqual([]);
  });

  it('restores the previous choice with a toast when the service refuses', async () => {
    await setPresenceStatus('dnd');
    await fail('/api/presence/me/status', 'PUT');
    await setPresenceStatus('idle');
    expect(usePresenceStore.getState()).toMatchObject({ preference: 'dnd', isSavingStatus: false });
    expect(localStorage.getItem('presencePreference')).toBe('dnd');
    expect(ownMemberStatuses()).toEqual(['dnd', 'dnd']);
    expect(serviceUser().manualStatus).toBe('dnd');
    expect(toastTexts()).toEqual(['Status could not be updated.']);
  });

  it('lets only the newest of two overlapping choices decide', async () => {
    await control('POST', '/__test/failures', {
      path: '/api/presence/me/status',
      method: 'PUT',
      status: 500,
      delayMs: 150,
      count: 1,
    });
    const first = setPresenceStatus('dnd');
    const second = setPresenceStatus('idle');
    await Promise.all([first, second]);
    expect(usePresenceStore.getState()).toMatchObject({ preference: 'idle', isSavingStatus: false });
    expect(toastTexts()).toEqual([]);
  });

  it('sends quick successive choices in order, so the service ends on the last one', async () => {
    await control('POST', '/__test/failures', {
      path: '/api/presence/me/status',
      method: 'PUT',
      delayMs: 200,
      count: 1,
    });
    const first = setPresenceStatus('dnd');
    await new Promise((resolve) => setTimeout(resolve, 20));
    const second = setPresenceStatus('idle');
    await Promise.all([first, second]);
    expect(serviceUser().manualStatus).toBe('idle');
    expect(usePresenceStore.getState()).toMatchObject({ preference: 'idle', isSavingStatus: false });
  });
});

describe('custom status', () => {
  it('saves trimmed fields with the expiry, clears when both are blank, and keeps the editor open on failure', async () => {
    await saveCustomStatus({ text: '  Deep work ', emoji: ' 🎧 ', expiresAt: '2099-01-01T10:00:00.000Z' });
    expect(usePresenceStore.getState()).toMatchObject({
      customStatusText: 'Deep work',
      customStatusEmoji: '🎧',
      customStatusExpiresAt: '2099-01-01T10:00:00.000Z',
    });
    expect((await svc.requests()).find((r) => r.method === 'PUT')?.body).toEqual({
      text: 'Deep work',
      emoji: '🎧',
      expiresAt: '2099-01-01T10:00:00.000Z',
    });

    await saveCustomStatus({ text: 'Only text', emoji: '  ', expiresAt: null });
    expect(usePresenceStore.getState()).toMatchObject({
      customStatusText: 'Only text',
      customStatusEmoji: null,
      customStatusExpiresAt: null,
    });

    await fail('/api/presence/me/custom-status', 'DELETE');
    await expect(saveCustomStatus({ text: '   ', emoji: '', expiresAt: null })).rejects.toBeTruthy();
    expect(usePresenceStore.getState().customStatusText).toBe('Only text');
    expect(toastTexts()).toEqual(['The custom status could not be saved.']);

    await saveCustomStatus({ text: ' ', emoji: ' ', expiresAt: null });
    expect(usePresenceStore.getState()).toMatchObject({ customStatusText: null, customStatusEmoji: null });
    expect(serviceUser().customStatusText).toBeNull();
  });

  it('reports a refused save and leaves the stored status alone', async () => {
    await fail('/api/presence/me/custom-status', 'PUT');
    await expect(saveCustomStatus({ text: 'Away', emoji: '', expiresAt: null })).rejects.toBeTruthy();
    expect(usePresenceStore.getState().customStatusText).toBeNull();
    expect(toastTexts()).toEqual(['The custom status could not be saved.']);
    await expect(removeCustomStatus()).resolves.toBeUndefined();
  });
});

describe('auto-away delay', () => {
  it('shows a new delay at once and keeps it when saved', async () => {
    const done = changeAutoIdleMinutes(30);
    expect(usePresenceStore.getState().autoIdleMinutes).toBe(30);
    await done;
    expect(serviceUser().autoIdleMinutes).toBe(30);
    await control('DELETE', '/__test/requests');
    await changeAutoIdleMinutes(30);
    expect(await svc.requests()).toEqual([]);
  });

  it('returns to the previous delay with a toast when the service refuses', async () => {
    await fail('/api/presence/me/auto-idle', 'PUT');
    await changeAutoIdleMinutes(30);
    expect(usePresenceStore.getState().autoIdleMinutes).toBe(10);
    expect(toastTexts()).toEqual(['The auto away delay could not be saved.']);
  });
});

describe('service record, idle reports and the push after connecting', () => {
  it('loads the record, and ignores a failed load', async () => {
    Object.assign(serviceUser(), { manualStatus: 'dnd', customStatusText: 'Busy', autoIdleMinutes: 20 });
    await loadPresence();
    expect(usePresenceStore.getState()).toMatchObject({
      preference: 'dnd',
      customStatusText: 'Busy',
      autoIdleMinutes: 20,
    });
    await fail('/api/presence/me', 'GET');
    await expect(loadPresence()).resolves.toBeUndefined();
    expect(usePresenceStore.getState().preference).toBe('dnd');
  });

  it('reports idleness once per change and shows it without a preference', async () => {
    reportActivity(true);
    reportActivity(true);
    expect(usePresenceStore.getState().isIdle).toBe(true);
    expect(useAuthStore.getState().user?.status).toBe('idle');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(serviceUser().isIdle).toBe(true);
    reportActivity(false);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect((await svc.requests()).filter((r) => r.path === '/api/presence/idle').map((r) => r.body)).toEqual([
      { isIdle: true },
      { isIdle: false },
    ]);
    expect(useAuthStore.getState().user?.status).toBe('online');
  });

  it('pushes the stored preference with PATCH /users/me, and sends nothing without one', async () => {
    await pushPreferredStatus();
    expect(await svc.requests()).toEqual([]);
    localStorage.setItem('presencePreference', 'invisible');
    await pushPreferredStatus();
    const sent = await svc.requests();
    expect(sent.map((r) => [r.method, r.path, r.body])).toEqual([['PATCH', '/api/users/me', { status: 'invisible' }]]);
    expect(ownMemberStatuses()).toEqual(['offline', 'offline']);
    localStorage.setItem('presencePreference', 'dnd');
    await fail('/api/users/me', 'PATCH');
    await expect(pushPreferredStatus()).resolves.toBeUndefined();
  });
});

describe('answers that arrive after sign-out', () => {
  it('change nothing for the next session', async () => {
    await control('POST', '/__test/failures', {
      path: '/api/presence/me/status',
      method: 'PUT',
      delayMs: 150,
      count: 1,
    });
    const choice = setPresenceStatus('dnd');
    // Signing out resets the store (and forgets the stored preference) while the answer is on its way.
    useAuthStore.setState({ user: null, isAuthenticated: false });
    usePresenceStore.getState().reset();
    await choice;
    expect(usePresenceStore.getState()).toMatchObject({ preference: null, isSavingStatus: false });
    expect(localStorage.getItem('presencePreference')).toBeNull();
  });
});
