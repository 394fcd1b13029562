import { beforeEach, describe, expect, it } from 'vitest';
import type { StageState } from '../api/types';
import { useForumRevisionStore } from './forumRevisionStore';
import { useStageStore } from './stageStore';
import { useThreadStore, type ThreadItem } from './threadStore';

const thread = (id: string, extra: Partial<ThreadItem> = {}): ThreadItem => ({
  id,
  parentChannelId: 'ch1',
  serverId: 's1',
  name: id,
  messageCount: 0,
  isArchived: false,
  isLocked: false,
  lastActivityAt: '2026-03-01T10:00:00Z',
  effectivePermissions: ['SendMessages'],
  ...extra,
});

const ids = (channelId = 'ch1') =>
  (useThreadStore.getState().threadsByChannel[channelId] ?? []).map((entry) => entry.id);

beforeEach(() => {
  useThreadStore.getState().reset();
  useForumRevisionStore.getState().reset();
  useStageStore.getState().reset();
});

describe('thread store', () => {
  it('keeps a loaded list in the service order and re-sorts by activity on upsert', () => {
    const store = useThreadStore.getState();
    store.setThreads('ch1', [
      thread('old', { lastActivityAt: '2026-03-01T08:00:00Z' }),
      thread('new', { lastActivityAt: '2026-03-01T09:00:00Z' }),
    ]);
    expect(ids()).toEqual(['old', 'new']);

    store.upsertThread(thread('fresh', { lastActivityAt: '2026-03-01T11:00:00Z' }));
    expect(ids()).toEqual(['fresh', 'new', 'old']);

    // No time, or an unreadable one, counts as the epoch and sorts last.
    store.upsertThread(thread('untimed', { lastActivityAt: undefined as unknown as string }));
    store.upsertThread(thread('garbled', { lastActivityAt: 'yesterday-ish' }));
    expect(ids().slice(0, 3)).toEqual(['fresh', 'new', 'old']);
    expect(ids().slice(3).sort()).toEqual(['garbled', 'untimed']);

    // An update replaces the record rather than adding a second one.
    store.upsertThread(thread('old', { name: 'renamed', lastActivityAt: '2026-03-01T12:00:00Z' }));
    expect(ids()[0]).toBe('old');
    expect(ids().filter((id) => id === 'old')).toHaveLength(1);
    expect(useThreadStore.getState().getThread('old')?.name).toBe('renamed');
  });

  it('drops an archived thread from its list, and leaves the state alone when it was not there', () => {
    const store = useThreadStore.getState();
    store.upsertThread(thread('a'));
    store.upsertThread(thread('b'));
    store.upsertThread(thread('a', { isArchived: true }));
    expect(ids()).toEqual(['b']);

    const before = useThreadStore.getState();
    store.upsertThread(thread('never-listed', { isArchived: true }));
    expect(useThreadStore.getState()).toBe(before);
  });

  it('files upserts under each thread’s own parent channel', () => {
    const store = useThreadStore.getState();
    store.upsertThread(thread('a'));
    store.upsertThread(thread('b', { parentChannelId: 'ch2' }));
    expect(ids('ch1')).toEqual(['a']);
    expect(ids('ch2')).toEqual(['b']);
    expect(store.getThread('b')?.parentChannelId).toBe('ch2');
    expect(store.getThread('missing')).toBeNull();
  });

  it('removes a thread and closes the panel only when it showed that thread', () => {
    const store = useThreadStore.getState();
    store.setThreads('ch1', [thread('a'), thread('b')]);
    store.setActiveThread('b');
    store.removeThread('ch1', 'a');
    expect(ids()).toEqual(['b']);
    expect(useThreadStore.getState().activeThreadId).toBe('b');

    store.removeThread('ch1', 'b');
    expect(ids()).toEqual([]);
    expect(useThreadStore.getState().activeThreadId).toBeNull();

    const before = useThreadStore.getState();
    store.removeThread('no-list', 'x');
    expect(useThreadStore.getState()).toBe(before);
  });

  it('resets to empty', () => {
    const store = useThreadStore.getState();
    store.setThreads('ch1', [thread('a')]);
    store.setActiveThread('a');
    store.setLoadingChannel('ch1');
    store.reset();
    expect(useThreadStore.getState()).toMatchObject({
      threadsByChannel: {},
      activeThreadId: null,
      loadingChannelId: null,
    });
  });
});

describe('forum revision store', () => {
  it('counts bumps per channel from 0', () => {
    const store = useForumRevisionStore.getState();
    store.bumpChannel('f1');
    store.bumpChannel('f1');
    store.bumpChannel('f2');
    expect(useForumRevisionStore.getState().revisionByChannel).toEqual({ f1: 2, f2: 1 });
  });
});

describe('stage store', () => {
  const person = (userId: string) => ({ userId, displayName: userId, avatarUrl: null });
  const stored: StageState = {
    channelId: 'st1',
    topic: 'Old topic',
    speakers: [person('host')],
    raisedHands: [person('me')],
    isSpeaker: false,
    hasRaisedHand: true,
    canModerate: true,
  };

  it('ignores pushes for a stage never loaded', () => {
    const before = useStageStore.getState();
    useStageStore.getState().applyRealtime({ channelId: 'st1', topic: 'x', speakers: [], raisedHands: [] }, 'me');
    expect(useStageStore.getState()).toBe(before);
  });

  it.each([
    [
      'promoted to speaker',
      'me',
      { speakers: [person('host'), person('me')], raisedHands: [] },
      { isSpeaker: true, hasRaisedHand: false },
    ],
    [
      'still in the audience',
      'me',
      { speakers: [person('host')], raisedHands: [person('me')] },
      { isSpeaker: false, hasRaisedHand: true },
    ],
    [
      'no user id keeps the stored flags',
      null,
      { speakers: [person('me')], raisedHands: [] },
      { isSpeaker: false, hasRaisedHand: true },
    ],
  ])('applies a push: %s', (_label, userId, lists, flags) => {
    useStageStore.getState().setState(stored);
    useStageStore.getState().applyRealtime({ channelId: 'st1', topic: 'New topic', ...lists }, userId);
    const next = useStageStore.getState().stateByChannel.st1;
    expect(next).toEqual({ ...stored, topic: 'New topic', ...lists, ...flags, canModerate: true });
  });
});
