// What the stage view does with the service: loading a stage's state and running its actions.
// Every answer is the stage's full state and replaces the stored one.
import { stageApi } from '../../api';
import type { StageState } from '../../api/types';
import { useStageStore } from '../../stores/stageStore';
import type { StageAction } from './stageModel';

/** Reads the stage and stores it unless `current()` says the view has moved on; failures reject. */
export async function loadStage(channelId: string, current: () => boolean): Promise<void> {
  useStageStore.getState().setLoadingChannel(channelId);
  try {
    const state = await stageApi.get(channelId);
    if (current()) useStageStore.getState().setState(state);
  } finally {
    if (useStageStore.getState().loadingChannelId === channelId) useStageStore.getState().setLoadingChannel(null);
  }
}

function call(channelId: string, action: StageAction): Promise<StageState> {
  switch (action.kind) {
    case 'raiseHand':
      return stageApi.raiseHand(channelId);
    case 'lowerHand':
      return stageApi.lowerHand(channelId);
    case 'promote':
      return stageApi.promote(channelId, action.userId);
    case 'demote':
      return stageApi.demote(channelId, action.userId);
    case 'topic':
      return stageApi.updateTopic(channelId, action.topic);
  }
}

/** Runs one stage action and stores the state it answers with; failures reject. */
export async function runStageAction(channelId: string, action: StageAction): Promise<void> {
  useStageStore.getState().setState(await call(channelId, action));
}
