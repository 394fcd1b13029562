// The loaded messages of server channels: per channel the loaded stretch with its paging state, the
// message the composer replies to, and a pending jump to a given message with the highlight that
// follows it. Also the timeline's loading rules (newest page, older pages, jumps) and the helpers
// that decide unread dividers, author headers and reactions after the user's own action.
import { create } from 'zustand';
import { heldUpdates } from './heldUpdates';
import { messageApi, MESSAGE_CONTEXT_SIZE, MESSAGE_PAGE_SIZE } from '../api/messages';
import { PrefetchTable } from '../api/prefetch';
import type { ChannelMessage, MessageContext, MessagePage, ReactionRecord, ReactionTarget } from '../api/types';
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
  withLaterArrivals,
} from './messageLists';
import { isViewingEnd, useReadStateStore } from './readStateStore';
import { isApplicationInFront } from '../notifications/nativeNotifications';

export type { AuthorProfileFields } from './messageLists';

export type JumpSource = 'notification' | 'reply' | 'search';

export interface JumpTarget {
  /** Absent when the jump stays within the open server. */
  serverId?: string | null;
  channelId: string;
  messageId: string;
  source: JumpSource;
}

export interface MessageFields {
  messages: Record<string, ChannelMessage[]>;
  hasMore: Record<string, boolean>;
  /**
   * Newer messages exist than the loaded ones: the newest were dropped while the reader paged back,
   * or the stretch is the context of a jump further back.
   */
  hasNewer: Record<string, boolean>;
  oldestId: Record<string, string | null>;
  loading: Record<string, boolean>;
  replyTargets: Record<string, ChannelMessage | null>;
  pendingJumpTarget: JumpTarget | null;
  highlightedMessageId: string | null;
  jumpLoading: boolean;
}

export interface MessageActions {
  /** Replaces the loaded stretch; `hasNewer` when it ends before the newest messages (a jump's context). */
  setMessages(
    channelId: string,
    messages: ChannelMessage[],
    hasMore: boolean,
    oldestId: string | null,
    hasNewer?: boolean,
  ): void;
  /** Puts an older page in front; with `keepAtMost`, a longer list then drops its newest messages. */
  prependMessages(
    channelId: string,
    messages: ChannelMessage[],
    hasMore: boolean,
    oldestId: string | null,
    keepAtMost?: number,
  ): void;
  /** Puts a newer page at the end; a list longer than `keepAtMost` then drops its oldest messages. */
  appendNewerPage(channelId: string, messages: ChannelMessage[], hasNewer: boolean, keepAtMost: number): void;
  /**
   * Appends unless a message with the same id is stored; returns whether it was added. With
   * `keepAtMost`, a longer list then drops its oldest messages, which become the next older page.
   */
  appendMessage(message: ChannelMessage, keepAtMost?: number): boolean;
  updateMessage(message: ChannelMessage): void;
  setMessageReactions(channelId: string, messageId: string, reactions: ReactionRecord[]): void;
  mergeMessageReactions(channelId: string, messageId: string, reactions: ReactionRecord[]): void;
  updateAuthorProfile(userId: string, fields: AuthorProfileFields): void;
  deleteMessage(channelId: string, messageId: string): void;
  setLoading(channelId: string, loading: boolean): void;
  setReplyTarget(channelId: string, message: ChannelMessage): void;
  clearReplyTarget(channelId: string): void;
  queueJumpTarget(target: JumpTarget): void;
  clearPendingJumpTarget(): void;
  setHighlightedMessageId(messageId: string | null): void;
  setJumpLoading(jumpLoading: boolean): void;
  reset(): void;
}

export type MessageState = MessageFields & MessageActions;

export function initialMessageFields(): MessageFields {
  return {
    messages: {},
    hasMore: {},
    hasNewer: {},
    oldestId: {},
    loading: {},
    replyTargets: {},
    pendingJumpTarget: null,
    highlightedMessageId: null,
    jumpLoading: false,
  };
}

/** Raised by `reset`, so that answers that arrive after sign-out are dropped. */
let generation = 0;

function sameTarget(a: JumpTarget | null, b: JumpTarget): boolean {
  return (
    a !== null &&
    (a.serverId ?? null) === (b.serverId ?? null) &&
    a.channelId === b.channelId &&
    a.messageId === b.messageId &&
    a.source === b.source
  );
}

/** Replaces one message of a channel's list through `change`; the same state when nothing changes. */
function changeMessage(
  state: MessageState,
  channelId: string,
  messageId: string,
  change: (message: ChannelMessage) => ChannelMessage,
): Partial<MessageState> | MessageState {
  const changed = changeListedMessage(state.messages, channelId, messageId, change);
  if (!changed) return state;
  const result: Partial<MessageState> = { messages: changed.lists };
  if (state.replyTargets[channelId]?.id === messageId)
    result.replyTargets = { ...state.replyTargets, [channelId]: changed.updated };
  return result;
}

export const useMessageStore = create<MessageState>()(
  heldUpdates((set, get) => ({
    ...initialMessageFields(),

    setMessages: (channelId, messages, hasMore, oldestId, newer = false) =>
      set((s) => {
        const page = replacePage(s, channelId, messages, hasMore, oldestId);
        const hasNewer = withFlag(s.hasNewer, channelId, newer);
        if (!page) return hasNewer === s.hasNewer ? s : { hasNewer };
        return { ...page, hasNewer };
      }),

    prependMessages: (channelId, messages, hasMore, oldestId, keepAtMost) =>
      set((s) => {
        const page = prependPage(s, channelId, messages, hasMore, oldestId);
        if (!page) return s;
        const list = page.messages[channelId];
        if (keepAtMost === undefined || list.length <= keepAtMost) return page;
        return {
          ...page,
          messages: { ...page.messages, [channelId]: list.slice(0, keepAtMost) },
          hasNewer: withFlag(s.hasNewer, channelId, true),
        };
      }),

    appendNewerPage: (channelId, messages, hasNewer, keepAtMost) =>
      set((s) => {
        const current = s.messages[channelId] ?? [];
        const known = new Set(current.map((message) => message.id));
        const added = messages.filter((message) => !known.has(message.id));
        const list = keepNewest(added.length > 0 ? [...current, ...added] : current, keepAtMost);
        const trimmed = list.length > 0 && list[0] !== current[0];
        const kept = list === current && channelId in s.messages;
        const hasNewerMap = withFlag(s.hasNewer, channelId, hasNewer);
        // Nothing new and nothing dropped: the list stays the same object (no render).
        if (kept && hasNewerMap === s.hasNewer) return s;
        return {
          messages: kept ? s.messages : { ...s.messages, [channelId]: list },
          hasNewer: hasNewerMap,
          hasMore: trimmed ? withFlag(s.hasMore, channelId, true) : s.hasMore,
          oldestId: trimmed ? withCursor(s.oldestId, channelId, list[0].id) : s.oldestId,
        };
      }),

    appendMessage: (message, keepAtMost) => {
      const state = get();
      const key = message.channelId;
      const messages = appendUnique(state.messages, key, message);
      if (!messages) return false;
      const kept = keepAtMost === undefined ? messages[key] : keepNewest(messages[key], keepAtMost);
      if (kept === messages[key]) set({ messages });
      else
        set({
          messages: { ...messages, [key]: kept },
          hasMore: withFlag(state.hasMore, key, true),
          oldestId: withCursor(state.oldestId, key, kept[0].id),
        });
      return true;
    },

    updateMessage: (message) =>
      set((s) => changeMessage(s, message.channelId, message.id, (stored) => (stored === message ? stored : message))),

    setMessageReactions: (channelId, messageId, reactions) =>
      set((s) =>
        changeMessage(s, channelId, messageId, (stored) =>
          stored.reactions === reactions ? stored : { ...stored, reactions },
        ),
      ),

    mergeMessageReactions: (channelId, messageId, reactions) =>
      set((s) => changeMessage(s, channelId, messageId, (stored) => withMergedReactions(stored, reactions))),

    updateAuthorProfile: (userId, fields) =>
      set((s) => {
        const messages = listsWithAuthorProfile(s.messages, userId, fields);
        const messagesChanged = messages !== s.messages;
        let targetsChanged = false;
        const replyTargets: Record<string, ChannelMessage | null> = {};
        for (const [channelId, target] of Object.entries(s.replyTargets)) {
          const updated = target ? withAuthorProfile(target, userId, fields) : target;
          if (updated !== target) targetsChanged = true;
          replyTargets[channelId] = updated;
        }
        if (!messagesChanged && !targetsChanged) return s;
        return { messages, replyTargets: targetsChanged ? replyTargets : s.replyTargets };
      }),

    deleteMessage: (channelId, messageId) =>
      set((s) => {
        const messages = removeListedMessage(s.messages, channelId, messageId);
        if (!messages) return s;
        const result: Partial<MessageState> = { messages };
        // A reply to a message that is gone cannot be sent.
        if (s.replyTargets[channelId]?.id === messageId) result.replyTargets = { ...s.replyTargets, [channelId]: null };
        return result;
      }),

    setLoading: (channelId, loading) =>
      set((s) => (s.loading[channelId] === loading ? s : { loading: { ...s.loading, [channelId]: loading } })),

    setReplyTarget: (channelId, message) =>
      set((s) =>
        s.replyTargets[channelId] === message ? s : { replyTargets: { ...s.replyTargets, [channelId]: message } },
      ),

    clearReplyTarget: (channelId) =>
      set((s) =>
        s.replyTargets[channelId] === null || !(channelId in s.replyTargets)
          ? s
          : { replyTargets: { ...s.replyTargets, [channelId]: null } },
      ),

    queueJumpTarget: (target) =>
      set((s) =>
        s.jumpLoading && sameTarget(s.pendingJumpTarget, target)
          ? s
          : { pendingJumpTarget: { ...target }, jumpLoading: true },
      ),

    clearPendingJumpTarget: () => set((s) => (s.pendingJumpTarget === null ? s : { pendingJumpTarget: null })),

    setHighlightedMessageId: (messageId) =>
      set((s) => (s.highlightedMessageId === messageId ? s : { highlightedMessageId: messageId })),

    setJumpLoading: (jumpLoading) => set((s) => (s.jumpLoading === jumpLoading ? s : { jumpLoading })),

    reset: () => {
      generation += 1;
      openRequests.clear();
      newestPages.clear();
      set(initialMessageFields());
    },
  })),
);

// ---- arrivals from the hub ----------------------------------------------------------------------

/**
 * A channel message pushed by the service: appended once, and counted as unread only when it was
 * actually added, is not the user's own, and the user is not looking at the end of that channel
 * (with the application in front: a hidden, minimized or unfocused window shows nothing).
 * Returns whether the message was added.
 */
export function receiveNewMessage(message: ChannelMessage, signedInUserId: string | null): boolean {
  const messages = useMessageStore.getState();
  if (messages.hasNewer[message.channelId] === true) {
    // The loaded stretch ends before the newest messages: this one is paged in when the reader gets there.
    if (signedInUserId === null || message.authorId !== signedInUserId) {
      useReadStateStore.getState().incrementFromMessage(message.channelId, message.id, message.createdAt);
    }
    return false;
  }
  // A timeline at its end, or not on screen, keeps its newest; one read further back keeps what it
  // loaded, and once that is full, newer messages wait to be paged in.
  const readingBack = useReadStateStore.getState().viewports[message.channelId] === false;
  if (readingBack && (messages.messages[message.channelId]?.length ?? 0) >= MAX_KEPT_MESSAGES) {
    messages.appendNewerPage(message.channelId, [], true, MAX_KEPT_MESSAGES);
    return receiveNewMessage(message, signedInUserId);
  }
  if (!messages.appendMessage(message, readingBack ? undefined : MAX_KEPT_MESSAGES)) return false;
  if (signedInUserId !== null && message.authorId === signedInUserId) return true;
  const readState = useReadStateStore.getState();
  if (isViewingEnd(readState, message.channelId) && isApplicationInFront()) return true;
  readState.incrementFromMessage(message.channelId, message.id, message.createdAt);
  return true;
}

// ---- the timeline's loading rules ---------------------------------------------------------------

export type TimelineOpenResult =
  | { status: 'jumped'; messageId: string }
  | { status: 'latest' }
  | { status: 'failed'; error: unknown }
  /** A newer opening of the same channel, or a sign-out, took over. */
  | { status: 'superseded' };

/**
 * Newest pages asked for before their timeline opened (the first load's remembered channel); one
 * not taken within the first load's time is asked for again.
 */
export const PREFETCHED_PAGE_MAX_AGE_MS = 15_000;
const newestPages = new PrefetchTable<MessagePage<ChannelMessage>>(PREFETCHED_PAGE_MAX_AGE_MS);
const fetchNewestPage = (channelId: string) => () => messageApi.getMessages(channelId, { limit: MESSAGE_PAGE_SIZE });

/** Asks for a channel's newest page now; the channel's next opening takes it instead of asking. */
export function prefetchNewestMessages(channelId: string): void {
  newestPages.start(channelId, fetchNewestPage(channelId));
}

/** The newest opening of each channel; answers of older ones are dropped. */
const openRequests = new Map<string, number>();
let openSequence = 0;

/**
 * Opens a channel's timeline: clears its unread count, then loads the context around a pending
 * jump target for this channel, or else (also when the context load fails) its newest page.
 * A failed newest page leaves the previous list in place. With `onScreen` (the timeline already
 * shows this channel), a target among the loaded messages is highlighted where it is.
 */
export async function openChannelTimeline(
  channelId: string,
  options: { onScreen?: boolean } = {},
): Promise<TimelineOpenResult> {
  const store = useMessageStore.getState();
  const target = store.pendingJumpTarget;
  // A jump within the timeline on screen to a message it holds is carried out in place: reading
  // the context instead would cut the live stretch off from the present.
  if (
    options.onScreen &&
    target &&
    target.channelId === channelId &&
    store.messages[channelId]?.some((message) => message.id === target.messageId)
  ) {
    store.clearPendingJumpTarget();
    store.setHighlightedMessageId(target.messageId);
    return { status: 'jumped', messageId: target.messageId };
  }
  const startGeneration = generation;
  const request = ++openSequence;
  openRequests.set(channelId, request);
  const current = () => generation === startGeneration && openRequests.get(channelId) === request;

  useReadStateStore.getState().clearCount(channelId);
  store.setLoading(channelId, true);

  let jumped = false;
  try {
    if (target && target.channelId === channelId) {
      store.setJumpLoading(true);
      try {
        const context = await messageApi.getMessageContext(channelId, target.messageId, {
          before: MESSAGE_CONTEXT_SIZE,
          after: MESSAGE_CONTEXT_SIZE,
        });
        if (!current()) return { status: 'superseded' };
        const state = useMessageStore.getState();
        // The context of a message further back ends before the newest messages: they are paged in
        // as the reader scrolls down, or come at once with the way back to the present.
        state.setMessages(
          channelId,
          context.messages,
          context.hasOlder,
          context.messages[0]?.id ?? null,
          contextHasNewer(context, target.messageId),
        );
        if (sameTarget(state.pendingJumpTarget, target)) state.clearPendingJumpTarget();
        state.setHighlightedMessageId(context.messageId ?? target.messageId);
        jumped = true;
        return { status: 'jumped', messageId: context.messageId ?? target.messageId };
      } catch {
        if (!current()) return { status: 'superseded' };
        const state = useMessageStore.getState();
        if (sameTarget(state.pendingJumpTarget, target)) state.clearPendingJumpTarget();
        state.setHighlightedMessageId(null);
      }
    }
    try {
      const { value: page, prefetched } = await newestPages.take(channelId, fetchNewestPage(channelId));
      if (!current()) return { status: 'superseded' };
      const latest = useMessageStore.getState();
      latest.setMessages(
        channelId,
        withLaterArrivals(page.messages, latest.messages[channelId]),
        page.hasMore,
        page.oldestId,
      );
      // A page asked for ahead may predate the channel's hub group: what was said in between is
      // read now, as after a reconnection.
      if (prefetched) void catchUpChannelTimeline(channelId).catch(() => undefined);
      return { status: 'latest' };
    } catch (failure) {
      if (!current()) return { status: 'superseded' };
      return { status: 'failed', error: failure };
    }
  } finally {
    if (current()) {
      openRequests.delete(channelId);
      const state = useMessageStore.getState();
      state.setLoading(channelId, false);
      if (!jumped) state.setJumpLoading(false);
    }
  }
}

/**
 * Whether newer messages exist after a context page: as the service says, else when the page holds
 * as many messages after the target as were asked for.
 */
function contextHasNewer(context: MessageContext<ChannelMessage>, targetId: string): boolean {
  if (typeof context.hasNewer === 'boolean') return context.hasNewer;
  const at = context.messages.findIndex((message) => message.id === (context.messageId ?? targetId));
  return at >= 0 && context.messages.length - at - 1 >= MESSAGE_CONTEXT_SIZE;
}

/**
 * Loads the page before the oldest loaded message, when the channel is not loading, has more and
 * has a cursor. A failure leaves the list unchanged. Resolves with whether a page was added.
 */
export async function loadOlderMessages(channelId: string): Promise<boolean> {
  const state = useMessageStore.getState();
  const cursor = state.oldestId[channelId];
  if (state.loading[channelId] || !state.hasMore[channelId] || !cursor) return false;
  return loadPage(channelId, async (current) => {
    const page = await messageApi.getMessages(channelId, { before: cursor, limit: MESSAGE_PAGE_SIZE });
    // The channel was reopened meanwhile: its list starts elsewhere now, and this page would leave a gap.
    if (!current() || useMessageStore.getState().oldestId[channelId] !== cursor) return false;
    useMessageStore
      .getState()
      .prependMessages(channelId, page.messages, page.hasMore, page.oldestId, MAX_KEPT_MESSAGES);
    return true;
  });
}

/**
 * Runs one page load of a channel with its loading flag set; `load` stores the page when
 * `current()` still holds (no sign-out meanwhile). A failure leaves the list unchanged.
 */
async function loadPage(channelId: string, load: (current: () => boolean) => Promise<boolean>): Promise<boolean> {
  const startGeneration = generation;
  useMessageStore.getState().setLoading(channelId, true);
  try {
    return await load(() => generation === startGeneration);
  } catch {
    return false;
  } finally {
    if (generation === startGeneration && !openRequests.has(channelId))
      useMessageStore.getState().setLoading(channelId, false);
  }
}

/**
 * Loads the page after the newest loaded message, when newer ones were dropped while paging back;
 * the oldest loaded ones then make room. A failure leaves the list unchanged. Resolves with
 * whether a page was added.
 */
export async function loadNewerMessages(channelId: string): Promise<boolean> {
  const state = useMessageStore.getState();
  const list = state.messages[channelId];
  const cursor = list && list.length > 0 ? list[list.length - 1].id : null;
  if (state.loading[channelId] || !state.hasNewer[channelId] || !cursor) return false;
  return loadPage(channelId, async (current) => {
    const context = await messageApi.getMessageContext(channelId, cursor, { before: 0, after: MESSAGE_PAGE_SIZE });
    const latest = useMessageStore.getState();
    const now = latest.messages[channelId];
    if (!current() || !latest.hasNewer[channelId] || !now || now[now.length - 1]?.id !== cursor) return false;
    const at = context.messages.findIndex((message) => message.id === cursor);
    const newer = context.messages.slice(at + 1);
    // The context names what lies beyond; without that, a short page is the end.
    const more = typeof context.hasNewer === 'boolean' ? context.hasNewer : newer.length >= MESSAGE_PAGE_SIZE;
    latest.appendNewerPage(channelId, newer, more, MAX_KEPT_MESSAGES);
    return true;
  });
}

/**
 * Brings an open timeline up to date after the hub was away (every (re)connection): its newest page
 * is merged into what is loaded, by id and in order. A timeline that is not loaded is left to its
 * opening. Unread counts are not raised here: the service's read state, read again with the
 * server, already counts what was missed. Resolves with whether the list changed.
 */
export async function catchUpChannelTimeline(channelId: string): Promise<boolean> {
  // A stretch read further back is left alone: what is newer is paged in when the reader gets there.
  if (!(channelId in useMessageStore.getState().messages) || useMessageStore.getState().hasNewer[channelId])
    return false;
  const startGeneration = generation;
  const page = await messageApi.getMessages(channelId, { limit: MESSAGE_PAGE_SIZE });
  if (generation !== startGeneration) return false;
  const state = useMessageStore.getState();
  const stored = state.messages[channelId];
  if (stored === undefined || state.hasNewer[channelId]) return false;
  const { messages, restart } = mergeNewestPage(stored, page.messages, page.hasMore);
  if (messages === stored) return false;
  if (restart) state.setMessages(channelId, messages, page.hasMore, page.oldestId);
  else state.setMessages(channelId, messages, state.hasMore[channelId] ?? false, state.oldestId[channelId] ?? null);
  return true;
}

// ---- the highlight after a jump --------------------------------------------------------------

/** How long a jumped-to message stays highlighted. */
export const HIGHLIGHT_MS = 2600;
let highlightTimer: ReturnType<typeof setTimeout> | null = null;

/**
 * The timeline has scrolled the highlighted message into view: the jump is over, and the highlight
 * goes 2600 ms later (a newer highlight restarts that time).
 */
export function highlightShown(messageId: string): void {
  const state = useMessageStore.getState();
  state.setJumpLoading(false);
  if (highlightTimer !== null) clearTimeout(highlightTimer);
  const startGeneration = generation;
  highlightTimer = setTimeout(() => {
    highlightTimer = null;
    const now = useMessageStore.getState();
    if (generation === startGeneration && now.highlightedMessageId === messageId) now.setHighlightedMessageId(null);
  }, HIGHLIGHT_MS);
}

// ---- what the timeline shows --------------------------------------------------------------------

export interface UnreadMarkerContext {
  /** The signed-in user. */
  currentUserId: string | null;
  /** When the user joined the server, when known. */
  joinedAt?: string | null;
  firstUnreadMessageId?: string | null;
  firstUnreadAt?: string | null;
}

/** A message that counts as recently unread for the divider. */
export function isRecentUnread(message: ChannelMessage, context: UnreadMarkerContext): boolean {
  if (context.currentUserId !== null && message.authorId === context.currentUserId) return false;
  const created = Date.parse(message.createdAt);
  if (Number.isNaN(created)) return false;
  const joined = context.joinedAt ? Date.parse(context.joinedAt) : Number.NaN;
  if (!Number.isNaN(joined) && !(created > joined)) return false;
  if (context.firstUnreadMessageId && message.id === context.firstUnreadMessageId) return true;
  const firstUnread = context.firstUnreadAt ? Date.parse(context.firstUnreadAt) : Number.NaN;
  return !Number.isNaN(firstUnread) && created > firstUnread;
}

/**
 * The message that gets the one "New" divider: the first recent-unread message of the list, so the
 * user's own message between unread ones never starts a second divider. Null when none is unread.
 */
export function unreadDividerId(messages: readonly ChannelMessage[], context: UnreadMarkerContext): string | null {
  return messages.find((message) => isRecentUnread(message, context))?.id ?? null;
}

/** Seconds after which a message by the same author starts a new group. */
export const MESSAGE_GROUP_SECONDS = 300;

/** Whether the message at `index` shows its author header. */
export function showsAuthorHeader(messages: readonly ChannelMessage[], index: number): boolean {
  if (index <= 0) return true;
  const previous = messages[index - 1];
  const message = messages[index];
  if (previous.authorId !== message.authorId) return true;
  const gap = Date.parse(message.createdAt) - Date.parse(previous.createdAt);
  return !(gap <= MESSAGE_GROUP_SECONDS * 1000);
}

/**
 * A message's reactions after the user's own add or remove, for an answer that carried none:
 * the reaction is found by its unicode text or custom emoji id.
 */
export function reactionsAfterOwnAction(
  reactions: readonly ReactionRecord[],
  target: ReactionTarget,
  adding: boolean,
): ReactionRecord[] {
  const index = reactions.findIndex((reaction) =>
    'unicodeEmoji' in target
      ? reaction.kind === 'unicode' && reaction.unicodeEmoji === target.unicodeEmoji
      : reaction.kind === 'custom' && reaction.customEmoji?.id === target.customEmojiId,
  );
  if (index === -1) {
    if (!adding) return reactions as ReactionRecord[];
    const added: ReactionRecord =
      'unicodeEmoji' in target
        ? {
            key: target.unicodeEmoji,
            kind: 'unicode',
            unicodeEmoji: target.unicodeEmoji,
            count: 1,
            reactedByCurrentUser: true,
          }
        : {
            key: target.customEmojiId,
            kind: 'custom',
            customEmoji: { id: target.customEmojiId },
            count: 1,
            reactedByCurrentUser: true,
          };
    return [...reactions, added];
  }
  const found = reactions[index];
  if (adding && found.reactedByCurrentUser) return reactions as ReactionRecord[];
  const count = adding ? found.count + 1 : Math.max(0, found.count - 1);
  const next = reactions.slice();
  if (count === 0) next.splice(index, 1);
  else next[index] = { ...found, count, reactedByCurrentUser: adding };
  return next;
}
