import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelMessage } from '../api/types';
import { useAuthStore } from '../stores/authStore';
import { useMessageStore } from '../stores/messageStore';
import { useReadStateStore } from '../stores/readStateStore';
import { registerChatEvents } from './events';
import { dropFrameBatch, FRAME_FALLBACK_MS } from './frameBatch';
import { ListenerScope, type EventSource } from './scope';

/** Stands in for the hub connection: delivers a method's payload to its listeners. */
function hubSource() {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const source: EventSource = {
    on: (method, handler) => void (listeners.get(method) ?? listeners.set(method, new Set()).get(method)!).add(handler),
    off: (method, handler) => void listeners.get(method)?.delete(handler),
  };
  return {
    source,
    deliver: (method: string, payload: unknown) => listeners.get(method)?.forEach((handler) => handler(payload)),
  };
}

const message = (id: string, content = id): ChannelMessage =>
  ({
    id,
    channelId: 'c1',
    authorId: 'other',
    authorDisplayName: 'Other',
    authorUsername: 'other',
    authorAvatarUrl: null,
    content,
    createdAt: '2026-03-01T10:00:00Z',
    replyTo: null,
    reactions: [],
    attachments: [],
  }) as unknown as ChannelMessage;

const ids = () => (useMessageStore.getState().messages.c1 ?? []).map((m) => `${m.id}:${m.content}`);

let scope: ListenerScope;
let hub: ReturnType<typeof hubSource>;

beforeEach(() => {
  vi.useFakeTimers();
  useMessageStore.getState().reset();
  useReadStateStore.getState().reset();
  useAuthStore.setState({ user: { id: 'me' } as never });
  hub = hubSource();
  scope = new ListenerScope();
  registerChatEvents(scope, hub.source, { leaveChannel: async () => undefined, leaveServer: async () => undefined });
});

afterEach(() => {
  scope.dispose();
  dropFrameBatch();
  vi.useRealTimers();
});

describe('message events applied per frame', () => {
  it('applies a burst together on the next frame (or the fallback time), in the order it came', () => {
    hub.deliver('NewMessage', message('m1'));
    hub.deliver('NewMessage', message('m2'));
    hub.deliver('MessageUpdated', message('m1', 'edited'));
    hub.deliver('MessageDeleted', { channelId: 'c1', messageId: 'm2' });
    hub.deliver('NewMessage', message('m3'));
    expect(ids()).toEqual([]);

    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    expect(ids()).toEqual(['m1:edited', 'm3:m3']);
  });

  it("tells the message store's subscribers once per burst, after all of it", () => {
    const told: string[][] = [];
    const stop = useMessageStore.subscribe((_, previous) =>
      told.push([...ids(), `was ${previous.messages.c1?.length ?? 0}`]),
    );
    for (const id of ['m1', 'm2', 'm3']) hub.deliver('NewMessage', message(id));
    hub.deliver('MessageDeleted', { channelId: 'c1', messageId: 'm2' });
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    hub.deliver('NewMessage', message('m4'));
    vi.advanceTimersByTime(FRAME_FALLBACK_MS);
    stop();
    expect(told).toEqual([
      ['m1:m1', 'm3:m3', 'was 0'],
      ['m1:m1', 'm3:m3', 'm4:m4', 'was 2'],
    ]);
  });

  it('applies what arrived when the connection ends, and drops it at sign-out', () => {
    hub.deliver('NewMessage', message('m1'));
    scope.dispose();
    expect(ids()).toEqual(['m1:m1']);

    scope = new ListenerScope();
    registerChatEvents(scope, hub.source, { leaveChannel: async () => undefined, leaveServer: async () => undefined });
    hub.deliver('NewMessage', message('m2'));
    dropFrameBatch();
    vi.advanceTimersByTime(FRAME_FALLBACK_MS * 2);
    expect(ids()).toEqual(['m1:m1']);
  });
});
