// What the conversation view does with the service: opening a conversation (hub group, read
// marks, summary and newest page), paging older messages in, and sending, including the first
// message to a person that creates the direct conversation.
import { conversationApi, notificationApi } from '../../../api';
import type { ConversationMessage, ConversationSummary, LinkPreview } from '../../../api/types';
import { joinConversation, leaveConversation } from '../../../realtime/chatHub';
import { apiErrorStatus } from '../../../session';
import { appendConversationMessage, useConversationStore } from '../../../stores/conversationStore';
import { withLaterArrivals } from '../../../stores/messageLists';
import { loadFriendsOverview } from '../../../stores/friendsStore';
import { useNotificationStore } from '../../../stores/notificationStore';
import { participantFromService, useVoiceStore } from '../../../stores/voiceStore';
import { useWorkspaceStore, type DirectContact } from '../../../stores/workspaceStore';
import {
  joinConversationVoice,
  pingConversationVoice,
  refreshConversationVoiceParticipants,
} from '../../../voice/controller';

export type OpenOutcome = { status: 'loaded' } | { status: 'stale' } | { status: 'failed'; error: unknown };

/** Which conversation the latest open asked for: answers for an earlier one are dropped. */
let openedConversationId: string | null = null;

/**
 * Makes `conversationId` the active conversation (none closes it): the hub group follows, its
 * notifications are read here and on the service, and its summary and newest page are loaded.
 */
export async function openConversation(conversationId: string | null): Promise<OpenOutcome> {
  const store = useConversationStore.getState();
  const previous = store.activeConversationId;
  openedConversationId = conversationId;
  store.setActiveConversation(conversationId);
  // The hub group is held once per open conversation: reopening the same one joins nothing more.
  if (previous !== conversationId) {
    if (previous) void leaveConversation(previous).catch(() => undefined);
    if (conversationId) void joinConversation(conversationId).catch(() => undefined);
  }
  if (!conversationId) return { status: 'stale' };

  store.setLoading(conversationId, true);
  useNotificationStore.getState().markConversationNotificationsAsRead(conversationId);
  void notificationApi.markConversationAsRead(conversationId).catch(() => undefined);
  try {
    const [summary, page] = await Promise.all([
      conversationApi.getConversation(conversationId),
      conversationApi.getMessages(conversationId),
    ]);
    if (openedConversationId !== conversationId) return { status: 'stale' };
    const current = useConversationStore.getState();
    if (summary && typeof summary === 'object' && summary.id === conversationId)
      current.upsertConversationSummary(summary);
    const messages = Array.isArray(page?.messages) ? page.messages : [];
    current.setMessages(
      conversationId,
      withLaterArrivals(messages, current.messages[conversationId]),
      page?.hasMore === true,
      page?.oldestId ?? messages[0]?.id ?? null,
    );
    void refreshVoiceParticipants(conversationId);
    return { status: 'loaded' };
  } catch (error) {
    if (openedConversationId !== conversationId) return { status: 'stale' };
    return { status: 'failed', error };
  } finally {
    useConversationStore.getState().setLoading(conversationId, false);
  }
}

/** Who is in the conversation's voice room now; a failure keeps what the store has. */
async function refreshVoiceParticipants(conversationId: string): Promise<void> {
  try {
    const participants = await conversationApi.getVoiceParticipants(conversationId);
    if (!Array.isArray(participants)) return;
    useVoiceStore.getState().setConversationParticipantsSnapshot([conversationId], {
      [conversationId]: participants.map(participantFromService),
    });
  } catch {
    // The voice events keep the roster current.
  }
}

/**
 * Puts the next older page in front when none is loading, more exist and a cursor is known.
 * Answers true when a request ran and succeeded; a failure rejects.
 */
export async function loadOlderConversationMessages(conversationId: string): Promise<boolean> {
  const state = useConversationStore.getState();
  const before = state.oldestId[conversationId];
  if (state.loading[conversationId] || !state.hasMore[conversationId] || !before) return false;
  state.setLoading(conversationId, true);
  try {
    const page = await conversationApi.getMessages(conversationId, { before });
    const messages = Array.isArray(page?.messages) ? page.messages : [];
    useConversationStore
      .getState()
      .prependMessages(conversationId, messages, page?.hasMore === true, page?.oldestId ?? messages[0]?.id ?? null);
    return true;
  } finally {
    useConversationStore.getState().setLoading(conversationId, false);
  }
}

export interface SendTarget {
  /** The open conversation, or null for a draft contact. */
  conversationId: string | null;
  contact: DirectContact | null;
}

export interface SendOptions {
  linkPreview?: LinkPreview | null;
  suppressLinkPreview?: boolean;
}

/**
 * Sends `content` (already trimmed, not empty). Without a conversation the direct conversation
 * with the draft contact is created first, stored and selected, and the friends overview is
 * reloaded. The answer is appended at once; the hub's copy of it changes nothing. A 403 answer
 * reloads the friends overview (the other side may have blocked the user); the failure rejects.
 */
export async function sendConversationMessage(
  target: SendTarget,
  content: string,
  options: SendOptions = {},
): Promise<ConversationMessage> {
  let conversationId = target.conversationId;
  if (!conversationId) {
    if (!target.contact) throw new Error('No conversation to send to');
    const created: ConversationSummary = await conversationApi.createDirectConversation(target.contact.userId);
    conversationId = created.id;
    useConversationStore.getState().upsertConversationSummary(created);
    useWorkspaceStore.getState().updateSelectedDirectConversationId(target.contact.userId, created.id);
    void loadFriendsOverview();
  }
  try {
    const message = await conversationApi.sendMessage(conversationId, content, {
      linkPreview: options.linkPreview ?? null,
      suppressLinkPreview: options.suppressLinkPreview === true,
    });
    appendConversationMessage(message);
    return message;
  } catch (failure) {
    if (apiErrorStatus(failure) === 403) void loadFriendsOverview();
    throw failure;
  }
}

/**
 * The call button: joins the conversation's voice room unless the user is already in it, then
 * rings the other members and reads who is in the room. Answers false when the join did not go
 * through (the voice session reported that itself, and nobody is rung); a failed ring rejects.
 */
export async function callConversation(conversationId: string): Promise<boolean> {
  const voice = useVoiceStore.getState();
  const liveHere = voice.activeScope === 'conversation' && voice.activeConversationId === conversationId;
  if (!liveHere && !(await joinConversationVoice(conversationId))) return false;
  await pingConversationVoice(conversationId);
  await refreshConversationVoiceParticipants(conversationId);
  return true;
}

/** The join button: enters the conversation's voice room and reads who is there. */
export async function joinConversationCall(conversationId: string): Promise<void> {
  if (await joinConversationVoice(conversationId)) await refreshConversationVoiceParticipants(conversationId);
}
