import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../stores/authStore';
import { useForumRevisionStore } from '../stores/forumRevisionStore';
import { useStageStore } from '../stores/stageStore';
import { useThreadStore } from '../stores/threadStore';
import { allChatEventHandlers, type HubEventHandler } from './events';
import { setStageSpeakingRightsSync } from './threadEvents';

const hub = { leaveChannel: async () => undefined, leaveServer: async () => undefined };
let handlers: Record<string, HubEventHandler>;

const thread = (id: string, extra: Record<string, unknown> = {}) => ({
  id,
  parentChannelId: 'ch1',
  serverId: 's1',
  name: id,
  messageCount: 1,
  isArchived: false,
  isLocked: false,
  lastActivityAt: '2026-03-01T10:00:00Z',
  effectivePermissions: [],
  ...extra,
});

beforeEach(() => {
  useThreadStore.getState().reset();
  useForumRevisionStore.getState().reset();
  useStageStore.getState().reset();
  useAuthStore.setState({ user: { id: 'me' } as never });
  handlers = allChatEventHandlers(hub);
});

describe('thread hub events', () => {
  it('creates, updates and deletes threads in the parent channel’s list', () => {
    handlers.ThreadCreated(thread('t1'));
    handlers.ThreadCreated(thread('t2', { lastActivityAt: '2026-03-01T11:00:00Z' }));
    expect(useThreadStore.getState().threadsByChannel.ch1.map((entry) => entry.id)).toEqual(['t2', 't1']);

    handlers.ThreadUpdated(thread('t1', { isLocked: true, lastActivityAt: '2026-03-01T12:00:00Z' }));
    expect(useThreadStore.getState().threadsByChannel.ch1[0]).toMatchObject({ id: 't1', isLocked: true });

    useThreadStore.getState().setActiveThread('t1');
    handlers.ThreadDeleted({ threadId: 't1', parentChannelId: 'ch1' });
    expect(useThreadStore.getState().threadsByChannel.ch1.map((entry) => entry.id)).toEqual(['t2']);
    expect(useThreadStore.getState().activeThreadId).toBeNull();
  });

  it('ignores payloads without the ids it needs', () => {
    const before = useThreadStore.getState();
    handlers.ThreadCreated({ name: 'no ids' });
    handlers.ThreadUpdated(thread('t1', { parentChannelId: '' }));
    handlers.ThreadDeleted({ threadId: 't1' });
    handlers.ForumPostCreated({ thread: { id: 'p1' } });
    handlers.ForumPostCreated({});
    expect(useThreadStore.getState()).toBe(before);
    expect(useForumRevisionStore.getState().revisionByChannel).toEqual({});
  });

  it('bumps the forum’s revision for a new post', () => {
    handlers.ForumPostCreated({ id: 'p1', thread: thread('p1', { parentChannelId: 'forum1' }) });
    expect(useForumRevisionStore.getState().revisionByChannel).toEqual({ forum1: 1 });
  });

  it('applies a stage push with the signed-in user’s id, only for a loaded stage', () => {
    const push = {
      channelId: 'st1',
      topic: 'Live',
      speakers: [{ userId: 'me', displayName: 'Me', avatarUrl: null }],
      raisedHands: [],
    };
    handlers.StageStateChanged(push);
    expect(useStageStore.getState().stateByChannel).toEqual({});

    useStageStore.getState().setState({
      channelId: 'st1',
      topic: null,
      speakers: [],
      raisedHands: [],
      isSpeaker: false,
      hasRaisedHand: true,
      canModerate: false,
    });
    handlers.StageStateChanged(push);
    expect(useStageStore.getState().stateByChannel.st1).toMatchObject({
      topic: 'Live',
      isSpeaker: true,
      hasRaisedHand: false,
      canModerate: false,
    });
  });

  describe('speaking rights', () => {
    afterEach(() => setStageSpeakingRightsSync(null));

    it('are followed only when the user’s speaker flag changed on a loaded stage', async () => {
      const sync = vi.fn();
      setStageSpeakingRightsSync(sync);
      const me = { userId: 'me', displayName: 'Me', avatarUrl: null };
      const push = (speakers: (typeof me)[]) =>
        handlers.StageStateChanged({ channelId: 'st1', topic: null, speakers, raisedHands: [] });

      push([me]); // never loaded
      useStageStore.getState().setState({
        channelId: 'st1',
        topic: null,
        speakers: [],
        raisedHands: [],
        isSpeaker: false,
        hasRaisedHand: false,
        canModerate: false,
      });
      push([]); // no change
      push([me]); // promoted
      push([me]); // still a speaker
      push([]); // moved back to the audience
      await Promise.resolve();
      await Promise.resolve();
      expect(sync.mock.calls).toEqual([['st1'], ['st1']]);
    });
  });
});
