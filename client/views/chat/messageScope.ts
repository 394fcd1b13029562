// Where a message lives: a channel (or thread) of a server, or a direct or group conversation. The
// message row, its dialogs and the reaction tray work on either through the operations here, which
// pick the matching REST family and store.
import { create } from 'zustand';
import { conversationApi, messageApi } from '../../api';
import type { ChannelMessage, ConversationMessage, ReportOutcome } from '../../api/types';
import { useConversationStore } from '../../stores/conversationStore';
import { useMessageStore } from '../../stores/messageStore';
import type { ReactionScope } from './reactions';

/** The same shape as the reaction scope: one notion of "where" for every message operation. */
export type MessageScope = ReactionScope;

/** A message of either kind, as the timeline shows it. */
export type TimelineMessage = ChannelMessage | ConversationMessage;

export function isChannelMessage(message: TimelineMessage): message is ChannelMessage {
  return typeof (message as ChannelMessage).channelId === 'string';
}

/** The scope a message belongs to; a channel message carries the server the timeline shows. */
export function scopeOfMessage(message: TimelineMessage, serverId: string | null): MessageScope {
  return isChannelMessage(message)
    ? { kind: 'channel', channelId: message.channelId, serverId }
    : { kind: 'conversation', conversationId: message.conversationId };
}

/** A message that the service marked deleted (conversation messages are removed instead). */
export function isDeletedMessage(message: TimelineMessage): boolean {
  return (message as { isDeleted?: boolean }).isDeleted === true;
}

/** Saves a new text for an own message and stores the answer. */
export async function editScopedMessage(scope: MessageScope, messageId: string, content: string): Promise<void> {
  if (scope.kind === 'channel') {
    useMessageStore.getState().updateMessage(await messageApi.edit(scope.channelId, messageId, content));
  } else {
    useConversationStore
      .getState()
      .updateMessage(await conversationApi.editMessage(scope.conversationId, messageId, content));
  }
}

/** Deletes a message; it leaves the store only once the service agreed. */
export async function deleteScopedMessage(scope: MessageScope, messageId: string): Promise<void> {
  if (scope.kind === 'channel') {
    await messageApi.delete(scope.channelId, messageId);
    useMessageStore.getState().deleteMessage(scope.channelId, messageId);
  } else {
    await conversationApi.deleteMessage(scope.conversationId, messageId);
    useConversationStore.getState().deleteMessage(scope.conversationId, messageId);
  }
}

export function reportScopedMessage(
  scope: MessageScope,
  messageId: string,
  reason: string | null,
): Promise<ReportOutcome> {
  return scope.kind === 'channel'
    ? messageApi.report(scope.channelId, messageId, reason)
    : conversationApi.reportMessage(scope.conversationId, messageId, reason);
}

/**
 * A request from a composer to edit one message (ArrowUp in an empty composer edits the user's
 * last message): the row with that id opens its editor and clears the request.
 */
export const useEditRequestStore = create<{ messageId: string | null; request(messageId: string | null): void }>()(
  (set) => ({
    messageId: null,
    request: (messageId) => set((state) => (state.messageId === messageId ? state : { messageId })),
  }),
);

/** The newest message of `authorId` in a list (oldest first), or null. */
export function lastOwnMessage<M extends { authorId: string }>(
  messages: readonly M[],
  authorId: string | null,
): M | null {
  if (!authorId) return null;
  for (let index = messages.length - 1; index >= 0; index -= 1)
    if (messages[index].authorId === authorId) return messages[index];
  return null;
}
