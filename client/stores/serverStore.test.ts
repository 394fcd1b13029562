import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ChannelType, MemberRecord } from '../api/types';
import { categoryRecord, channelRecord, memberRecord, serverRecord } from '../test/records';
import { serverApi } from '../api/servers';
import { useToastStore } from './toastStore';
import { useReadStateStore } from './readStateStore';
import {
  channelAfterVoiceLeave,
  firstTextLikeChannelId,
  loadMoreMemberDirectory,
  mergeDirectoryPage,
  useServerStore,
  type ServerState,
} from './serverStore';

const channel = (id: string, serverId: string, type: ChannelType = 'text') => channelRecord(id, serverId, { type });

const store = () => useServerStore.getState();

beforeEach(() => {
  store().reset();
  useReadStateStore.getState().reset();
});

describe('adds from the network are idempotent by id', () => {
  it.each([
    [
      'addServer',
      () => store().addServer(serverRecord('s1', { name: 'Old' })),
      () => store().addServer(serverRecord('s1', { name: 'New' })),
      () => store().servers,
    ],
    [
      'addCategory',
      () => store().addCategory(categoryRecord('c1', 's1', 'Old')),
      () => store().addCategory(categoryRecord('c1', 's1', 'New')),
      () => store().categories.s1,
    ],
    [
      'addChannel',
      () => store().addChannel({ ...channel('t1', 's1'), name: 'Old' }),
      () => store().addChannel({ ...channel('t1', 's1'), name: 'New' }),
      () => store().channels.s1,
    ],
  ] as const)('%s replaces the record with the same id where it stands', (_name, addOld, addNew, list) => {
    addOld();
    if (_name === 'addServer') store().addServer(serverRecord('s2'));
    if (_name === 'addCategory') store().addCategory(categoryRecord('c2', 's1'));
    if (_name === 'addChannel') store().addChannel(channel('t2', 's1'));
    const before = list();
    addNew();
    const after = list() as { id: string; name: string }[];
    expect(after).not.toBe(before);
    expect(after.map((entry) => entry.id)).toEqual(before.map((entry) => entry.id));
    expect(after[0].name).toBe('New');
  });

  it('adding the very same record again returns the same state', () => {
    const record = serverRecord('s1');
    const cat = categoryRecord('c1', 's1');
    const chan = channel('t1', 's1');
    store().addServer(record);
    store().addCategory(cat);
    store().addChannel(chan);
    const before = store();
    store().addServer(record);
    store().addCategory(cat);
    store().addChannel(chan);
    expect(store()).toBe(before);
  });
});

describe('operations that change nothing return the same state', () => {
  const cases: [string, (s: ServerState) => void][] = [
    ['updateServer of an unknown id', (s) => s.updateServer(serverRecord('nope'))],
    ['removeServer of an unknown id', (s) => s.removeServer('nope')],
    ['setActiveChannel with the same id', (s) => s.setActiveChannel('t1')],
    ['setActiveTextChannel with the same id', (s) => s.setActiveTextChannel('t1')],
    ['setActiveServer with the same server', (s) => s.setActiveServer('s1')],
    ['updateMemberRoles with equal roles', (s) => s.updateMemberRoles('s1', 'u1', ['r1'])],
    ['updateMemberMute for an unknown user', (s) => s.updateMemberMute('s1', 'nobody', true)],
    ['updateMemberStatus with the same status', (s) => s.updateMemberStatus('u1', 'online')],
    ['updateMemberProfile with the same values', (s) => s.updateMemberProfile('u1', { displayName: 'U1' })],
    ['setMemberDirectoryLoading with the same flag', (s) => s.setMemberDirectoryLoading('s1', false)],
    [
      'appendMemberDirectoryPage with an empty page and the same cursor',
      (s) => s.appendMemberDirectoryPage('s1', { members: [], nextCursor: 'c' }),
    ],
  ];

  it.each(cases)('%s', (_name, operation) => {
    store().setServers([serverRecord('s1')]);
    store().setChannels('s1', [channel('t1', 's1')]);
    store().setMembers('s1', [memberRecord('u1', { roleIds: ['r1'], displayName: 'U1' })]);
    store().setMemberDirectoryPage('s1', {
      members: [memberRecord('u1', { roleIds: ['r1'], displayName: 'U1' })],
      nextCursor: 'c',
    });
    store().setActiveServer('s1');
    const before = store();
    operation(before);
    expect(store()).toBe(before);
  });
});

describe('removeServer', () => {
  beforeEach(() => {
    store().setServers([serverRecord('s1'), serverRecord('s2')]);
    for (const id of ['s1', 's2']) {
      store().setChannels(id, [channel(`${id}-text`, id), channel(`${id}-voice`, id, 'voice')]);
      store().setCategories(id, [categoryRecord(`${id}-cat`, id)]);
      store().setMembers(id, [memberRecord('u1')]);
      store().setMemberDirectoryPage(id, { members: [memberRecord('u1')], nextCursor: null });
      store().setRoles(id, []);
      store().setCommands(id, []);
    }
    useReadStateStore.getState().setServerSnapshots(
      ['s1-text', 's2-text'],
      [
        {
          channelId: 's1-text',
          unreadCount: 4,
          firstUnreadAt: '2026-01-01T00:00:00Z',
          firstUnreadMessageId: 'm1',
          lastReadAt: null,
          lastReadMessageId: 'm0',
        },
        {
          channelId: 's2-text',
          unreadCount: 2,
          firstUnreadAt: null,
          firstUnreadMessageId: null,
          lastReadAt: null,
          lastReadMessageId: null,
        },
      ],
    );
  });

  it('drops every entry of the server and its unread counts; the active selection goes when it was the active server', () => {
    store().setActiveServer('s1');
    store().removeServer('s1');
    const state = store();
    expect(state.servers.map((s) => s.id)).toEqual(['s2']);
    for (const map of [
      state.categories,
      state.channels,
      state.members,
      state.memberDirectory,
      state.memberDirectoryState,
      state.roles,
      state.commands,
    ]) {
      expect('s1' in map).toBe(false);
      expect('s2' in map).toBe(true);
    }
    expect([state.activeServerId, state.activeChannelId, state.activeTextChannelId]).toEqual([null, null, null]);
    const readState = useReadStateStore.getState();
    expect(readState.counts).toEqual({ 's2-text': 2 });
    expect(readState.firstUnreadMessageId).toEqual({});
    expect(readState.lastReadMessageId).toEqual({});
  });

  it('of a server that is not active leaves the active server and channels untouched', () => {
    store().setActiveServer('s2');
    store().setActiveChannel('s2-voice');
    store().removeServer('s1');
    expect([store().activeServerId, store().activeChannelId, store().activeTextChannelId]).toEqual([
      's2',
      's2-voice',
      's2-text',
    ]);
  });
});

describe('channel selection', () => {
  it('picks the first text-like channel (text or announcement) as the fallback', () => {
    expect(
      firstTextLikeChannelId([
        channel('v', 's', 'voice'),
        channel('f', 's', 'forum'),
        channel('a', 's', 'announcement'),
        channel('t', 's'),
      ]),
    ).toBe('a');
    expect(firstTextLikeChannelId([channel('v', 's', 'voice'), channel('st', 's', 'stage')])).toBeNull();
    expect(firstTextLikeChannelId(undefined)).toBeNull();
  });

  it('setActiveServer selects the first text-like channel, none for a server not loaded yet, and keeps a still existing text channel', () => {
    store().setChannels('s1', [channel('v1', 's1', 'voice'), channel('a1', 's1', 'announcement'), channel('t1', 's1')]);
    store().setActiveServer('s1');
    expect([store().activeChannelId, store().activeTextChannelId]).toEqual(['a1', 'a1']);

    store().setActiveTextChannel('t1');
    store().setActiveChannel('v1');
    store().setActiveServer('s1');
    expect([store().activeChannelId, store().activeTextChannelId]).toEqual(['v1', 't1']);

    store().setActiveServer('not-loaded');
    expect([store().activeServerId, store().activeChannelId, store().activeTextChannelId]).toEqual([
      'not-loaded',
      null,
      null,
    ]);

    store().setActiveServer(null);
    expect([store().activeServerId, store().activeChannelId, store().activeTextChannelId]).toEqual([null, null, null]);
  });

  it('returning to a server opens the channel it had open last, while that channel is still text-like there', () => {
    store().setChannels('s1', [channel('t1', 's1'), channel('t2', 's1'), channel('v1', 's1', 'voice')]);
    store().setChannels('s2', [channel('u1', 's2'), channel('u2', 's2')]);
    store().setActiveServer('s1');
    store().setActiveTextChannel('t2');
    store().setActiveServer('s2');
    expect(store().activeTextChannelId).toBe('u1');
    store().setActiveServer('s1');
    expect([store().activeChannelId, store().activeTextChannelId]).toEqual(['t2', 't2']);
    // A channel of another server, a voice channel or one that is gone is not remembered or used.
    store().setActiveTextChannel('u2');
    store().setActiveTextChannel('v1');
    expect(store().lastTextChannels).toEqual({ s1: 't2', s2: 'u1' });
    store().setChannels('s1', [channel('t1', 's1')]);
    store().setActiveServer('s2');
    store().setActiveServer('s1');
    expect(store().activeTextChannelId).toBe('t1');
    // An earlier run's memory is put back whole.
    store().restoreLastTextChannels({ s2: 'u2' });
    store().setActiveServer('s2');
    expect(store().activeTextChannelId).toBe('u2');
  });

  it('leaving the voice view returns to the active text channel of the active server, else its first text-like channel', () => {
    store().setChannels('s1', [channel('v1', 's1', 'voice'), channel('t1', 's1'), channel('t2', 's1')]);
    store().setActiveServer('s1');
    store().setActiveTextChannel('t2');
    expect(channelAfterVoiceLeave()).toBe('t2');
    store().setActiveTextChannel('elsewhere');
    expect(channelAfterVoiceLeave()).toBe('t1');
  });
});

describe('members', () => {
  beforeEach(() => {
    store().setMembers('s1', [memberRecord('u1'), memberRecord('u2')]);
    store().setMembers('s2', [memberRecord('u1')]);
    store().setMemberDirectoryPage('s1', { members: [memberRecord('u1')], nextCursor: 'next' });
  });

  it.each([
    ['updateMemberRoles', (s: ServerState) => s.updateMemberRoles('s1', 'u1', ['r9']), { roleIds: ['r9'] }],
    ['updateMemberMute', (s: ServerState) => s.updateMemberMute('s1', 'u1', true), { isMuted: true }],
    ['updateMemberTextMute', (s: ServerState) => s.updateMemberTextMute('s1', 'u1', true), { isTextMuted: true }],
    [
      'updateMemberTimeout',
      (s: ServerState) => s.updateMemberTimeout('s1', 'u1', '2027-01-01T00:00:00Z'),
      { timedOutUntil: '2027-01-01T00:00:00Z' },
    ],
    [
      'updateMemberMentionsEnabled',
      (s: ServerState) => s.updateMemberMentionsEnabled('s1', 'u1', false),
      { mentionsEnabled: false },
    ],
  ] as const)(
    '%s changes the member in the list and the directory of that server only',
    (_name, operation, expected) => {
      const before = store();
      operation(before);
      const after = store();
      expect(after.members.s1[0]).toMatchObject(expected);
      expect(after.memberDirectory.s1[0]).toMatchObject(expected);
      expect(after.members.s1[1]).toBe(before.members.s1[1]);
      expect(after.members.s2).toBe(before.members.s2);
      expect(before.members.s1[0]).toEqual(memberRecord('u1'));
    },
  );

  it('updateMemberStatus keeps the custom status without one, and replaces both fields with one', () => {
    store().updateMemberStatus('u1', 'idle', { text: 'Busy', emoji: '🔥' });
    expect(store().members.s2[0]).toMatchObject({ status: 'idle', customStatusText: 'Busy', customStatusEmoji: '🔥' });
    store().updateMemberStatus('u1', 'dnd');
    expect(store().members.s1[0]).toMatchObject({ status: 'dnd', customStatusText: 'Busy', customStatusEmoji: '🔥' });
    expect(store().memberDirectory.s1[0]).toMatchObject({ status: 'dnd', customStatusText: 'Busy' });
    store().updateMemberStatus('u1', 'online', { text: null, emoji: '🔥' });
    expect(store().members.s1[0]).toMatchObject({ status: 'online', customStatusText: null, customStatusEmoji: '🔥' });
  });

  it('updateMemberProfile merges the fields in every server and leaves absent fields alone', () => {
    store().updateMemberProfile('u1', { displayName: 'Renamed', avatarUrl: 'https://cdn/a.png' });
    expect(store().members.s1[0]).toMatchObject({
      displayName: 'Renamed',
      avatarUrl: 'https://cdn/a.png',
      username: 'u1',
    });
    expect(store().members.s2[0].displayName).toBe('Renamed');
    expect(store().memberDirectory.s1[0].displayName).toBe('Renamed');
  });
});

describe('member directory', () => {
  it('merges a page: known members are replaced in place, new ones appended in page order, a later duplicate wins', () => {
    const directory = [memberRecord('a'), memberRecord('b')];
    const merged = mergeDirectoryPage(directory, [
      memberRecord('c'),
      memberRecord('b', { nickname: 'Bee' }),
      memberRecord('d'),
      memberRecord('c', { nickname: 'See' }),
    ]);
    expect(merged.map((m) => [m.userId, m.nickname])).toEqual([
      ['a', null],
      ['b', 'Bee'],
      ['c', 'See'],
      ['d', null],
    ]);
    expect(mergeDirectoryPage(directory, [])).toBe(directory);
  });

  it('setMemberDirectoryLoading keeps the cursor and starts with none', () => {
    store().setMemberDirectoryLoading('s1', true);
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: null, loading: true });
    store().setMemberDirectoryPage('s1', { members: [], nextCursor: 'c1' });
    store().setMemberDirectoryLoading('s1', true);
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: 'c1', loading: true });
    store().appendMemberDirectoryPage('s1', { members: [memberRecord('x')], nextCursor: null });
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: null, loading: false });
  });

  it('paging sends one request while a page loads, and a failure clears the flag and shows an error', async () => {
    store().setActiveServer('s1');
    store().setMemberDirectoryPage('s1', { members: [memberRecord('a')], nextCursor: 'cursor-1' });
    let release: (page: { members: MemberRecord[]; nextCursor: string | null }) => void = () => {};
    const getPage = vi
      .spyOn(serverApi, 'getMemberDirectoryPage')
      .mockImplementation(() => new Promise((resolve) => (release = resolve)));
    const first = loadMoreMemberDirectory();
    await loadMoreMemberDirectory();
    expect(getPage).toHaveBeenCalledTimes(1);
    expect(getPage).toHaveBeenCalledWith('s1', { cursor: 'cursor-1', limit: 120 });
    release({ members: [memberRecord('b')], nextCursor: 'cursor-2' });
    await first;
    expect(store().memberDirectory.s1.map((m) => m.userId)).toEqual(['a', 'b']);
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: 'cursor-2', loading: false });

    getPage.mockRejectedValueOnce(new TypeError('Failed to fetch'));
    await loadMoreMemberDirectory();
    expect(store().memberDirectoryState.s1).toEqual({ nextCursor: 'cursor-2', loading: false });
    expect(useToastStore.getState().toasts.at(-1)?.type).toBe('error');

    store().setMemberDirectoryPage('s1', { members: [], nextCursor: null });
    await loadMoreMemberDirectory();
    expect(getPage).toHaveBeenCalledTimes(2);
  });
});

it('reset brings every field back to its initial value', () => {
  store().setServers([serverRecord('s1')]);
  store().setChannels('s1', [channel('t1', 's1')]);
  store().setActiveServer('s1');
  store().reset();
  const { servers, activeServerId, channels, activeChannelId, activeTextChannelId } = store();
  expect({ servers, activeServerId, channels, activeChannelId, activeTextChannelId }).toEqual({
    servers: [],
    activeServerId: null,
    channels: {},
    activeChannelId: null,
    activeTextChannelId: null,
  });
});
