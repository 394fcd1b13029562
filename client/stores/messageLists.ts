// Operations on loaded message lists kept per container (a channel or a conversation), shared by the
// stores that hold them. Every operation replaces rather than mutates, and hands back the very
// object it was given when nothing changes, so the stores keep their state and skip a render.
import type { ReactionRecord, ReplyReference } from '../api/types';

/** The fields of a message these operations read. */
export interface ListedMessage {
  id: string;
  authorId: string;
  authorDisplayName: string;
  authorAvatarUrl: string | null;
  authorUsername: string;
  replyTo: ReplyReference | null;
  reactions: ReactionRecord[];
}

/** A profile change: each field only when given. */
export interface AuthorProfileFields {
  authorDisplayName?: string;
  authorAvatarUrl?: string | null;
  authorUsername?: string;
}

/** Per container, the loaded messages (oldest first) and the paging state of older pages. */
export interface PagedMessageLists<M> {
  messages: Record<string, M[]>;
  hasMore: Record<string, boolean>;
  /** The cursor of the next older page. */
  oldestId: Record<string, string | null>;
}

export function withFlag(map: Record<string, boolean>, key: string, value: boolean): Record<string, boolean> {
  return map[key] === value ? map : { ...map, [key]: value };
}

export function withCursor(
  map: Record<string, string | null>,
  key: string,
  value: string | null,
): Record<string, string | null> {
  return key in map && map[key] === value ? map : { ...map, [key]: value };
}

/** Stores a container's newest page (or a context around a message) in place of its list. */
export function replacePage<M>(
  state: PagedMessageLists<M>,
  key: string,
  messages: M[],
  hasMore: boolean,
  oldestId: string | null,
): PagedMessageLists<M> | null {
  if (state.messages[key] === messages && state.hasMore[key] === hasMore && state.oldestId[key] === oldestId)
    return null;
  return {
    messages: { ...state.messages, [key]: messages },
    hasMore: withFlag(state.hasMore, key, hasMore),
    oldestId: withCursor(state.oldestId, key, oldestId),
  };
}

/**
 * A newest page, followed by the stored messages that are newer than its newest one: live
 * arrivals the page's answer predates. Storing the page alone would drop a message that arrived
 * on the hub while the page was on its way.
 */
export function withLaterArrivals<M extends { id: string; createdAt: string }>(
  page: M[],
  stored: readonly M[] | undefined,
): M[] {
  if (!stored || stored.length === 0) return page;
  const newest = page.length > 0 ? Date.parse(page[page.length - 1].createdAt) : Number.NEGATIVE_INFINITY;
  const inPage = new Set(page.map((message) => message.id));
  const later = stored.filter((message) => !inPage.has(message.id) && Date.parse(message.createdAt) > newest);
  return later.length === 0 ? page : [...page, ...later];
}

/** Puts the messages not stored yet in front of a container's list; the paging state is replaced. */
export function prependPage<M extends { id: string }>(
  state: PagedMessageLists<M>,
  key: string,
  messages: readonly M[],
  hasMore: boolean,
  oldestId: string | null,
): PagedMessageLists<M> | null {
  const current = state.messages[key] ?? [];
  const known = new Set(current.map((message) => message.id));
  const added: M[] = [];
  for (const message of messages) {
    if (known.has(message.id)) continue;
    known.add(message.id);
    added.push(message);
  }
  const list = added.length > 0 || !(key in state.messages) ? [...added, ...current] : current;
  const hasMoreMap = withFlag(state.hasMore, key, hasMore);
  const oldestMap = withCursor(state.oldestId, key, oldestId);
  if (list === current && hasMoreMap === state.hasMore && oldestMap === state.oldestId) return null;
  return {
    messages: list === current ? state.messages : { ...state.messages, [key]: list },
    hasMore: hasMoreMap,
    oldestId: oldestMap,
  };
}

/**
 * How many loaded messages a timeline keeps while it follows its end: older ones are dropped and
 * paged in again when the reader scrolls to them, so memory does not grow with traffic received.
 */
export const MAX_KEPT_MESSAGES = 200;

/** The newest `max` messages of a list; the same list when it is not longer. */
export function keepNewest<M>(list: M[], max: number): M[] {
  return list.length > max ? list.slice(list.length - max) : list;
}

/** The lists with the message added at the end of its container's, or null when its id is stored. */
export function appendUnique<M extends { id: string }>(
  lists: Record<string, M[]>,
  key: string,
  message: M,
): Record<string, M[]> | null {
  const list = lists[key];
  if (list?.some((stored) => stored.id === message.id)) return null;
  return { ...lists, [key]: [...(list ?? []), message] };
}

/** The lists with one message replaced through `change`, and that message; null when nothing changes. */
export function changeListedMessage<M extends { id: string }>(
  lists: Record<string, M[]>,
  key: string,
  messageId: string,
  change: (message: M) => M,
): { lists: Record<string, M[]>; updated: M } | null {
  const list = lists[key];
  const index = list?.findIndex((message) => message.id === messageId) ?? -1;
  if (!list || index < 0) return null;
  const updated = change(list[index]);
  if (updated === list[index]) return null;
  const next = list.slice();
  next[index] = updated;
  return { lists: { ...lists, [key]: next }, updated };
}

/** The lists without one message; null when it is not stored. */
export function removeListedMessage<M extends { id: string }>(
  lists: Record<string, M[]>,
  key: string,
  messageId: string,
): Record<string, M[]> | null {
  const list = lists[key];
  if (!list || !list.some((message) => message.id === messageId)) return null;
  return { ...lists, [key]: list.filter((message) => message.id !== messageId) };
}

/** The given reactions, each keeping the user's own flag from the stored reaction of the same key. */
export function withMergedReactions<M extends ListedMessage>(stored: M, reactions: readonly ReactionRecord[]): M {
  const own = new Map(
    (stored.reactions ?? []).map((reaction) => [reaction.key, reaction.reactedByCurrentUser === true]),
  );
  return {
    ...stored,
    reactions: reactions.map((reaction) => ({ ...reaction, reactedByCurrentUser: own.get(reaction.key) ?? false })),
  };
}

/** A message with the author's new profile merged in, also where it replies to that author. */
export function withAuthorProfile<M extends ListedMessage>(message: M, userId: string, fields: AuthorProfileFields): M {
  let next = message;
  if (message.authorId === userId) {
    const patch: Partial<ListedMessage> = {};
    if (fields.authorDisplayName !== undefined && fields.authorDisplayName !== message.authorDisplayName)
      patch.authorDisplayName = fields.authorDisplayName;
    if (fields.authorAvatarUrl !== undefined && fields.authorAvatarUrl !== message.authorAvatarUrl)
      patch.authorAvatarUrl = fields.authorAvatarUrl;
    if (fields.authorUsername !== undefined && fields.authorUsername !== message.authorUsername)
      patch.authorUsername = fields.authorUsername;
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

/** Every list with the author's new profile merged in; the same object when no message changes. */
export function listsWithAuthorProfile<M extends ListedMessage>(
  lists: Record<string, M[]>,
  userId: string,
  fields: AuthorProfileFields,
): Record<string, M[]> {
  let changed = false;
  const result: Record<string, M[]> = {};
  for (const [key, list] of Object.entries(lists)) {
    let listChanged = false;
    const next = list.map((message) => {
      const updated = withAuthorProfile(message, userId, fields);
      if (updated !== message) listChanged = true;
      return updated;
    });
    result[key] = listChanged ? next : list;
    if (listChanged) changed = true;
  }
  return changed ? result : lists;
}

/** A message from the network in place of an equal stored one keeps the stored object. */
function sameMessage<M>(stored: M | undefined, fresh: M): M {
  return stored !== undefined && JSON.stringify(stored) === JSON.stringify(fresh) ? stored : fresh;
}

/**
 * A loaded list brought up to date with the container's newest page, after a stretch in which live
 * events may have been missed. The page stands for the stretch it covers: messages missed there
 * come in, edits apply, deleted ones go; stored messages older than the page, and live arrivals
 * newer than it, stay around it. When the page does not reach back to the newest stored message
 * (more were missed than a page holds) the page alone becomes the list, with `restart` set so the
 * paging state is taken from the page. The same list comes back when nothing changed.
 */
export function mergeNewestPage<M extends { id: string; createdAt: string }>(
  stored: readonly M[] | undefined,
  page: readonly M[],
  pageHasMore: boolean,
): { messages: M[]; restart: boolean } {
  if (!stored || stored.length === 0) return { messages: [...page], restart: true };
  if (page.length === 0) return { messages: stored as M[], restart: false };
  const time = (message: M) => Date.parse(message.createdAt);
  const pageStart = time(page[0]);
  const pageEnd = time(page[page.length - 1]);
  if (pageHasMore && pageStart > time(stored[stored.length - 1])) return { messages: [...page], restart: true };

  const byId = new Map(stored.map((message) => [message.id, message]));
  const inPage = new Set(page.map((message) => message.id));
  const before = stored.filter((message) => !inPage.has(message.id) && time(message) <= pageStart);
  const after = stored.filter((message) => !inPage.has(message.id) && time(message) > pageEnd);
  const merged = [...before, ...page.map((message) => sameMessage(byId.get(message.id), message)), ...after];
  const unchanged = merged.length === stored.length && merged.every((message, index) => message === stored[index]);
  return { messages: unchanged ? (stored as M[]) : merged, restart: false };
}
