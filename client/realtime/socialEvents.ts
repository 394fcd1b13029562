// The chat hub's friends, conversation and profile events: friendships and blocks reload the
// friends overview, conversation changes reload that conversation's summary, conversation messages
// and reactions go to the conversation store, and a profile change reaches every store that shows
// the person. After a reconnection the friends overview is read again.
import type { ConversationMessage, ReactionRecord } from '../api/types';
import { getStoredUserId } from '../session/tokenStorage';
import { announceArrival } from '../stores/announcementStore';
import { useAuthStore } from '../stores/authStore';
import {
  appendConversationMessage,
  reloadConversationSummaries,
  reloadConversationSummary,
  useConversationStore,
} from '../stores/conversationStore';
import { refreshUserSearch, reloadFriendsOverview, useFriendsStore } from '../stores/friendsStore';
import { useMessageStore } from '../stores/messageStore';
import { useServerStore } from '../stores/serverStore';
import { useVoiceStore } from '../stores/voiceStore';
import { useWorkspaceStore } from '../stores/workspaceStore';
import { onHubResync } from './chatHub';
import { payloadId, registerHubEventFamily, type HubEventHandler, type Payload } from './events';
import { spokenContent } from './spoken';
import { endTyping } from './typing';

function isConversationMessage(payload: Payload): boolean {
  return payloadId(payload, 'id') !== null && payloadId(payload, 'conversationId') !== null;
}

function text(payload: Payload, field: string): string | undefined {
  const value = payload[field];
  return typeof value === 'string' ? value : undefined;
}

/** An avatar field: a text, or null when the payload clears it; undefined when absent. */
function avatar(payload: Payload): string | null | undefined {
  const value = payload.avatarUrl;
  if (value === null) return null;
  return typeof value === 'string' ? value : undefined;
}

/**
 * A person's new profile, in every store that shows them: the signed-in user's own record, server
 * members, channel and conversation message authors, friends and voice rosters. The username
 * changes only when the payload carries one.
 */
export function propagateUserProfile(payload: Payload): void {
  const userId = payloadId(payload, 'userId');
  if (userId === null) return;
  const displayName = text(payload, 'displayName');
  const avatarUrl = avatar(payload);
  const username = text(payload, 'username') || undefined;
  const given = <T extends object>(fields: T): T =>
    Object.fromEntries(Object.entries(fields).filter(([, value]) => value !== undefined)) as T;

  if (userId === getStoredUserId()) useAuthStore.getState().updateUser(given({ displayName, avatarUrl, username }));
  useServerStore.getState().updateMemberProfile(userId, given({ displayName, avatarUrl, username }));
  useMessageStore
    .getState()
    .updateAuthorProfile(
      userId,
      given({ authorDisplayName: displayName, authorAvatarUrl: avatarUrl, authorUsername: username }),
    );
  useFriendsStore.getState().updateUserProfile(userId, given({ displayName, avatarUrl, username }));
  useConversationStore
    .getState()
    .updateUserProfile(
      userId,
      given({ authorDisplayName: displayName, authorAvatarUrl: avatarUrl, authorUsername: username }),
    );
  if (displayName !== undefined) {
    // Voice rosters take both fields together; an absent avatar keeps the one the roster shows.
    const shown = avatarUrl !== undefined ? avatarUrl : rosterAvatar(userId);
    useVoiceStore.getState().updateUserProfile(userId, { displayName, avatarUrl: shown });
  }
}

function rosterAvatar(userId: string): string | null {
  const voice = useVoiceStore.getState();
  for (const map of [voice.channelParticipants, voice.conversationParticipants]) {
    for (const list of Object.values(map ?? {})) {
      const found = list.find((participant) => participant.userId === userId);
      if (found) return found.avatarUrl ?? null;
    }
  }
  return null;
}

/** The overview, and an open user search, whose relationship states the event may have changed. */
function reloadPeople(): void {
  void reloadFriendsOverview();
  void refreshUserSearch();
}

export const socialEventHandlers: Record<string, HubEventHandler> = {
  FriendshipUpdated(payload) {
    reloadPeople();
    const conversationId = payloadId(payload, 'directConversationId');
    if (conversationId !== null) void reloadConversationSummary(conversationId);
  },
  FriendshipRemoved(payload) {
    const userId = payloadId(payload, 'userId');
    if (userId !== null) useFriendsStore.getState().removeFriend(userId);
    reloadPeople();
  },
  UserBlockUpdated() {
    reloadPeople();
  },
  ConversationUpdated(payload) {
    const conversationId = payloadId(payload, 'conversationId');
    if (conversationId !== null) void reloadConversationSummary(conversationId);
  },
  ConversationMessageCreated(payload) {
    if (!isConversationMessage(payload)) return;
    const message = payload as unknown as ConversationMessage;
    const authorId = payloadId(payload, 'authorId');
    if (authorId !== null) endTyping(message.conversationId, authorId);
    if (!appendConversationMessage(message)) return;
    const workspace = useWorkspaceStore.getState();
    const open = workspace.activeWorkspace === 'friends' ? workspace.selectedConversationId : null;
    announceArrival(
      { ...message, content: spokenContent(message.content) },
      message.conversationId,
      useAuthStore.getState().user?.id ?? null,
      open,
    );
  },
  ConversationMessageUpdated(payload) {
    if (isConversationMessage(payload))
      useConversationStore.getState().updateMessage(payload as unknown as ConversationMessage);
  },
  ConversationMessageReactionUpdated(payload) {
    const conversationId = payloadId(payload, 'conversationId');
    const messageId = payloadId(payload, 'messageId');
    if (conversationId === null || messageId === null || !Array.isArray(payload.reactions)) return;
    useConversationStore
      .getState()
      .mergeConversationMessageReactions(conversationId, messageId, payload.reactions as ReactionRecord[]);
  },
  ConversationMessageDeleted(payload) {
    const conversationId = payloadId(payload, 'conversationId');
    const messageId = payloadId(payload, 'messageId');
    if (conversationId !== null && messageId !== null)
      useConversationStore.getState().deleteMessage(conversationId, messageId);
  },
  UserProfileUpdated: propagateUserProfile,
};

registerHubEventFamily('social', socialEventHandlers);
// Friendship and conversation events missed while the connection was down are caught up after it
// comes back: the friends overview and the conversation list are read again.
onHubResync(() => reloadFriendsOverview());
onHubResync(() => reloadConversationSummaries());
