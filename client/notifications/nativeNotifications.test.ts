import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { NotificationItem } from '../api/types';
import { installTestHost } from '../host/testHost';
import {
  composeNotificationBody,
  composeNotificationTitle,
  normalizeNotificationBody,
  notificationActionsEnabled,
  readNotificationClickData,
  registerNotificationClickHandler,
  resetNativeNotificationsForTests,
  setUpNativeNotifications,
  showNativeNotification,
} from './nativeNotifications';

function item(fields: Partial<NotificationItem> = {}): NotificationItem {
  return {
    id: 'n-1',
    type: 'channelTag',
    rawType: 'channelTag',
    friendshipId: null,
    serverId: 's-1',
    serverName: 'Crew',
    channelId: 'c-1',
    channelName: 'general',
    messageId: 'm-1',
    conversationId: null,
    conversationName: null,
    conversationMessageId: null,
    actorId: 'u-2',
    actorDisplayName: 'Ada',
    actorAvatarUrl: null,
    title: null,
    body: 'hello there',
    preview: null,
    isRead: false,
    createdAt: '2026-01-01T00:00:00Z',
    readAt: null,
    ...fields,
  };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

/** A host whose window is hidden in the tray and whose notification server has actions. */
function hostInTray(overrides: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  let nextId = 1;
  return installTestHost({
    'window.isFocused': () => false,
    'window.isVisible': () => false,
    'window.isMinimized': () => false,
    'window.unminimize': () => null,
    'window.show': () => null,
    'window.setFocus': () => null,
    'window.requestUserAttention': () => null,
    'notification.isPermissionGranted': () => true,
    'notification.requestPermission': () => 'granted',
    'notification.registerActionTypes': () => null,
    'notification.notify': () => nextId++,
    ...overrides,
  });
}

beforeEach(() => resetNativeNotificationsForTests());
afterEach(() => {
  delete window.corvane;
});

describe('notification text', () => {
  it('composes the title from the actor and the conversation or server', () => {
    const cases: Array<[Partial<NotificationItem>, string]> = [
      [{}, 'Ada · Crew'],
      [{ conversationName: ' Trip ', serverName: 'Crew' }, 'Ada · Trip'],
      [{ actorDisplayName: '  ', serverName: null }, 'Corvane'],
      [{ actorDisplayName: null, serverName: ' ' }, 'Corvane'],
    ];
    for (const [fields, title] of cases) expect(composeNotificationTitle(item(fields))).toBe(title);
  });

  it('prefixes the channel or conversation and falls back through body, title and the default', () => {
    const cases: Array<[Partial<NotificationItem>, string]> = [
      [{}, '#general: hello there'],
      [{ channelName: null, conversationName: 'Trip' }, 'Trip: hello there'],
      [{ channelName: null, body: null, title: 'A title' }, 'A title'],
      [{ channelName: null, body: null, title: null }, 'New notification'],
      [{ channelName: null, body: '', title: 'ignored' }, 'New notification'],
      [{ channelName: null, body: '  \n\t ' }, 'New notification'],
      [{ channelName: null, conversationName: null, body: 'corvane-invite:AbC123' }, 'Sent you a server invite.'],
      [{ body: 'a \n\n  b' }, '#general: a b'],
    ];
    for (const [fields, body] of cases) expect(composeNotificationBody(item(fields))).toBe(body);
  });

  it('cuts long bodies to 180 characters on whole emoji', () => {
    const long = 'x'.repeat(500);
    expect(normalizeNotificationBody(long)).toBe(`${'x'.repeat(179)}…`);
    // The cut falls right after a space: it goes before the ellipsis.
    expect(normalizeNotificationBody(`${'x'.repeat(178)}   ${'y'.repeat(50)}`)).toBe(`${'x'.repeat(178)}…`);
    const emoji = '😀'.repeat(300);
    const cut = normalizeNotificationBody(emoji);
    expect(Array.from(cut)).toHaveLength(180);
    expect(cut).toBe(`${'😀'.repeat(179)}…`);
    // No lone surrogate anywhere in the result.
    expect(cut).not.toMatch(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/);
    expect(normalizeNotificationBody('😀'.repeat(180))).toBe('😀'.repeat(180));
  });

  it('reads click data only from notification extras', () => {
    expect(
      readNotificationClickData({ kind: 'notification', notificationId: 'n', serverId: 's', channelId: 5 }),
    ).toEqual({
      notificationId: 'n',
      friendshipId: null,
      serverId: 's',
      channelId: null,
      messageId: null,
      conversationId: null,
      conversationMessageId: null,
    });
    for (const extra of [
      null,
      'x',
      { kind: 'other', notificationId: 'n' },
      { kind: 'notification', notificationId: 1 },
    ]) {
      expect(readNotificationClickData(extra)).toBeNull();
    }
  });
});

describe('inside the host', () => {
  it('shows a notification while the window is in the tray, with the open action and the click data', async () => {
    const host = hostInTray();
    await setUpNativeNotifications();
    expect(notificationActionsEnabled()).toBe(true);
    expect(host.callsOf('notification.registerActionTypes')[0].args).toEqual({
      types: [{ id: 'corvane-notification-actions', actions: [{ id: 'open-notification', title: 'Open' }] }],
    });

    expect(await showNativeNotification(item())).toBe(true);
    expect(host.callsOf('notification.notify')[0].args).toEqual({
      title: 'Ada · Crew',
      body: '#general: hello there',
      autoCancel: true,
      extra: {
        kind: 'notification',
        notificationId: 'n-1',
        friendshipId: null,
        serverId: 's-1',
        channelId: 'c-1',
        messageId: 'm-1',
        conversationId: null,
        conversationMessageId: null,
      },
      actionTypeId: 'corvane-notification-actions',
    });
  });

  it('stays quiet while the page and window are in front, and without permission', async () => {
    const host = hostInTray({ 'window.isFocused': () => true, 'window.isVisible': () => true });
    await setUpNativeNotifications();
    window.dispatchEvent(new Event('focus'));
    expect(await showNativeNotification(item())).toBe(false);
    // The window loses the focus: now it shows, but permission is refused.
    host.answers['window.isFocused'] = () => false;
    host.answers['notification.isPermissionGranted'] = () => false;
    host.answers['notification.requestPermission'] = () => 'denied';
    expect(await showNativeNotification(item())).toBe(false);
    expect(host.callsOf('notification.requestPermission')).toHaveLength(1);
    expect(host.callsOf('notification.notify')).toHaveLength(0);
  });

  it('delivers a click to the current handler after bringing the window forward', async () => {
    const host = hostInTray({ 'window.isMinimized': () => true });
    await setUpNativeNotifications();
    const first = vi.fn();
    const second = vi.fn();
    const unregisterFirst = registerNotificationClickHandler(first);
    const unregisterSecond = registerNotificationClickHandler(second);
    unregisterFirst(); // no longer current: leaves the second in place

    host.emit('notification://action', {
      actionId: 'open-notification',
      notification: {
        id: 1,
        title: 't',
        body: 'b',
        extra: { kind: 'notification', notificationId: 'n-9' },
        actionTypeId: null,
      },
    });
    await vi.waitFor(() => expect(second).toHaveBeenCalledTimes(1));
    expect(second.mock.calls[0][0]).toMatchObject({ notificationId: 'n-9' });
    expect(first).not.toHaveBeenCalled();
    const order = host.calls
      .map((c) => c.name)
      .filter((n) => ['window.unminimize', 'window.show', 'window.setFocus'].includes(n));
    expect(order).toEqual(['window.unminimize', 'window.show', 'window.setFocus']);

    unregisterSecond();
    host.emit('notification://action', {
      actionId: 'default',
      notification: {
        id: 2,
        title: 't',
        body: 'b',
        extra: { kind: 'notification', notificationId: 'n-10' },
        actionTypeId: null,
      },
    });
    await flush();
    expect(second).toHaveBeenCalledTimes(1);
  });

  it('still shows notifications, without the action, where action types are refused', async () => {
    const host = hostInTray({
      'notification.registerActionTypes': () => {
        throw 'the notification server shows no actions';
      },
    });
    await setUpNativeNotifications();
    expect(notificationActionsEnabled()).toBe(false);
    expect(host.listenerCount('notification://action')).toBe(0);
    expect(await showNativeNotification(item())).toBe(true);
    expect(host.callsOf('notification.notify')[0].args).not.toHaveProperty('actionTypeId');
  });

  it('reports false when showing fails', async () => {
    hostInTray({
      'notification.notify': () => {
        throw 'the notification server refused';
      },
    });
    await setUpNativeNotifications();
    expect(await showNativeNotification(item())).toBe(false);
  });
});

describe('outside the host', () => {
  it('never shows a native notification', async () => {
    await setUpNativeNotifications();
    expect(await showNativeNotification(item())).toBe(false);
  });
});
