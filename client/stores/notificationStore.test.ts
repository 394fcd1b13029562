import { beforeEach, describe, expect, it } from 'vitest';
import type { NotificationItem } from '../api/types';
import { toNotificationItem } from '../api/notifications';
import { conversationUnreadNotificationCount, useNotificationStore } from './notificationStore';

function item(id: string, fields: Partial<NotificationItem> = {}): NotificationItem {
  const base = toNotificationItem({ id, type: 'user_tagged', createdAt: '2026-01-01T10:00:00.000Z', isRead: false });
  return { ...base!, ...fields };
}

const store = () => useNotificationStore.getState();

beforeEach(() => store().reset());

describe('notification store snapshots', () => {
  it('sorts newest first, drops counts of 0 or less and clamps the total', () => {
    store().applyCenterSnapshot({
      notifications: [
        item('old', { createdAt: '2026-01-01T08:00:00.000Z' }),
        item('undated', { createdAt: '' }),
        item('new', { createdAt: '2026-01-02T08:00:00.000Z' }),
      ],
      channelTagCounts: { c1: 2, c2: 0, c3: -1 },
      unreadCount: -4,
    });
    expect(store().notifications.map((entry) => entry.id)).toEqual(['new', 'old', 'undated']);
    expect(store().channelTagCounts).toEqual({ c1: 2 });
    expect(store().unreadCount).toBe(0);
    expect(store().hydrated).toBe(true);
  });

  it('counts the unread items of a replaced list, and replaces counts without touching the list', () => {
    store().setNotifications([item('a'), item('b', { isRead: true }), item('c')]);
    expect(store().unreadCount).toBe(2);
    const list = store().notifications;
    store().applyCountsSnapshot({ unreadCount: 7.9, channelTagCounts: { c1: 3, c2: 0 } });
    expect(store().notifications).toBe(list);
    expect(store().unreadCount).toBe(7);
    expect(store().channelTagCounts).toEqual({ c1: 3 });
  });

  it('reset empties everything and clears hydrated', () => {
    store().applyCenterSnapshot({ notifications: [item('a')], channelTagCounts: { c1: 1 }, unreadCount: 1 });
    store().reset();
    expect(store()).toMatchObject({ notifications: [], channelTagCounts: {}, unreadCount: 0, hydrated: false });
  });
});

describe('upserting a notification', () => {
  it.each([
    ['a new unread item', null, false, 3],
    ['a new read item', null, true, 2],
    ['an unread item over an unread one', false, false, 2],
    ['a read item over an unread one', false, true, 1],
    ['an unread item over a read one', true, false, 3],
    ['a read item over a read one', true, true, 2],
  ])('%s adjusts the total', (_label, storedRead, incomingRead, total) => {
    const stored = storedRead === null ? [] : [item('x', { isRead: storedRead })];
    store().applyCenterSnapshot({
      notifications: [item('a', { createdAt: '2026-01-03T00:00:00.000Z' }), ...stored],
      channelTagCounts: {},
      unreadCount: 2,
    });
    store().upsertNotification(item('x', { isRead: incomingRead, title: 'fresh' }));
    expect(store().unreadCount).toBe(total);
    expect(store().notifications.filter((entry) => entry.id === 'x')).toHaveLength(1);
    expect(store().notifications.find((entry) => entry.id === 'x')?.title).toBe('fresh');
  });

  it('never lowers the total below 0 and keeps the order by time', () => {
    store().setNotifications([item('x'), item('late', { createdAt: '2026-02-01T00:00:00.000Z' })]);
    store().setUnreadCount(0);
    store().upsertNotification(item('x', { isRead: true }));
    expect(store().unreadCount).toBe(0);
    store().upsertNotification(item('newest', { createdAt: '2026-03-01T00:00:00.000Z' }));
    store().upsertNotification(item('oldest', { createdAt: '2025-03-01T00:00:00.000Z' }));
    expect(store().notifications.map((entry) => entry.id)).toEqual(['newest', 'late', 'x', 'oldest']);
  });

  it('removing an item leaves the counts alone', () => {
    store().applyCenterSnapshot({
      notifications: [item('a', { channelId: 'c1' })],
      channelTagCounts: { c1: 1 },
      unreadCount: 1,
    });
    store().removeNotification('a');
    expect(store()).toMatchObject({ notifications: [], channelTagCounts: { c1: 1 }, unreadCount: 1 });
    const before = store();
    store().removeNotification('missing');
    expect(store()).toBe(before);
  });
});

describe('channel tag counts', () => {
  it('stay positive through every operation', () => {
    const s = store();
    s.setChannelTagCounts({ c1: 1, c2: 0 });
    expect(store().channelTagCounts).toEqual({ c1: 1 });
    s.incrementChannelTagCount('c1');
    s.incrementChannelTagCount('c2', 3);
    expect(store().channelTagCounts).toEqual({ c1: 2, c2: 3 });
    s.decrementChannelTagCount('c1', 2);
    s.decrementChannelTagCount('c2', 5);
    s.decrementChannelTagCount('c9');
    expect(store().channelTagCounts).toEqual({});
    s.incrementChannelTagCount('c3', -2);
    expect(store().channelTagCounts).toEqual({});
    s.setChannelTagCount('c4', 4);
    s.setChannelTagCount('c4', 0);
    s.setChannelTagCount('c5', -1);
    expect(store().channelTagCounts).toEqual({});
  });

  it('an operation that changes nothing keeps the state', () => {
    store().setChannelTagCounts({ c1: 2 });
    const before = store();
    store().setChannelTagCount('c1', 2);
    store().decrementChannelTagCount('missing');
    store().markChannelNotificationsAsRead('elsewhere');
    store().markConversationNotificationsAsRead('nobody');
    expect(store()).toBe(before);
  });
});

describe('marking read', () => {
  function seed() {
    store().applyCenterSnapshot({
      notifications: [
        item('m1', { channelId: 'c1', createdAt: '2026-01-01T10:00:05.000Z' }),
        item('m2', { channelId: 'c1', createdAt: '2026-01-01T10:00:04.000Z' }),
        item('r1', { type: 'reply', channelId: 'c1', createdAt: '2026-01-01T10:00:03.000Z' }),
        item('m3', { channelId: 'c2', createdAt: '2026-01-01T10:00:02.000Z' }),
        item('d1', {
          type: 'conversation',
          channelId: null,
          conversationId: 'd',
          createdAt: '2026-01-01T10:00:01.000Z',
        }),
        item('old', { channelId: 'c1', isRead: true, readAt: '2025-12-01T00:00:00.000Z' }),
      ],
      channelTagCounts: { c1: 2, c2: 1 },
      unreadCount: 5,
    });
  }

  it('one item: read with a time stamp, its mention count and the total drop by one', () => {
    seed();
    store().markNotificationAsRead('m1');
    const read = store().notifications.find((entry) => entry.id === 'm1')!;
    expect(read.isRead).toBe(true);
    expect(new Date(read.readAt!).toISOString()).toBe(read.readAt);
    expect(store().channelTagCounts).toEqual({ c1: 1, c2: 1 });
    expect(store().unreadCount).toBe(4);
  });

  it('reading a reply lowers the total but not the channel mention count', () => {
    seed();
    store().markNotificationAsRead('r1');
    expect(store().channelTagCounts).toEqual({ c1: 2, c2: 1 });
    expect(store().unreadCount).toBe(4);
  });

  it('an item already read, or an unknown id, changes nothing', () => {
    seed();
    const before = store();
    store().markNotificationAsRead('old');
    store().markNotificationAsRead('missing');
    expect(store()).toBe(before);
    expect(before.notifications.find((entry) => entry.id === 'old')?.readAt).toBe('2025-12-01T00:00:00.000Z');
  });

  it('a channel: its unread items read, its tag entry gone, the total down by their number', () => {
    seed();
    store().markChannelNotificationsAsRead('c1');
    expect(
      store()
        .notifications.filter((entry) => entry.channelId === 'c1')
        .every((entry) => entry.isRead),
    ).toBe(true);
    expect(store().notifications.find((entry) => entry.id === 'm3')?.isRead).toBe(false);
    expect(store().channelTagCounts).toEqual({ c2: 1 });
    expect(store().unreadCount).toBe(2);
  });

  it('a channel without listed items still loses its tag count', () => {
    store().applyCenterSnapshot({ notifications: [], channelTagCounts: { c7: 3 }, unreadCount: 3 });
    store().markChannelNotificationsAsRead('c7');
    expect(store().channelTagCounts).toEqual({});
    expect(store().unreadCount).toBe(3);
  });

  it('a conversation, then everything', () => {
    seed();
    expect(conversationUnreadNotificationCount(store(), 'd')).toBe(1);
    store().markConversationNotificationsAsRead('d');
    expect(conversationUnreadNotificationCount(store(), 'd')).toBe(0);
    expect(store().unreadCount).toBe(4);
    expect(store().channelTagCounts).toEqual({ c1: 2, c2: 1 });
    store().markAllNotificationsAsRead();
    expect(store().notifications.every((entry) => entry.isRead && entry.readAt)).toBe(true);
    expect(store()).toMatchObject({ channelTagCounts: {}, unreadCount: 0 });
  });

  it('the total never falls below 0 when the service counted fewer than the list holds', () => {
    seed();
    store().setUnreadCount(1);
    store().markChannelNotificationsAsRead('c1');
    expect(store().unreadCount).toBe(0);
    store().markNotificationAsRead('m3');
    expect(store().unreadCount).toBe(0);
  });
});
