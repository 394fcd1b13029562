// Presence rules that need no service: the stored preference, the own shown status, the custom
// status expiry, the inactivity watch, the tray bridge and the presence hub events.
import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { presenceApi } from '../api';
import { installTestHost } from '../host/testHost';
import { presenceEventHandlers } from '../realtime/presenceEvents';
import { useAuthStore } from '../stores/authStore';
import { useConnectionStore, type ConnectionStatus } from '../stores/connectionStore';
import { useConversationStore } from '../stores/conversationStore';
import { useFriendsStore } from '../stores/friendsStore';
import { readStoredPreference, usePresenceStore } from '../stores/presenceStore';
import { useServerStore } from '../stores/serverStore';
import { customStatusExpiresAt, type CustomStatusExpiry } from './expiry';
import { useInactivityWatch } from './hooks';
import { INACTIVITY_CHECK_INTERVAL_MS, startInactivityWatch } from './inactivity';
import { effectiveStatus, normalizeStatus, type PresencePreference, type ShownStatus } from './status';
import { handleTrayAction, startTrayBridge } from './trayBridge';
import { memberRecord, userRecord } from '../test/records';

/** The signed-in user of these tests. */
const me = () => userRecord('me', { displayName: 'Me', email: '' });

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  usePresenceStore.getState().reset();
  localStorage.clear();
});

describe('stored preference', () => {
  const cases: [string | null, PresencePreference | null][] = [
    ['online', 'online'],
    ['idle', 'idle'],
    ['dnd', 'dnd'],
    ['invisible', 'invisible'],
    ['away', null],
    ['offline', null],
    ['DND', null],
    [' dnd', null],
    ['', null],
    [null, null],
  ];
  it.each(cases)('%j reads as %j', (stored, expected) => {
    if (stored !== null) localStorage.setItem('presencePreference', stored);
    expect(readStoredPreference()).toBe(expected);
  });

  it('is written by setPreference and applyServerState, removed for automatic and by reset', () => {
    const store = usePresenceStore.getState();
    store.setPreference('dnd');
    expect(localStorage.getItem('presencePreference')).toBe('dnd');
    store.setPreference(null);
    expect(localStorage.getItem('presencePreference')).toBeNull();
    store.applyServerState({
      manualStatus: 'idle',
      customStatusText: 'Lunch',
      customStatusEmoji: '🍜',
      customStatusExpiresAt: null,
      autoIdleMinutes: 30,
    });
    expect(localStorage.getItem('presencePreference')).toBe('idle');
    expect(usePresenceStore.getState()).toMatchObject({
      preference: 'idle',
      customStatusText: 'Lunch',
      customStatusEmoji: '🍜',
      autoIdleMinutes: 30,
    });
    usePresenceStore.getState().reset();
    expect(localStorage.getItem('presencePreference')).toBeNull();
    expect(usePresenceStore.getState()).toMatchObject({
      preference: null,
      customStatusText: null,
      autoIdleMinutes: 10,
      isIdle: false,
    });
  });
});

describe('effectiveStatus', () => {
  const cases: [ConnectionStatus, PresencePreference | null, boolean, ShownStatus][] = [
    ['connected', null, false, 'online'],
    ['connected', null, true, 'idle'],
    ['connecting', null, true, 'idle'],
    ['connected', 'dnd', true, 'dnd'],
    ['connected', 'invisible', false, 'invisible'],
    ['connecting', 'online', true, 'online'],
    ['error', null, true, 'offline'],
    ['error', 'dnd', false, 'offline'],
    ['disconnected', 'invisible', false, 'offline'],
  ];
  it.each(cases)('hub %s, preference %s, idle %s: %s', (hub, preference, idle, expected) => {
    expect(effectiveStatus(hub, preference, idle)).toBe(expected);
  });

  it('shows other users as online, idle, dnd or offline', () => {
    expect(['online', 'idle', 'dnd', 'invisible', 'away', '', null, 7].map(normalizeStatus)).toEqual([
      'online',
      'idle',
      'dnd',
      'offline',
      'offline',
      'offline',
      'offline',
      'offline',
    ]);
  });
});

describe('custom status expiry', () => {
  const local = (h: number, m: number, s: number, ms: number) => new Date(2026, 4, 14, h, m, s, ms);
  const cases: [CustomStatusExpiry, Date, Date | null][] = [
    ['never', local(10, 0, 0, 0), null],
    ['30m', local(10, 0, 0, 0), local(10, 30, 0, 0)],
    ['1h', local(23, 30, 0, 0), new Date(local(23, 30, 0, 0).getTime() + 3_600_000)],
    ['4h', local(10, 15, 0, 0), local(14, 15, 0, 0)],
    ['today', local(10, 0, 0, 0), local(23, 59, 59, 999)],
    ['today', local(23, 59, 59, 998), local(23, 59, 59, 999)],
    // The end of the day is not after now: an hour from now instead.
    ['today', local(23, 59, 59, 999), new Date(local(23, 59, 59, 999).getTime() + 3_600_000)],
  ];
  it.each(cases)('%s from %s', (choice, now, expected) => {
    const value = customStatusExpiresAt(choice, now);
    expect(value).toBe(expected === null ? null : expected.toISOString());
    if (value !== null) expect(value).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
});

describe('inactivity watch', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  it('reports idle at the first check after the delay without input, and active again on input', () => {
    const reports: boolean[] = [];
    const stop = startInactivityWatch({ minutes: 10, onChange: (idle) => reports.push(idle) });
    vi.advanceTimersByTime(10 * 60_000 - INACTIVITY_CHECK_INTERVAL_MS);
    expect(reports).toEqual([]);
    // Input just before the delay ran out postpones it.
    window.dispatchEvent(new MouseEvent('mousemove'));
    vi.advanceTimersByTime(10 * 60_000 - INACTIVITY_CHECK_INTERVAL_MS);
    expect(reports).toEqual([]);
    vi.advanceTimersByTime(2 * INACTIVITY_CHECK_INTERVAL_MS);
    expect(reports).toEqual([true]);
    vi.advanceTimersByTime(5 * 60_000);
    expect(reports).toEqual([true]);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'b' }));
    expect(reports).toEqual([true, false]);
    vi.advanceTimersByTime(10 * 60_000);
    document.dispatchEvent(new Event('visibilitychange'));
    expect(reports).toEqual([true, false, true, false]);
    stop();
    vi.advanceTimersByTime(60 * 60_000);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'c' }));
    expect(reports).toEqual([true, false, true, false]);
  });

  it('does not watch with a delay of 0', () => {
    const onChange = vi.fn();
    const stop = startInactivityWatch({ minutes: 0, onChange });
    vi.advanceTimersByTime(24 * 60 * 60_000);
    expect(onChange).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
    stop();
  });
});

describe('auto-away in the workspace', () => {
  afterEach(() => {
    useAuthStore.setState({ user: null, isAuthenticated: false });
    useConnectionStore.getState().reset();
  });

  it('marks the user away after the stored delay, back on input, restarts on a new delay and ends an away spell when turned off', () => {
    vi.useFakeTimers();
    const reportIdle = vi.spyOn(presenceApi, 'reportIdle').mockResolvedValue(undefined);
    useAuthStore.setState({ user: me(), isAuthenticated: true });
    useConnectionStore.setState({ status: 'connected' });
    usePresenceStore.setState({ autoIdleMinutes: 5 });
    const { unmount } = renderHook(() => useInactivityWatch());
    act(() => vi.advanceTimersByTime(5 * 60_000 + INACTIVITY_CHECK_INTERVAL_MS));
    expect(usePresenceStore.getState().isIdle).toBe(true);
    expect(useAuthStore.getState().user?.status).toBe('idle');
    act(() => window.dispatchEvent(new Event('wheel')));
    expect(usePresenceStore.getState().isIdle).toBe(false);
    expect(useAuthStore.getState().user?.status).toBe('online');

    act(() => usePresenceStore.setState({ autoIdleMinutes: 20 }));
    act(() => vi.advanceTimersByTime(10 * 60_000));
    expect(usePresenceStore.getState().isIdle).toBe(false);
    act(() => vi.advanceTimersByTime(10 * 60_000 + INACTIVITY_CHECK_INTERVAL_MS));
    expect(usePresenceStore.getState().isIdle).toBe(true);
    act(() => usePresenceStore.setState({ autoIdleMinutes: 0 }));
    expect(usePresenceStore.getState().isIdle).toBe(false);
    expect(reportIdle.mock.calls).toEqual([[true], [false], [true], [false]]);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

const member = (userId: string, status: string) => memberRecord(userId, { displayName: userId, status });

describe('presence hub events', () => {
  beforeEach(() => {
    useAuthStore.setState({ user: me(), isAuthenticated: true });
    useServerStore.setState({
      members: { s1: [member('me', 'online'), member('ayse', 'online')], s2: [member('ayse', 'online')] },
    });
    useFriendsStore.setState({
      friends: [{ userId: 'ayse', username: 'ayse', displayName: 'Ayşe', avatarUrl: null, status: 'online' }] as never,
    });
    const person = (userId: string) => ({
      userId,
      username: userId,
      displayName: userId,
      avatarUrl: null,
      status: 'online',
      isOwner: false,
    });
    const conversation = (id: string, userIds: string[]) => ({
      id,
      type: 'direct',
      name: null,
      members: userIds.map(person),
      lastMessage: null,
      lastMessageAt: null,
      updatedAt: '2026-01-01T00:00:00Z',
    });
    useConversationStore
      .getState()
      .setConversationSummaries([conversation('dm', ['me', 'ayse']), conversation('other', ['me', 'mert'])] as never);
  });
  afterEach(() => {
    useConversationStore.getState().reset();
    useServerStore.getState().reset();
    useFriendsStore.getState().reset();
    useAuthStore.setState({ user: null, isAuthenticated: false });
  });

  const memberOf = (serverId: string, userId: string) =>
    useServerStore.getState().members[serverId].find((entry) => entry.userId === userId)!;
  const conversationStatus = (conversationId: string, userId: string) =>
    useConversationStore.getState().summaries[conversationId].members.find((entry) => entry.userId === userId)!.status;

  it('moves every kind of status change into the conversation members, so a direct row shows the live dot', () => {
    const untouched = useConversationStore.getState().summaries.other;
    for (const [event, status] of [
      ['PresenceChanged', 'idle'],
      ['FriendPresenceChanged', 'offline'],
      ['PresenceStateChanged', 'dnd'],
    ] as const) {
      presenceEventHandlers[event]({ userId: 'ayse', status });
      expect(conversationStatus('dm', 'ayse')).toBe(status);
    }
    expect(useConversationStore.getState().summaries.other).toBe(untouched);
    const before = useConversationStore.getState();
    presenceEventHandlers.FriendPresenceChanged({ userId: 'ayse', status: 'dnd' });
    expect(useConversationStore.getState()).toBe(before);
  });

  it('moves statuses into every member list and the friends list; malformed payloads change nothing', () => {
    presenceEventHandlers.PresenceChanged({ userId: 'ayse', status: 'idle' });
    expect([
      memberOf('s1', 'ayse').status,
      memberOf('s2', 'ayse').status,
      useFriendsStore.getState().friends[0].status,
    ]).toEqual(['idle', 'idle', 'online']);
    presenceEventHandlers.FriendPresenceChanged({ userId: 'ayse', status: 'dnd' });
    expect([memberOf('s1', 'ayse').status, useFriendsStore.getState().friends[0].status]).toEqual(['dnd', 'dnd']);
    const before = useServerStore.getState();
    presenceEventHandlers.PresenceChanged({ userId: 'ayse' });
    presenceEventHandlers.FriendPresenceChanged({ status: 'idle' });
    expect(useServerStore.getState()).toBe(before);
  });

  it('takes the custom status into the member lists, and into the presence store only for the user', () => {
    presenceEventHandlers.PresenceStateChanged({
      userId: 'ayse',
      status: 'online',
      customStatusText: 'Reading',
      customStatusEmoji: '📚',
    });
    expect(memberOf('s1', 'ayse')).toMatchObject({ customStatusText: 'Reading', customStatusEmoji: '📚' });
    expect(usePresenceStore.getState().customStatusText).toBeNull();

    usePresenceStore.setState({ customStatusExpiresAt: '2030-01-01T00:00:00.000Z' });
    presenceEventHandlers.PresenceStateChanged({
      userId: 'me',
      status: 'dnd',
      customStatusText: 'Focus',
      customStatusEmoji: null,
    });
    expect(usePresenceStore.getState()).toMatchObject({
      customStatusText: 'Focus',
      customStatusEmoji: null,
      customStatusExpiresAt: '2030-01-01T00:00:00.000Z',
    });
    expect(memberOf('s1', 'me')).toMatchObject({ status: 'dnd', customStatusText: 'Focus', customStatusEmoji: null });
    // Cleared elsewhere: text and emoji gone, and with them the expiry.
    presenceEventHandlers.PresenceStateChanged({ userId: 'me', status: 'dnd' });
    expect(usePresenceStore.getState()).toMatchObject({
      customStatusText: null,
      customStatusEmoji: null,
      customStatusExpiresAt: null,
    });
    expect(memberOf('s1', 'me').customStatusText).toBeNull();
  });
});

describe('tray bridge', () => {
  let stopBridge: (() => void) | null = null;
  afterEach(() => {
    stopBridge?.();
    stopBridge = null;
    delete (window as { corvane?: unknown }).corvane;
    useAuthStore.setState({ user: null, isAuthenticated: false });
  });

  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('syncs the sign-in state and the preference as tray values, keeping the last check mark after sign-out', async () => {
    const host = installTestHost({ sync_tray_menu_state: () => null });
    useAuthStore.setState({ isAuthenticated: true });
    usePresenceStore.getState().setPreference('dnd');
    stopBridge = startTrayBridge();
    usePresenceStore.getState().setPreference('invisible');
    await flush();
    usePresenceStore.getState().setPreference(null);
    await flush();
    // Sign-out: the auth flag and the reset preference change together; one sync follows.
    useAuthStore.setState({ isAuthenticated: false });
    usePresenceStore.getState().reset();
    await flush();
    expect(host.callsOf('sync_tray_menu_state').map((call) => call.args)).toEqual([
      { isAuthenticated: true, presencePreference: 'dnd' },
      { isAuthenticated: true, presencePreference: 'offline' },
      { isAuthenticated: true, presencePreference: 'online' },
      { isAuthenticated: false, presencePreference: 'online' },
    ]);
  });

  it('carries out tray choices: the tray offline is invisible, logout signs out', async () => {
    const host = installTestHost({ sync_tray_menu_state: () => null });
    const logout = vi.fn(async () => {});
    useAuthStore.setState({ isAuthenticated: true, logout });
    const setStatus = vi.spyOn(presenceApi, 'setStatus').mockImplementation(async (manualStatus) => ({
      manualStatus,
      customStatusText: null,
      customStatusEmoji: null,
      customStatusExpiresAt: null,
      autoIdleMinutes: 10,
    }));
    stopBridge = startTrayBridge();
    await flush();
    host.emit('corvane://tray-action', { kind: 'setPresence', presence: 'offline' });
    await vi.waitFor(() => expect(usePresenceStore.getState().preference).toBe('invisible'));
    await flush();
    expect(setStatus).toHaveBeenCalledWith('invisible');
    expect(usePresenceStore.getState().preference).toBe('invisible');
    expect(host.callsOf('sync_tray_menu_state').at(-1)?.args).toEqual({
      isAuthenticated: true,
      presencePreference: 'offline',
    });
    host.emit('corvane://tray-action', { kind: 'setPresence', presence: 'away' });
    handleTrayAction({ kind: 'setPresence', presence: 'invisible' } as never);
    expect(setStatus).toHaveBeenCalledTimes(1);
    host.emit('corvane://tray-action', { kind: 'logout', presence: null });
    expect(logout).toHaveBeenCalledTimes(1);
    // Signed out: late tray choices change nothing.
    useAuthStore.setState({ isAuthenticated: false });
    host.emit('corvane://tray-action', { kind: 'logout', presence: null });
    host.emit('corvane://tray-action', { kind: 'setPresence', presence: 'dnd' });
    expect(logout).toHaveBeenCalledTimes(1);
    expect(setStatus).toHaveBeenCalledTimes(1);
  });
});
