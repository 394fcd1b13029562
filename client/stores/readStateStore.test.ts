import { beforeEach, describe, expect, it, vi } from 'vitest';
import { messageApi } from '../api/messages';
import type { ReadStateSnapshot } from '../api/types';
import { useToastStore } from './toastStore';
import {
  createReadReporter,
  markMessageUnread,
  unreadTotal,
  useReadStateStore,
  type ReportableMessage,
} from './readStateStore';

const store = () => useReadStateStore.getState();

const snapshot = (channelId: string, extra: Partial<ReadStateSnapshot> = {}): ReadStateSnapshot => ({
  channelId,
  unreadCount: 0,
  firstUnreadAt: null,
  firstUnreadMessageId: null,
  lastReadAt: null,
  lastReadMessageId: null,
  ...extra,
});

const at = (minute: number) => new Date(Date.parse('2026-05-01T08:00:00Z') + minute * 60_000).toISOString();
const msg = (n: number): ReportableMessage => ({ id: `m${n}`, createdAt: at(n) });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => msg(from + i));

beforeEach(() => {
  store().reset();
});

describe('snapshots and counts', () => {
  it('applies a snapshot: the count never below 0, markers stored when present and removed when empty', () => {
    store().applySnapshot(
      snapshot('c1', {
        unreadCount: 3,
        firstUnreadAt: at(1),
        firstUnreadMessageId: 'm1',
        lastReadAt: at(0),
        lastReadMessageId: 'm0',
      }),
    );
    expect(store().counts.c1).toBe(3);
    expect(store().firstUnreadMessageId.c1).toBe('m1');
    store().applySnapshot(snapshot('c1', { unreadCount: -4, lastReadMessageId: 'm5', firstUnreadMessageId: '' }));
    expect(store().counts.c1).toBe(0);
    expect('c1' in store().firstUnreadMessageId).toBe(false);
    expect('c1' in store().firstUnreadAt).toBe(false);
    expect(store().lastReadMessageId.c1).toBe('m5');
    const before = store();
    store().applySnapshot(snapshot('c1', { unreadCount: 0, lastReadMessageId: 'm5' }));
    expect(store()).toBe(before);
  });

  it('setServerSnapshots applies each listed channel\u2019s snapshot and zeroes listed channels without one', () => {
    store().applySnapshot(snapshot('c2', { unreadCount: 5, firstUnreadMessageId: 'x', lastReadMessageId: 'y' }));
    store().applySnapshot(snapshot('elsewhere', { unreadCount: 1 }));
    store().setServerSnapshots(
      ['c1', 'c2'],
      [snapshot('c1', { unreadCount: 2 }), snapshot('not-listed', { unreadCount: 9 })],
    );
    expect(store().counts).toEqual({ c1: 2, c2: 0, elsewhere: 1 });
    expect(store().firstUnreadMessageId).toEqual({});
    expect(store().lastReadMessageId).toEqual({});
  });

  it('incrementFromMessage raises the count and sets the first-unread markers only once; clearCount keeps the markers', () => {
    store().incrementFromMessage('c1', 'm1', at(1));
    store().incrementFromMessage('c1', 'm2', at(2));
    expect(store().counts.c1).toBe(2);
    expect([store().firstUnreadMessageId.c1, store().firstUnreadAt.c1]).toEqual(['m1', at(1)]);
    store().clearCount('c1');
    expect(store().counts.c1).toBe(0);
    expect(store().firstUnreadMessageId.c1).toBe('m1');
    const before = store();
    store().clearCount('c1');
    expect(store()).toBe(before);
  });

  it('keeps the viewport of every timeline on screen; closing one leaves the others; reset leaves none', () => {
    store().setViewportState('c1', true);
    store().setViewportState('thread', false);
    const before = store();
    store().setViewportState('c1', true);
    store().clearViewportState('elsewhere');
    expect(store()).toBe(before);
    store().clearViewportState('thread');
    expect(store().viewports).toEqual({ c1: true });
    store().reset();
    expect([store().viewports, store().counts]).toEqual([{}, {}]);
  });

  it('removeChannels forgets the channels\u2019 counts and markers, so totals no longer include them', () => {
    store().applySnapshot(snapshot('c1', { unreadCount: 2, lastReadMessageId: 'm' }));
    store().applySnapshot(snapshot('c2', { unreadCount: 3 }));
    expect(unreadTotal(store().counts)).toBe(5);
    store().removeChannels(['c1']);
    expect(unreadTotal(store().counts)).toBe(3);
    expect(store().lastReadMessageId).toEqual({});
    const before = store();
    store().removeChannels(['c1', 'never-seen']);
    expect(store()).toBe(before);
  });
});

describe('read reporter', () => {
  /** A scripted service: every report waits until the test answers it. */
  function scriptedService() {
    const calls: { messageId: string; settle: (answer: ReadStateSnapshot | Error) => void }[] = [];
    const send = vi.fn(
      (channelId: string, messageId: string) =>
        new Promise<ReadStateSnapshot>((resolve, reject) => {
          calls.push({ messageId, settle: (answer) => (answer instanceof Error ? reject(answer) : resolve(answer)) });
          void channelId;
        }),
    );
    const ok = (messageId: string, extra: Partial<ReadStateSnapshot> = {}) =>
      snapshot('c1', { lastReadMessageId: messageId, lastReadAt: at(100), unreadCount: 0, ...extra });
    return { calls, send, ok };
  }
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('sends one report at a time and follows the newest message when the first one ends', async () => {
    const service = scriptedService();
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    const first = range(1, 5);
    reporter.check({ messages: first, atBottom: true });
    reporter.check({ messages: first, atBottom: true });
    const second = range(1, 6);
    reporter.check({ messages: second, atBottom: true });
    expect(service.calls.map((c) => c.messageId)).toEqual(['m5']);
    service.calls[0].settle(service.ok('m5'));
    await flush();
    expect(service.calls.map((c) => c.messageId)).toEqual(['m5', 'm6']);
    service.calls[1].settle(service.ok('m6'));
    await flush();
    expect(store().lastReadMessageId.c1).toBe('m6');
    reporter.check({ messages: second, atBottom: true, scrolled: true });
    expect(service.calls).toHaveLength(2);
  });

  it('reports nothing when not at the bottom, or when the newest message is already read', () => {
    const service = scriptedService();
    store().applySnapshot(snapshot('c1', { lastReadMessageId: 'm5', lastReadAt: at(50) }));
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    reporter.check({ messages: range(1, 6), atBottom: false });
    reporter.check({ messages: range(1, 5), atBottom: true });
    reporter.check({ messages: [], atBottom: true });
    expect(service.send).not.toHaveBeenCalled();
  });

  it('a failed report waits for a list change or a scroll, not for the next render', async () => {
    const service = scriptedService();
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    const list = range(1, 3);
    reporter.check({ messages: list, atBottom: true });
    service.calls[0].settle(new Error('offline'));
    await flush();
    reporter.check({ messages: list, atBottom: true });
    expect(service.calls).toHaveLength(1);
    reporter.check({ messages: list, atBottom: true, scrolled: true });
    expect(service.calls).toHaveLength(2);
    service.calls[1].settle(new Error('offline'));
    await flush();
    reporter.check({ messages: range(1, 4), atBottom: true });
    expect(service.calls.map((c) => c.messageId)).toEqual(['m3', 'm3', 'm4']);
  });

  it('an answer naming another message does not make the same report go out again', async () => {
    const service = scriptedService();
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    const list = range(1, 3);
    reporter.check({ messages: list, atBottom: true });
    service.calls[0].settle(service.ok('m2'));
    await flush();
    reporter.check({ messages: list, atBottom: true });
    reporter.check({ messages: list, atBottom: true, scrolled: true });
    await flush();
    expect(service.calls).toHaveLength(1);
  });

  it('never reports a message older than the read pointer, by position or, outside the list, by time', async () => {
    const service = scriptedService();
    // The service says message 40 was read at minute 40; the window after a jump ends at message 20.
    store().applySnapshot(snapshot('c1', { lastReadMessageId: 'm40', lastReadAt: at(40) }));
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    reporter.check({ messages: range(1, 20), atBottom: true });
    expect(service.send).not.toHaveBeenCalled();
    // A window past the pointer is reported.
    reporter.check({ messages: range(45, 60), atBottom: true });
    expect(service.calls.map((c) => c.messageId)).toEqual(['m60']);
    service.calls[0].settle(service.ok('m60'));
    await flush();
    // After reporting message 60, a window around message 50 stays unreported.
    reporter.check({ messages: range(30, 50), atBottom: true, scrolled: true });
    expect(service.calls).toHaveLength(1);
  });

  it('does not undo a mark-unread on the same list, and reports again once a new message arrives', async () => {
    const service = scriptedService();
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    const list = range(1, 5);
    reporter.check({ messages: list, atBottom: true });
    service.calls[0].settle(service.ok('m5'));
    await flush();
    store().applySnapshot(snapshot('c1', { unreadCount: 2, lastReadMessageId: 'm3', firstUnreadMessageId: 'm4' }));
    reporter.check({ messages: list, atBottom: true, scrolled: true });
    expect(service.calls).toHaveLength(1);
    expect(store().counts.c1).toBe(2);
    reporter.check({ messages: range(1, 6), atBottom: true });
    expect(service.calls.map((c) => c.messageId)).toEqual(['m5', 'm6']);
  });

  it('an answer that arrives after sign-out is dropped', async () => {
    const service = scriptedService();
    const reporter = createReadReporter({ channelId: 'c1', send: service.send });
    reporter.check({ messages: range(1, 2), atBottom: true });
    store().reset();
    service.calls[0].settle(service.ok('m2', { unreadCount: 0 }));
    await flush();
    expect(store().lastReadMessageId).toEqual({});
    expect(store().counts).toEqual({});
  });
});

describe('markMessageUnread', () => {
  it('applies the service\u2019s snapshot, or shows an error and changes nothing', async () => {
    vi.spyOn(messageApi, 'markUnread')
      .mockResolvedValueOnce(snapshot('c1', { unreadCount: 2, firstUnreadMessageId: 'm4', lastReadMessageId: 'm3' }))
      .mockRejectedValueOnce(new TypeError('Failed to fetch'));
    await expect(markMessageUnread('c1', 'm4')).resolves.toBe(true);
    expect(store().counts.c1).toBe(2);
    expect(store().firstUnreadMessageId.c1).toBe('m4');
    const before = store();
    await expect(markMessageUnread('c1', 'm2')).resolves.toBe(false);
    expect(store()).toBe(before);
    expect(useToastStore.getState().toasts.at(-1)?.type).toBe('error');
  });
});
