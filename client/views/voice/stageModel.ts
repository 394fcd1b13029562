// What the stage view derives from the stage state and the live room: who listens, which button a
// speaker card carries, and the hand button's action.
import type { StageState, VoiceStateParticipant } from '../../api/types';
import type { VoiceParticipant } from '../../stores/voiceStore';

/** Listeners: while live here, the room's people who neither speak nor raise a hand; else none. */
export function stageListeners(
  participants: readonly VoiceParticipant[],
  state: Pick<StageState, 'speakers' | 'raisedHands'> | null,
  liveHere: boolean,
): VoiceParticipant[] {
  if (!liveHere) return [];
  const onStage = new Set([...(state?.speakers ?? []), ...(state?.raisedHands ?? [])].map((person) => person.userId));
  return participants.filter((participant) => !onStage.has(participant.userId));
}

/** A speaker card's button: the user's own card steps down, a moderator removes others. */
export function speakerCardAction(
  speakerId: string,
  currentUserId: string | null,
  canModerate: boolean,
): 'stepDown' | 'demote' | null {
  if (speakerId === currentUserId) return 'stepDown';
  return canModerate ? 'demote' : null;
}

export type StageAction =
  | { kind: 'raiseHand' }
  | { kind: 'lowerHand' }
  | { kind: 'promote'; userId: string }
  | { kind: 'demote'; userId: string }
  | { kind: 'topic'; topic: string };

/** The fallback text of a failed action. */
export function stageActionFailureKey(action: StageAction): string {
  switch (action.kind) {
    case 'raiseHand':
    case 'lowerHand':
      return 'stage.error.handFailed';
    case 'promote':
    case 'demote':
      return 'stage.error.speakerFailed';
    case 'topic':
      return 'stage.error.topicFailed';
  }
}

/** The hand button follows the stored flag: a raised hand lowers, else it raises. */
export const handAction = (hasRaisedHand: boolean): StageAction => ({
  kind: hasRaisedHand ? 'lowerHand' : 'raiseHand',
});

export type StagePerson = VoiceStateParticipant;
