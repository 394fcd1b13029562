// What the user has read in server channels: per channel the unread count and where the unread part
// begins, the last read message, and for every timeline on screen (a channel and the thread panel
// beside it) whether it is scrolled to its end. Also the rules that report reading to the service
// and mark a message unread.
import { create } from 'zustand';
import { heldUpdates } from './heldUpdates';
import { messageApi } from '../api/messages';
import type { ReadStateSnapshot } from '../api/types';
import { describeApiError } from '../session/describeApiError';
import { error as errorToast } from './toastStore';

export interface ReadStateFields {
  counts: Record<string, number>;
  firstUnreadAt: Record<string, string>;
  firstUnreadMessageId: Record<string, string>;
  lastReadAt: Record<string, string>;
  lastReadMessageId: Record<string, string>;
  /** The timelines on screen, by channel (or thread) id: whether each is scrolled to its end. */
  viewports: Record<string, boolean>;
}

export interface ReadStateActions {
  setServerSnapshots(channelIds: string[], snapshots: ReadStateSnapshot[]): void;
  applySnapshot(snapshot: ReadStateSnapshot): void;
  /** Counts a message as unread; a message that was counted before is never counted again. */
  incrementFromMessage(channelId: string, messageId: string, createdAt: string): void;
  clearCount(channelId: string): void;
  /** Records that this channel's timeline is on screen, and whether it is scrolled to its end. */
  setViewportState(channelId: string, atBottom: boolean): void;
  /** This channel's timeline left the screen; the other timelines on screen keep their state. */
  clearViewportState(channelId: string): void;
  /** Forgets every entry of these channels (deleted channels, servers the user left). */
  removeChannels(channelIds: readonly string[]): void;
  reset(): void;
}

export type ReadState = ReadStateFields & ReadStateActions;

export function initialReadStateFields(): ReadStateFields {
  return {
    counts: {},
    firstUnreadAt: {},
    firstUnreadMessageId: {},
    lastReadAt: {},
    lastReadMessageId: {},
    viewports: {},
  };
}

type MarkerKey = 'firstUnreadAt' | 'firstUnreadMessageId' | 'lastReadAt' | 'lastReadMessageId';
const MARKER_KEYS: readonly MarkerKey[] = ['firstUnreadAt', 'firstUnreadMessageId', 'lastReadAt', 'lastReadMessageId'];

/**
 * Message ids already counted by `incrementFromMessage`, per channel (the most recent ones), so a
 * message delivered twice is counted once even when the count was cleared in between.
 */
let countedMessages = new Map<string, Set<string>>();
const COUNTED_MEMORY = 500;
/** Raised by `reset`, so that answers of a previous session are dropped. */
let generation = 0;

export function readStateGeneration(): number {
  return generation;
}

function withValue(map: Record<string, string>, key: string, value: string | null | undefined): Record<string, string> {
  if (value === null || value === undefined || value === '') {
    if (!(key in map)) return map;
    const next = { ...map };
    delete next[key];
    return next;
  }
  if (map[key] === value) return map;
  return { ...map, [key]: value };
}

/** The changes that put one snapshot into the (possibly already changed) fields. */
function snapshotInto(
  fields: ReadStateFields,
  channelId: string,
  snapshot: ReadStateSnapshot | undefined,
): ReadStateFields {
  const count = Math.max(0, Number.isFinite(snapshot?.unreadCount) ? Math.floor(snapshot!.unreadCount) : 0);
  let next = fields;
  if (next.counts[channelId] !== count) next = { ...next, counts: { ...next.counts, [channelId]: count } };
  for (const key of MARKER_KEYS) {
    const map = withValue(next[key], channelId, snapshot?.[key]);
    if (map !== next[key]) next = { ...next, [key]: map };
  }
  return next;
}

function changedFields(before: ReadStateFields, after: ReadStateFields): Partial<ReadStateFields> | null {
  const diff: Partial<ReadStateFields> = {};
  let changed = false;
  for (const key of Object.keys(after) as (keyof ReadStateFields)[]) {
    if (before[key] !== after[key]) {
      (diff as Record<string, unknown>)[key] = after[key];
      changed = true;
    }
  }
  return changed ? diff : null;
}

function fieldsOf(state: ReadState): ReadStateFields {
  const { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId, viewports } = state;
  return { counts, firstUnreadAt, firstUnreadMessageId, lastReadAt, lastReadMessageId, viewports };
}

export const useReadStateStore = create<ReadState>()(
  heldUpdates((set) => ({
    ...initialReadStateFields(),

    setServerSnapshots: (channelIds, snapshots) =>
      set((s) => {
        const byChannel = new Map<string, ReadStateSnapshot>();
        for (const snapshot of snapshots)
          if (snapshot && typeof snapshot.channelId === 'string') byChannel.set(snapshot.channelId, snapshot);
        const before = fieldsOf(s);
        let next = before;
        for (const channelId of channelIds) next = snapshotInto(next, channelId, byChannel.get(channelId));
        return changedFields(before, next) ?? s;
      }),

    applySnapshot: (snapshot) =>
      set((s) => {
        const before = fieldsOf(s);
        return changedFields(before, snapshotInto(before, snapshot.channelId, snapshot)) ?? s;
      }),

    incrementFromMessage: (channelId, messageId, createdAt) =>
      set((s) => {
        const counted = countedMessages.get(channelId) ?? new Set<string>();
        if (counted.has(messageId)) return s;
        counted.add(messageId);
        if (counted.size > COUNTED_MEMORY) counted.delete(counted.values().next().value as string);
        countedMessages.set(channelId, counted);
        const next: Partial<ReadStateFields> = { counts: { ...s.counts, [channelId]: (s.counts[channelId] ?? 0) + 1 } };
        if (!s.firstUnreadAt[channelId] && !s.firstUnreadMessageId[channelId]) {
          next.firstUnreadAt = withValue(s.firstUnreadAt, channelId, createdAt);
          next.firstUnreadMessageId = withValue(s.firstUnreadMessageId, channelId, messageId);
        }
        return next;
      }),

    clearCount: (channelId) =>
      set((s) => {
        if ((s.counts[channelId] ?? 0) === 0 && channelId in s.counts) return s;
        return { counts: { ...s.counts, [channelId]: 0 } };
      }),

    setViewportState: (channelId, atBottom) =>
      set((s) => (s.viewports[channelId] === atBottom ? s : { viewports: { ...s.viewports, [channelId]: atBottom } })),

    clearViewportState: (channelId) =>
      set((s) => {
        if (!(channelId in s.viewports)) return s;
        const viewports = { ...s.viewports };
        delete viewports[channelId];
        return { viewports };
      }),

    removeChannels: (channelIds) =>
      set((s) => {
        const before = fieldsOf(s);
        let next = before;
        for (const channelId of channelIds) {
          countedMessages.delete(channelId);
          for (const key of ['counts', ...MARKER_KEYS] as const) {
            if (channelId in next[key]) {
              const map = { ...next[key] } as Record<string, unknown>;
              delete map[channelId];
              next = { ...next, [key]: map };
            }
          }
        }
        return changedFields(before, next) ?? s;
      }),

    reset: () => {
      countedMessages = new Map();
      generation += 1;
      set(initialReadStateFields());
    },
  })),
);

/** Whether this channel's timeline is on screen and scrolled to its end. */
export function isViewingEnd(state: Pick<ReadStateFields, 'viewports'>, channelId: string): boolean {
  return state.viewports[channelId] === true;
}

/** Sum of the unread counts of these channels (a server's badge, the home badge). */
export function unreadTotal(counts: Record<string, number>, channelIds?: readonly string[]): number {
  const values = channelIds ? channelIds.map((id) => counts[id] ?? 0) : Object.values(counts);
  return values.reduce((sum, value) => sum + Math.max(0, value), 0);
}

// ---- reporting what was read --------------------------------------------------------------------

export interface ReportableMessage {
  id: string;
  createdAt: string;
}

export interface ReadReportView {
  /** The timeline's messages, oldest first (the store's list; a new list means the list changed). */
  messages: readonly ReportableMessage[];
  /** The user is at the end of the timeline. */
  atBottom: boolean;
  /** The check follows a scroll that ended at the bottom. */
  scrolled?: boolean;
}

export interface ReadReporter {
  /** Run after every change of the list or the highlight, and on every scroll that ends at the bottom. */
  check(view: ReadReportView): void;
  /** The timeline closed: answers still under way are applied, but nothing more is sent. */
  dispose(): void;
  /** Settles when no report is under way (for callers that wait before tearing down). */
  idle(): Promise<void>;
}

export interface ReadReporterOptions {
  channelId: string;
  /** Sends one report; the service's `updateReadState` by default. */
  send?: (channelId: string, lastReadMessageId: string) => Promise<ReadStateSnapshot>;
}

function timeOf(value: string | null | undefined): number {
  if (!value) return Number.NaN;
  return Date.parse(value);
}

/**
 * The read reporting of one channel's timeline. The newest message is reported when the user is at
 * the bottom and the service has not acknowledged it yet. At most one report is under way; when it
 * ends and the view moved on, the next one follows at once. A failed report is not resent until the
 * list changes or the user scrolls, and a report never names a message older than what the user
 * has already read (after a jump the loaded window can end before the read pointer).
 */
export function createReadReporter(options: ReadReporterOptions): ReadReporter {
  const { channelId } = options;
  const send = options.send ?? messageApi.updateReadState;
  const startGeneration = generation;
  const initial = useReadStateStore.getState();
  let acknowledgedId: string | null = initial.lastReadMessageId[channelId] ?? null;
  /** Creation time of the acknowledged message, once known (it was reported, or seen in a list). */
  let acknowledgedCreatedAt = Number.NaN;
  let inFlight: Promise<void> | null = null;
  let lastView: ReadReportView | null = null;
  /** The list on screen when the last report failed; cleared by a new list or a scroll. */
  let blockedList: readonly ReportableMessage[] | null = null;
  let disposed = false;

  /** Whether the newest loaded message lies beyond what was already read. */
  const isAhead = (messages: readonly ReportableMessage[], newest: ReportableMessage) => {
    const ackIndex = acknowledgedId === null ? -1 : messages.findIndex((message) => message.id === acknowledgedId);
    if (ackIndex !== -1) {
      acknowledgedCreatedAt = timeOf(messages[ackIndex].createdAt);
      return ackIndex < messages.length - 1;
    }
    const newestAt = timeOf(newest.createdAt);
    if (Number.isNaN(newestAt)) return true;
    if (!Number.isNaN(acknowledgedCreatedAt)) return newestAt >= acknowledgedCreatedAt;
    // The read message is not loaded (a jump window, or many unread messages): its read time
    // bounds its creation time, so a newest message created after it is certainly ahead.
    const readAt = timeOf(useReadStateStore.getState().lastReadAt[channelId]);
    return acknowledgedId === null || Number.isNaN(readAt) || newestAt > readAt;
  };

  const run = () => {
    if (disposed || inFlight || !lastView || generation !== startGeneration) return;
    const view = lastView;
    if (blockedList !== null) {
      if (view.messages === blockedList && !view.scrolled) return;
      blockedList = null;
    }
    if (!view.atBottom || view.messages.length === 0) return;
    const newest = view.messages[view.messages.length - 1];
    if (newest.id === acknowledgedId) return;
    if (!isAhead(view.messages, newest)) return;

    const listAtSend = view.messages;
    inFlight = send(channelId, newest.id).then(
      (snapshot) => {
        inFlight = null;
        if (generation !== startGeneration) return;
        if (snapshot && typeof snapshot === 'object') {
          useReadStateStore.getState().applySnapshot({ ...snapshot, channelId });
        }
        // The acknowledged id is what was reported, whatever pointer the answer names, so an
        // answer that names another message never makes the same report go out again.
        acknowledgedId = newest.id;
        acknowledgedCreatedAt = timeOf(newest.createdAt);
        run();
      },
      () => {
        inFlight = null;
        blockedList = listAtSend;
        if (lastView) lastView = { ...lastView, scrolled: false };
        run();
      },
    );
  };

  return {
    check(view) {
      lastView = view;
      run();
    },
    dispose() {
      disposed = true;
    },
    idle() {
      return inFlight ?? Promise.resolve();
    },
  };
}

/**
 * Marks the channel unread from a message on: the service's snapshot is applied, a failure is
 * shown as an error toast. Resolves with whether it worked.
 */
export async function markMessageUnread(channelId: string, messageId: string): Promise<boolean> {
  const startGeneration = generation;
  try {
    const snapshot = await messageApi.markUnread(channelId, messageId);
    if (snapshot && generation === startGeneration)
      useReadStateStore.getState().applySnapshot({ ...snapshot, channelId });
    return true;
  } catch (failure) {
    errorToast(describeApiError(failure, 'notificationPrefs.error.markUnreadFailed'));
    return false;
  }
}
