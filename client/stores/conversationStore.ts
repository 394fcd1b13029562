// The user's direct and group conversations: their summaries for the inbox and, per conversation,
// the loaded messages with their paging state. Also the background read of one summary that hub
// events use.
import { create } from 'zustand';
import { fetchConversationSummary } from '../api/direct';
import type { ConversationMember, ConversationMessage, ConversationSummary, ReactionRecord } from '../api/types';
import { registerSignOutReset } from './authStore';

/** A profile change for messages and members: each field only when given. */
export interface ConversationProfileFields {
  authorDisplayName?: string;
  authorAvatarUrl?: string | null;
  authorUsername?: string;
}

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
  prependMessages(conversationId: string, messages: ConversationMessage[], hasMore: boolean, oldestId: string | null): void;
  /** Appends unless a message with the same id is stored; returns whether it was added. */
  appendMessage(message: ConversationMessage): boolean;
  updateMessage(message: ConversationMessage): void;
  setConversationMessageReactions(conversationId: string, messageId: string, reactions: ReactionRecord[]): void;
  /** The given reactions, each keeping the user's own flag from the stored reaction of the same key. */
  mergeConversationMessageReactions(conversationId: string, messageId: string, reactions: ReactionRecord[]): void;
  updateUserProfile(userId: string, fields: ConversationProfileFields): void;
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

function withFlag(map: Record<string, boolean>, key: string, value: boolean): Record<string, boolean> {
  return map[key] === value ? map : { ...map, [key]: value };
}

function withCursor(map: Record<string, string | null>, key: string, value: string | null): Record<string, string | null> {
  return key in map && map[key] === value ? map : { ...map, [key]: value };
}

/** Applies `change` to one stored message; the state stays the same when nothing changed. */
function changeMessage(
  state: ConversationFields,
  conversationId: string,
  messageId: string,
  change: (message: ConversationMessage) => ConversationMessage,
): Partial<ConversationFields> | ConversationFields {
  const list = state.messages[conversationId];
  const index = list?.findIndex((message) => message.id === messageId) ?? -1;
  if (!list || index < 0) return state;
  const next = change(list[index]);
  if (next === list[index]) return state;
  const copy = [...list];
  copy[index] = next;
  return { messages: { ...state.messages, [conversationId]: copy } };
}

/** A message with the author's new profile merged in, also where it replies to that author. */
function messageWithProfile(message: ConversationMessage, userId: string, fields: ConversationProfileFields): ConversationMessage {
  let next = message;
  if (message.authorId === userId) {
    const patch: Partial<ConversationMessage> = {};
    if (fields.authorDisplayName !== undefined && fields.authorDisplayName !== message.authorDisplayName) patch.authorDisplayName = fields.authorDisplayName;
    if (fields.authorAvatarUrl !== undefined && fields.authorAvatarUrl !== message.authorAvatarUrl) patch.authorAvatarUrl = fields.authorAvatarUrl;
    if (fields.authorUsername !== undefined && fields.authorUsername !== message.authorUsername) patch.authorUsername = fields.authorUsername;
    if (Object.keys(patch).length > 0) next = { ...next, ...patch };
  }
  const reply = message.replyTo;
  if (reply && reply.authorId === userId) {
    const authorDisplayName = fields.authorDisplayName ?? reply.authorDisplayName;
    const authorAvatarUrl = fields.authorAvatarUrl !== undefined ? fields.authorAvatarUrl : reply.authorAvatarUrl;
    if (authorDisplayName !== reply.authorDisplayName || authorAvatarUrl !== reply.authorAvatarUrl) {
      next = { ...next, replyTo: { ...reply, authorDisplayName, authorAvatarUrl } };
    }
  }
  return next;
}

function memberWithProfile(member: ConversationMember, fields: ConversationProfileFields): ConversationMember {
  const patch: Partial<ConversationMember> = {};
  if (fields.authorDisplayName !== undefined && fields.authorDisplayName !== member.displayName) patch.displayName = fields.authorDisplayName;
  if (fields.authorAvatarUrl !== undefined && fields.authorAvatarUrl !== member.avatarUrl) patch.avatarUrl = fields.authorAvatarUrl;
  if (fields.authorUsername !== undefined && fields.authorUsername !== member.username) patch.username = fields.authorUsername;
  return Object.keys(patch).length > 0 ? { ...member, ...patch } : member;
}

function summaryWithProfile(summary: ConversationSummary, userId: string, fields: ConversationProfileFields): ConversationSummary {
  let membersChanged = false;
  const members = summary.members.map((member) => {
    if (member.userId !== userId) return member;
    const updated = memberWithProfile(member, fields);
    if (updated !== member) membersChanged = true;
    return updated;
  });
  const lastMessage = summary.lastMessage ? messageWithProfile(summary.lastMessage, userId, fields) : summary.lastMessage;
  if (!membersChanged && lastMessage === summary.lastMessage) return summary;
  return { ...summary, members: membersChanged ? members : summary.members, lastMessage };
}

export const useConversationStore = create<ConversationState>()((set, get) => ({
  ...initialConversationFields(),

  setActiveConversation: (conversationId) =>
    set((state) => (state.activeConversationId === conversationId ? state : { activeConversationId: conversationId })),

  setConversationSummaries: (summaries) => set({ summaries: Object.fromEntries(summaries.map((summary) => [summary.id, summary])) }),

  upsertConversationSummary: (summary) =>
    set((state) => (state.summaries[summary.id] === summary ? state : { summaries: { ...state.summaries, [summary.id]: summary } })),

  setMessages: (conversationId, messages, hasMore, oldestId) =>
    set((state) => {
      if (state.messages[conversationId] === messages && state.hasMore[conversationId] === hasMore && state.oldestId[conversationId] === oldestId) return state;
      return {
        messages: { ...state.messages, [conversationId]: messages },
        hasMore: withFlag(state.hasMore, conversationId, hasMore),
        oldestId: withCursor(state.oldestId, conversationId, oldestId),
      };
    }),

  prependMessages: (conversationId, messages, hasMore, oldestId) =>
    set((state) => {
      const current = state.messages[conversationId] ?? [];
      const known = new Set(current.map((message) => message.id));
      const added: ConversationMessage[] = [];
      for (const message of messages) {
        if (known.has(message.id)) continue;
        known.add(message.id);
        added.push(message);
      }
      const list = added.length > 0 || !(conversationId in state.messages) ? [...added, ...current] : current;
      const hasMoreMap = withFlag(state.hasMore, conversationId, hasMore);
      const oldestMap = withCursor(state.oldestId, conversationId, oldestId);
      if (list === current && hasMoreMap === state.hasMore && oldestMap === state.oldestId) return state;
      return {
        messages: list === current ? state.messages : { ...state.messages, [conversationId]: list },
        hasMore: hasMoreMap,
        oldestId: oldestMap,
      };
    }),

  appendMessage: (message) => {
    const list = get().messages[message.conversationId];
    if (list?.some((stored) => stored.id === message.id)) return false;
    set((state) => ({ messages: { ...state.messages, [message.conversationId]: [...(state.messages[message.conversationId] ?? []), message] } }));
    return true;
  },

  updateMessage: (message) => set((state) => changeMessage(state, message.conversationId, message.id, (stored) => (stored === message ? stored : message))),

  setConversationMessageReactions: (conversationId, messageId, reactions) =>
    set((state) => changeMessage(state, conversationId, messageId, (stored) => (stored.reactions === reactions ? stored : { ...stored, reactions }))),

  mergeConversationMessageReactions: (conversationId, messageId, reactions) =>
    set((state) =>
      changeMessage(state, conversationId, messageId, (stored) => {
        const own = new Map((stored.reactions ?? []).map((reaction) => [reaction.key, reaction.reactedByCurrentUser === true]));
        return { ...stored, reactions: reactions.map((reaction) => ({ ...reaction, reactedByCurrentUser: own.get(reaction.key) ?? false })) };
      }),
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
      let messagesChanged = false;
      const messages: Record<string, ConversationMessage[]> = {};
      for (const [id, list] of Object.entries(state.messages)) {
        let listChanged = false;
        const next = list.map((message) => {
          const updated = messageWithProfile(message, userId, fields);
          if (updated !== message) listChanged = true;
          return updated;
        });
        messages[id] = listChanged ? next : list;
        if (listChanged) messagesChanged = true;
      }
      if (!summariesChanged && !messagesChanged) return state;
      return { summaries: summariesChanged ? summaries : state.summaries, messages: messagesChanged ? messages : state.messages };
    }),

  deleteMessage: (conversationId, messageId) =>
    set((state) => {
      const list = state.messages[conversationId];
      if (!list || !list.some((message) => message.id === messageId)) return state;
      return { messages: { ...state.messages, [conversationId]: list.filter((message) => message.id !== messageId) } };
    }),

  setLoading: (conversationId, loading) =>
    set((state) => (state.loading[conversationId] === loading ? state : { loading: { ...state.loading, [conversationId]: loading } })),

  reset: () => {
    generation += 1;
    set(initialConversationFields());
  },
}));

/**
 * Reads one conversation's summary again in the background (hub events) and stores it; a failure
 * changes nothing, the next event catches up.
 */
export async function reloadConversationSummary(conversationId: string): Promise<void> {
  const own = generation;
  const summary = await fetchConversationSummary(conversationId);
  if (own !== generation) return;
  if (summary && typeof summary === 'object' && summary.id === conversationId) useConversationStore.getState().upsertConversationSummary(summary);
}

registerSignOutReset('conversation', () => useConversationStore.getState().reset());
