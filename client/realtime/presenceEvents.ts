// Presence events of the chat hub: other users' statuses for the member lists and the friends
// list, the conversation members, and the custom status (also the user's own, changed on another device).
import { useAuthStore } from '../stores/authStore';
import { useConversationStore } from '../stores/conversationStore';
import { useFriendsStore } from '../stores/friendsStore';
import { usePresenceStore } from '../stores/presenceStore';
import { useServerStore } from '../stores/serverStore';
import { payloadId, registerHubEventFamily, type HubEventHandler, type Payload } from './events';

function status(payload: Payload): string | null {
  return typeof payload.status === 'string' ? payload.status : null;
}

/** A custom status field: text, or none when missing, empty or not text. */
function optionalText(payload: Payload, field: string): string | null {
  const value = payload[field];
  return typeof value === 'string' && value !== '' ? value : null;
}

export const presenceEventHandlers: Record<string, HubEventHandler> = {
  PresenceChanged(payload) {
    const userId = payloadId(payload, 'userId');
    const value = status(payload);
    if (userId === null || value === null) return;
    useServerStore.getState().updateMemberStatus(userId, value);
    useConversationStore.getState().updateMemberStatus(userId, value);
  },
  FriendPresenceChanged(payload) {
    const userId = payloadId(payload, 'userId');
    const value = status(payload);
    if (userId === null || value === null) return;
    useFriendsStore.getState().updateFriendStatus(userId, value);
    useServerStore.getState().updateMemberStatus(userId, value);
    useConversationStore.getState().updateMemberStatus(userId, value);
  },
  PresenceStateChanged(payload) {
    const userId = payloadId(payload, 'userId');
    const value = status(payload);
    if (userId === null || value === null) return;
    const text = optionalText(payload, 'customStatusText');
    const emoji = optionalText(payload, 'customStatusEmoji');
    useServerStore.getState().updateMemberStatus(userId, value, { text, emoji });
    useFriendsStore.getState().updateFriendStatus(userId, value);
    useConversationStore.getState().updateMemberStatus(userId, value);
    if (userId === useAuthStore.getState().user?.id) usePresenceStore.getState().setCustomStatus(text, emoji);
  },
};

registerHubEventFamily('presence', presenceEventHandlers);
