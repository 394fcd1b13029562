// The user's direct and group conversations: their summaries for the inbox and, per conversation,
// the loaded messages with their paging state. Also the background read of one summary that hub
// events use.
import { create } from 'zustand';
import { heldUpdates } from './heldUpdates';
import { fetchConversationSummary } from '../api/direct';
import { conversationApi, MESSAGE_PAGE_SIZE } from '../api/messages';
import type { ConversationMember, ConversationMessage, ConversationSummary, ReactionRecord } from '../api/types';
import { registerSignOutReset } from './authStore';
import {
  appendUnique,
  changeListedMessage,
  keepNewest,
  listsWithAuthorProfile,
  MAX_KEPT_MESSAGES,
  prependPage,
  removeListedMessage,
  replacePage,
  withAuthorProfile,
  withMergedReactions,
  type AuthorProfileFields,
  mergeNewestPage,
  withCursor,
  withFlag,
} from './messageLists';
import { useReadStateStore } from './readStateStore';

/** A profile change for messages and members: each field only when given. */
export type ConversationProfileFields = AuthorProfileFields;

export interface ConversationFields {
  activeConversationId: string | null;
  summaries: Record<string, ConversationSummary>;
  /** Per conversation, oldest first. */
  messages: Record<string, ConversationMessage[]>;
  hasMore: Record<string, boolean>;
  /** Per conversation, the cursor of the next older page. */
  oldestId: Record<string, string | null>;
  loading: Record<string, boolean>;
}

export interface ConversationState extends ConversationFields {
  setActiveConversation(conversationId: string | null): void;
  setConversationSummaries(summaries: readonly ConversationSummary[]): void;
  /** Adds a summary, or replaces the stored one with the same id. */
  upsertConversationSummary(summary: ConversationSummary): void;
  setMessages(conversationId: string, messages: ConversationMessage[], hasMore: boolean, oldestId: string | null): void;
  /** Puts the messages not stored yet in front; the paging state is replaced. */
  prependMessages(
    conversationId: string,
    messages: ConversationMessage[],
    hasMore: boolean,
    oldestId: string | null,
  ): void;
  /**
   * Appends unless a message with the same id is stored; returns whether it was added. With
   * `keepAtMost`, a longer list then drops its oldest messages, which become the next older page.
   */
  appendMessage(message: ConversationMessage, keepAtMost?: number): boolean;
  /** Drops the oldest messages beyond `keepAtMost` (paged in again when scrolled to). */
  keepNewestMessages(conversationId: string, keepAtMost: number): void;
  updateMessage(message: ConversationMessage): void;
  setConversationMessageReactions(conversationId: string, messageId: string, reactions: ReactionRecord[]): void;
  /** The given reactions, each keeping the user's own flag from the stored reaction of the same key. */
  mergeConversationMessageReactions(conversationId: string, messageId: string, reactions: ReactionRecord[]): void;
  updateUserProfile(userId: string, fields: ConversationProfileFields): void;
  /** Sets the presence status of that user wherever they are a conversation member. */
  updateMemberStatus(userId: string, status: string): void;
  deleteMessage(conversationId: string, messageId: string): void;
  setLoading(conversationId: string, loading: boolean): void;
  reset(): void;
}

// Raised by `reset`, so that a read started before sign-out stores nothing afterwards.
let generation = 0;

function initialConversationFields(): ConversationFields {
  return { activeConversationId: null, summaries: {}, messages: {}, hasMore: {}, oldestId: {}, loading: {} };
}

/** The time a conversation sorts by: its last message, else its last update. */
export function conversationTime(conversation: Pick<ConversationSummary, 'lastMessageAt' | 'updatedAt'>): string {
  return conversation.lastMessageAt || conversation.updatedAt;
}

/** Conversations newest first, by `lastMessageAt` or, without one, `updatedAt`. */
export function sortConversations(conversations: readonly ConversationSummary[]): ConversationSummary[] {
  const when = (c: ConversationSummary) => Date.parse(conversationTime(c)) || 0;
  return [...conversations].sort((a, b) => when(b) - when(a));
}

/** Applies `change` to one stored message; the state stays the same when nothing changed. */
function changeMessage(
  state: ConversationFields,
  conversationId: string,
  messageId: string,
  change: (message: ConversationMessage) => ConversationMessage,
): Partial<ConversationFields> | ConversationFields {
  const changed = changeListedMessage(state.messages, conversationId, messageId, change);
  return changed ? { messages: changed.lists } : state;
}

function memberWithProfile(member: ConversationMember, fields: ConversationProfileFields): ConversationMember {
  const patch: Partial<ConversationMember> = {};
  if (fields.authorDisplayName !== undefined && fields.authorDisplayName !== member.displayName)
    patch.displayName = fields.authorDisplayName;
  if (fields.authorAvatarUrl !== undefined && fields.authorAvatarUrl !== member.avatarUrl)
    patch.avatarUrl = fields.authorAvatarUrl;
  if (fields.authorUsername !== undefined && fields.authorUsername !== member.username)
    patch.username = fields.authorUsername;
  return Object.keys(patch).length > 0 ? { ...member, ...patch } : member;
}

function summaryWithProfile(
  summary: ConversationSummary,
  userId: string,
  fields: ConversationProfileFields,
): ConversationSummary {
  let membersChanged = false;
  const members = summary.members.map((member) => {
    if (member.userId !== userId) return member;
    const updated = memberWithProfile(member, fields);
    if (updated !== member) membersChanged = true;
    return updated;
  });
  const lastMessage = summary.lastMessage
    ? withAuthorProfile(summary.lastMessage, userId, fields)
    : summary.lastMessage;
  if (!membersChanged && lastMessage === summary.lastMessage) return summary;
  return { ...summary, members: membersChanged ? members : summary.members, lastMessage };
}

export const useConversationStore = create<ConversationState>()(
  heldUpdates((set, get) => ({
    ...initialConversationFields(),

    setActiveConversation: (conversationId) =>
      set((state) =>
        state.activeConversationId === conversationId ? state : { activeConversationId: conversationId },
      ),

    setConversationSummaries: (summaries) =>
      set({ summaries: Object.fromEntries(summaries.map((summary) => [summary.id, summary])) }),

    upsertConversationSummary: (summary) =>
      set((state) =>
        state.summaries[summary.id] === summary ? state : { summaries: { ...state.summaries, [summary.id]: summary } },
      ),

    setMessages: (conversationId, messages, hasMore, oldestId) =>
      set((state) => replacePage(state, conversationId, messages, hasMore, oldestId) ?? state),

    prependMessages: (conversationId, messages, hasMore, oldestId) =>
      set((state) => prependPage(state, conversationId, messages, hasMore, oldestId) ?? state),

    appendMessage: (message, keepAtMost) => {
      const messages = appendUnique(get().messages, message.conversationId, message);
      if (!messages) return false;
      set({ messages });
      if (keepAtMost !== undefined) get().keepNewestMessages(message.conversationId, keepAtMost);
      return true;
    },

    keepNewestMessages: (conversationId, keepAtMost) =>
      set((state) => {
        const list = state.messages[conversationId];
        const kept = list ? keepNewest(list, keepAtMost) : list;
        if (!list || kept === list) return state;
        return {
          messages: { ...state.messages, [conversationId]: kept },
          hasMore: withFlag(state.hasMore, conversationId, true),
          oldestId: withCursor(state.oldestId, conversationId, kept[0].id),
        };
      }),

    updateMessage: (message) =>
      set((state) => {
        const changed = changeMessage(state, message.conversationId, message.id, (stored) =>
          stored === message ? stored : message,
        );
        // An edit of the conversation's last message also changes the preview in the inbox.
        const summary = state.summaries[message.conversationId];
        if (!summary?.lastMessage || summary.lastMessage.id !== message.id || summary.lastMessage === message)
          return changed;
        return {
          ...(changed === state ? {} : changed),
          summaries: { ...state.summaries, [summary.id]: { ...summary, lastMessage: message } },
        };
      }),

    setConversationMessageReactions: (conversationId, messageId, reactions) =>
      set((state) =>
        changeMessage(state, conversationId, messageId, (stored) =>
          stored.reactions === reactions ? stored : { ...stored, reactions },
        ),
      ),

    mergeConversationMessageReactions: (conversationId, messageId, reactions) =>
      set((state) =>
        changeMessage(state, conversationId, messageId, (stored) => withMergedReactions(stored, reactions)),
      ),

    updateUserProfile: (userId, fields) =>
      set((state) => {
        let summariesChanged = false;
        const summaries: Record<string, ConversationSummary> = {};
        for (const [id, summary] of Object.entries(state.summaries)) {
          const updated = summaryWithProfile(summary, userId, fields);
          if (updated !== summary) summariesChanged = true;
          summaries[id] = updated;
        }
        const messages = listsWithAuthorProfile(state.messages, userId, fields);
        if (!summariesChanged && messages === state.messages) return state;
        return { summaries: summariesChanged ? summaries : state.summaries, messages };
      }),

    updateMemberStatus: (userId, status) =>
      set((state) => {
        let changed = false;
        const summaries: Record<string, ConversationSummary> = {};
        for (const [id, summary] of Object.entries(state.summaries)) {
          const index = summary.members.findIndex((member) => member.userId === userId && member.status !== status);
          if (index < 0) {
            summaries[id] = summary;
            continue;
          }
          changed = true;
          summaries[id] = {
            ...summary,
            members: summary.members.map((member, i) => (i === index ? { ...member, status } : member)),
          };
        }
        return changed ? { summaries } : state;
      }),

    deleteMessage: (conversationId, messageId) =>
      set((state) => {
        const messages = removeListedMessage(state.messages, conversationId, messageId);
        return messages ? { messages } : state;
      }),

    setLoading: (conversationId, loading) =>
      set((state) =>
        state.loading[conversationId] === loading
          ? state
          : { loading: { ...state.loading, [conversationId]: loading } },
      ),

    reset: () => {
      generation += 1;
      set(initialConversationFields());
    },
  })),
);

/**
 * A conversation message from the hub or the send answer: appended once; while the conversation's
 * timeline is not read further back (at its end, or not on screen), only the newest messages are
 * kept, as in channels, so memory does not grow with traffic received. Returns whether it was added.
 */
export function appendConversationMessage(message: ConversationMessage): boolean {
  const readingBack = useReadStateStore.getState().viewports[message.conversationId] === false;
  return useConversationStore.getState().appendMessage(message, readingBack ? undefined : MAX_KEPT_MESSAGES);
}

/**
 * Reads one conversation's summary again in the background (hub events) and stores it; a failure
 * changes nothing, the next event catches up.
 */
export async function reloadConversationSummary(conversationId: string): Promise<void> {
  const own = generation;
  const summary = await fetchConversationSummary(conversationId);
  if (own !== generation) return;
  if (summary && typeof summary === 'object' && summary.id === conversationId)
    useConversationStore.getState().upsertConversationSummary(summary);
}

/**
 * Reads the conversation list again (after the hub was away) and stores it in one step, as the
 * first load does, so the list's order, previews and unread marks take in what was said meanwhile.
 * Failures reject.
 */
export async function reloadConversationSummaries(): Promise<void> {
  const own = generation;
  const answer: unknown = await conversationApi.getAll();
  if (own !== generation || !Array.isArray(answer)) return;
  const summaries = (answer as ConversationSummary[]).filter(
    (summary) => summary && typeof summary === 'object' && typeof summary.id === 'string',
  );
  useConversationStore.getState().setConversationSummaries(summaries);
}

/**
 * Brings an open conversation up to date after the hub was away: its summary is read again and its
 * newest page merged into the loaded messages, by id and in order. A conversation whose messages
 * are not loaded is left to its opening. Failures reject; nothing is half applied.
 */
export async function catchUpConversation(conversationId: string): Promise<void> {
  const own = generation;
  const [, page] = await Promise.all([
    reloadConversationSummary(conversationId),
    conversationId in useConversationStore.getState().messages
      ? conversationApi.getMessages(conversationId, { limit: MESSAGE_PAGE_SIZE })
      : null,
  ]);
  if (own !== generation || page === null) return;
  const state = useConversationStore.getState();
  const stored = state.messages[conversationId];
  if (stored === undefined) return;
  const messages = Array.isArray(page?.messages) ? page.messages : [];
  const merged = mergeNewestPage(stored, messages, page?.hasMore === true);
  if (merged.messages === stored) return;
  if (merged.restart)
    state.setMessages(
      conversationId,
      merged.messages,
      page?.hasMore === true,
      page?.oldestId ?? messages[0]?.id ?? null,
    );
  else
    state.setMessages(
      conversationId,
      merged.messages,
      state.hasMore[conversationId] ?? false,
      state.oldestId[conversationId] ?? null,
    );
}

registerSignOutReset('conversation', () => useConversationStore.getState().reset());
