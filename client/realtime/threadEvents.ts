// The chat hub's thread, forum and stage events: thread records go to the thread store, a new
// forum post bumps its forum's revision (an open forum view reloads), and a stage state updates
// the stage store for stages opened in this run.
import type { StageState } from '../api/types';
import { useAuthStore } from '../stores/authStore';
import { useForumRevisionStore } from '../stores/forumRevisionStore';
import { useStageStore } from '../stores/stageStore';
import { useThreadStore, type ThreadItem } from '../stores/threadStore';
import { payloadId, registerHubEventFamily, type HubEventHandler, type Payload } from './events';

type SpeakingRightsSync = (channelId: string) => Promise<void> | void;
let syncSpeakingRights: SpeakingRightsSync | null = null;

/**
 * The voice engine installs here what follows a change of the user's speaking right on a stage
 * (null: nothing to follow, the store alone shows it).
 */
export function setStageSpeakingRightsSync(sync: SpeakingRightsSync | null): void {
  syncSpeakingRights = sync;
}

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
    const before = useStageStore.getState().stateByChannel[channelId];
    useStageStore.getState().applyRealtime(
      {
        channelId,
        topic: typeof payload.topic === 'string' ? payload.topic : null,
        speakers: (Array.isArray(payload.speakers) ? payload.speakers : []) as StageState['speakers'],
        raisedHands: (Array.isArray(payload.raisedHands) ? payload.raisedHands : []) as StageState['raisedHands'],
      },
      useAuthStore.getState().user?.id ?? null,
    );
    const after = useStageStore.getState().stateByChannel[channelId];
    const sync = syncSpeakingRights;
    if (before && after && before.isSpeaker !== after.isSpeaker && sync) {
      void Promise.resolve()
        .then(() => sync(channelId))
        .catch((error: unknown) => console.warn('[voice] following a stage speaking right failed', error));
    }
  },
};

registerHubEventFamily('threads', threadEventHandlers);
