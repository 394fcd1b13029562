// The chat hub's voice events: who is in which voice room (the sidebar rosters and the live
// room), forced moves between voice channels and conversation voice invitations. Server mutes
// arrive through the core handlers, which call the controller's hook.
import { payloadId, registerHubEventFamily, type HubEventHandler, type Payload } from '../realtime/events';
import { t } from '../i18n';
import { getStoredUserId } from '../session/tokenStorage';
import { reloadConversationSummary } from '../stores/conversationStore';
import { useServerStore } from '../stores/serverStore';
import { useToastStore } from '../stores/toastStore';
import { participantFromService, useVoiceStore, type VoiceParticipant } from '../stores/voiceStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { followVoiceChannelMove, joinConversationVoice, refreshConversationVoiceParticipants } from './controller';

/** How long an incoming call's invitation stays up, ringing-length rather than a toast's. */
export const CALL_INVITE_LIFETIME_MS = 30_000;

/** Answers a call: the conversation opens in the home workspace and its voice room is joined. */
async function answerCall(conversationId: string): Promise<void> {
  const voice = useVoiceStore.getState();
  voice.setActiveScreenShare(null);
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace('friends');
  workspace.setSelectedConversationId(conversationId);
  await joinConversationVoice(conversationId);
  await refreshConversationVoiceParticipants(conversationId);
}

function participantOf(payload: Payload, userId: string): VoiceParticipant {
  return participantFromService({
    userId,
    displayName: typeof payload.displayName === 'string' && payload.displayName !== '' ? payload.displayName : userId,
    avatarUrl: typeof payload.avatarUrl === 'string' && payload.avatarUrl !== '' ? payload.avatarUrl : null,
  });
}

/**
 * In the live room a pushed join keeps the flags the media room keeps up to date (the user's own
 * mute, for one): only the name and picture are taken from the push.
 */
function upsertLive(participant: VoiceParticipant): void {
  const voice = useVoiceStore.getState();
  if (voice.participants.some((record) => record.userId === participant.userId)) {
    voice.updateParticipant(participant.userId, {
      displayName: participant.displayName,
      avatarUrl: participant.avatarUrl,
    });
  } else {
    voice.addParticipant(participant);
  }
}

/**
 * A voice-state push: `joined` puts the user in the room's roster (and in the live room when it is
 * the user's own), anything else takes them out of both.
 */
function applyRosterChange(scope: 'channel' | 'conversation', payload: Payload): void {
  const roomId = payloadId(payload, scope === 'channel' ? 'channelId' : 'conversationId');
  const userId = payloadId(payload, 'userId');
  if (roomId === null || userId === null) return;
  const voice = useVoiceStore.getState();
  const live =
    scope === 'channel'
      ? voice.activeScope === 'channel' && voice.activeChannelId === roomId
      : voice.activeScope === 'conversation' && voice.activeConversationId === roomId;
  if (payload.action === 'joined') {
    const participant = participantOf(payload, userId);
    // The live room's roster is the live list, which keeps its flags.
    if (live) upsertLive(participant);
    else if (scope === 'channel') voice.upsertChannelParticipant(roomId, participant);
    else voice.upsertConversationParticipant(roomId, participant);
  } else {
    if (scope === 'channel') voice.removeChannelParticipant(roomId, userId);
    else voice.removeConversationParticipant(roomId, userId);
    if (live) voice.removeParticipant(userId);
  }
}

export const voiceEventHandlers: Record<string, HubEventHandler> = {
  VoiceStateChanged: (payload) => applyRosterChange('channel', payload),
  ConversationVoiceStateChanged: (payload) => applyRosterChange('conversation', payload),
  VoiceChannelMoveRequested(payload) {
    const from = payloadId(payload, 'fromChannelId');
    const to = payloadId(payload, 'toChannelId');
    if (from === null || to === null) return;
    const voice = useVoiceStore.getState();
    if (voice.activeScope !== 'channel' || voice.activeChannelId !== from) return;
    // The voice view that showed the old channel follows the user to the new one.
    const servers = useServerStore.getState();
    if (servers.activeChannelId === from) servers.setActiveChannel(to);
    void followVoiceChannelMove(to);
  },
  ConversationVoicePingReceived(payload) {
    const conversationId = payloadId(payload, 'conversationId');
    const actor = payloadId(payload, 'actorUserId');
    if (conversationId === null || actor === getStoredUserId()) return;
    void reloadConversationSummary(conversationId).catch(() => undefined);
    void refreshConversationVoiceParticipants(conversationId);
    const name =
      typeof payload.actorDisplayName === 'string' && payload.actorDisplayName.trim() !== ''
        ? payload.actorDisplayName.trim()
        : t('common.unknown');
    const label =
      typeof payload.conversationName === 'string' && payload.conversationName.trim() !== ''
        ? payload.conversationName.trim()
        : t('signalr.voicePingDefaultLabel');
    // The invitation rings for a while and offers to answer: joining from here opens the call.
    useToastStore.getState().add(t('signalr.voicePingInvite', { actor: name, label }), 'info', {
      lifetimeMs: CALL_INVITE_LIFETIME_MS,
      actions: [
        { label: t('social.actions.join'), primary: true, run: () => void answerCall(conversationId) },
        { label: t('common.close'), run: () => undefined },
      ],
    });
  },
};

registerHubEventFamily('voice', voiceEventHandlers);
