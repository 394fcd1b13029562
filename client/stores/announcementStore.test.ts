import { beforeEach, describe, expect, it } from 'vitest';
import type { ChannelMessage } from '../api/types';
import { announceArrival, connectionChange, useAnnouncementStore } from './announcementStore';

describe('connectionChange', () => {
  it.each([
    ['connected', 'connecting', true, 'connecting'],
    ['connecting', 'disconnected', true, 'lost'],
    ['connected', 'error', true, 'lost'],
    ['disconnected', 'error', true, null],
    ['connecting', 'connected', true, 'restored'],
    ['error', 'connected', true, 'restored'],
    ['connected', 'connected', true, null],
    ['disconnected', 'connecting', false, null],
    ['connecting', 'connected', false, null],
  ] as const)('%s → %s (connected before: %s) announces %s', (previous, status, once, expected) => {
    expect(connectionChange(previous, status, once)).toBe(expected);
  });
});

describe('announceArrival', () => {
  beforeEach(() => useAnnouncementStore.getState().reset());
  const message = (fields: Partial<ChannelMessage>) =>
    ({
      id: 'm1',
      channelId: 'c1',
      authorId: 'u2',
      authorDisplayName: 'Mert Kaya',
      authorUsername: 'mert',
      content: 'hi',
      ...fields,
    }) as ChannelMessage;

  it("announces someone else's message in the open channel, each arrival as its own announcement", () => {
    announceArrival(message({}), 'c1', 'u1', 'c1');
    const first = useAnnouncementStore.getState().current;
    expect(first).toMatchObject({ kind: 'message', author: 'Mert Kaya', content: 'hi' });
    announceArrival(message({ id: 'm2' }), 'c1', 'u1', 'c1');
    expect(useAnnouncementStore.getState().current?.id).not.toBe(first?.id);
  });

  it.each([
    ['one’s own message', message({ authorId: 'u1' }), 'c1', 'c1'],
    ['a message in another channel or conversation', message({}), 'c2', 'c1'],
    ['a message while no timeline is on screen', message({}), 'c1', null],
  ])('stays silent for %s', (_case, arrival, place, openPlace) => {
    announceArrival(arrival, place, 'u1', openPlace);
    expect(useAnnouncementStore.getState().current).toBeNull();
  });

  it('falls back to the user name when there is no display name', () => {
    announceArrival(message({ authorDisplayName: '' }), 'c1', 'u1', 'c1');
    expect(useAnnouncementStore.getState().current).toMatchObject({ author: 'mert' });
  });
});
