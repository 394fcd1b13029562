// The chat hub's thread, forum and stage events: thread records go to the thread store, a new
// forum post bumps its forum's revision (an open forum view reloads), and a stage state updates
// the stage store for stages opened in this run.
import type { StageState } from '../api/types';
import { useAuthStore } from '../stores/authStore';
import { useForumRevisionStore } from '../stores/forumRevisionStore';
import { useStageStore } from '../stores/stageStore';
import { useThreadStore, type ThreadItem } from '../stores/threadStore';
import { payloadId, registerHubEventFamily, type HubEventHandler, type Payload } from './events';

function isThread(payload: Payload): boolean {
  return payloadId(payload, 'id') !== null && payloadId(payload, 'parentChannelId') !== null;
}

function upsert(payload: Payload): void {
  if (isThread(payload)) useThreadStore.getState().upsertThread(payload as unknown as ThreadItem);
}

export const threadEventHandlers: Record<string, HubEventHandler> = {
  ThreadCreated: upsert,
  ThreadUpdated: upsert,
  ThreadDeleted(payload) {
    const threadId = payloadId(payload, 'threadId');
    const channelId = payloadId(payload, 'parentChannelId');
    if (threadId !== null && channelId !== null) useThreadStore.getState().removeThread(channelId, threadId);
  },
  ForumPostCreated(payload) {
    const thread = payload.thread;
    if (typeof thread !== 'object' || thread === null) return;
    const channelId = payloadId(thread as Payload, 'parentChannelId');
    if (channelId !== null) useForumRevisionStore.getState().bumpChannel(channelId);
  },
  StageStateChanged(payload) {
    const channelId = payloadId(payload, 'channelId');
    if (channelId === null) return;
    // The voice engine that would follow a change of the user's speaking right is not part of
    // this client yet; the store alone reflects the new state.
    useStageStore.getState().applyRealtime(
      {
        channelId,
        topic: typeof payload.topic === 'string' ? payload.topic : null,
        speakers: (Array.isArray(payload.speakers) ? payload.speakers : []) as StageState['speakers'],
        raisedHands: (Array.isArray(payload.raisedHands) ? payload.raisedHands : []) as StageState['raisedHands'],
      },
      useAuthStore.getState().user?.id ?? null,
    );
  },
};

registerHubEventFamily('threads', threadEventHandlers);
