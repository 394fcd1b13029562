// The notification center: the user's notifications (newest first), the unread total the
// launcher shows and the unread mentions per channel that the sidebar shows as badges. Filled by
// the first load, kept current by the hub and updated locally, ahead of the service, whenever the
// user reads something.
import { create } from 'zustand';
import type { ChannelTagCounts, NotificationItem } from '../api/types';
import { registerSignOutReset } from './authStore';

export interface NotificationCenterSnapshot {
  notifications: readonly NotificationItem[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
}

export interface NotificationCountsSnapshot {
  unreadCount: number;
  channelTagCounts: ChannelTagCounts;
}

export interface NotificationFields {
  /** Always sorted by `createdAt`, newest first. */
  notifications: NotificationItem[];
  /** Unread mentions per channel; every entry is above 0. */
  channelTagCounts: ChannelTagCounts;
  /** The total the launcher shows; never below 0. */
  unreadCount: number;
  /** True once any snapshot or count was applied. */
  hydrated: boolean;
}

export interface NotificationActions {
  applyCenterSnapshot(snapshot: NotificationCenterSnapshot): void;
  /** Replaces the list; the total becomes the number of unread items. */
  setNotifications(notifications: readonly NotificationItem[]): void;
  setUnreadCount(unreadCount: number): void;
  /** The service's own counts: the total and the tag counts are replaced, the list is kept. */
  applyCountsSnapshot(snapshot: NotificationCountsSnapshot): void;
  /** Replaces the item with the same id, or adds it; the total follows its unread flag. */
  upsertNotification(item: NotificationItem): void;
  /** Takes the item off the list; the counts stay (the service corrects them). */
  removeNotification(notificationId: string): void;
  setChannelTagCounts(counts: ChannelTagCounts): void;
  setChannelTagCount(channelId: string, count: number): void;
  incrementChannelTagCount(channelId: string, amount?: number): void;
  decrementChannelTagCount(channelId: string, amount?: number): void;
  markNotificationAsRead(notificationId: string): void;
  markChannelNotificationsAsRead(channelId: string): void;
  markConversationNotificationsAsRead(conversationId: string): void;
  markAllNotificationsAsRead(): void;
  reset(): void;
}

export type NotificationState = NotificationFields & NotificationActions;

export function initialNotificationFields(): NotificationFields {
  return { notifications: [], channelTagCounts: {}, unreadCount: 0, hydrated: false };
}

/** Newest first by `createdAt`; items without a readable time go last. The sort is stable. */
export function sortNotifications(items: readonly NotificationItem[]): NotificationItem[] {
  const when = (item: NotificationItem) => {
    const time = Date.parse(item.createdAt);
    return Number.isNaN(time) ? -Infinity : time;
  };
  return [...items].sort((a, b) => {
    const difference = when(b) - when(a);
    return Number.isNaN(difference) ? 0 : difference;
  });
}

/** Only positive counts are kept: a channel whose count fell to 0 has no entry. */
export function positiveTagCounts(counts: ChannelTagCounts): ChannelTagCounts {
  const kept: ChannelTagCounts = {};
  for (const [channelId, count] of Object.entries(counts)) {
    if (typeof count === 'number' && Number.isFinite(count) && count > 0) kept[channelId] = count;
  }
  return kept;
}

/** A whole number, never below 0 (anything unreadable counts as 0). */
export function clampCount(value: number): number {
  return Number.isFinite(value) ? Math.max(0, Math.floor(value)) : 0;
}

function nowStamp(): string {
  return new Date().toISOString();
}

function readItem(item: NotificationItem): NotificationItem {
  return { ...item, isRead: true, readAt: item.readAt ?? nowStamp() };
}

/** The counts with `channelId` set to `count`, or without it when the count is 0 or less. */
function withTagCount(counts: ChannelTagCounts, channelId: string, count: number): ChannelTagCounts {
  const current = counts[channelId];
  if (count > 0) return current === count ? counts : { ...counts, [channelId]: count };
  if (current === undefined) return counts;
  const next = { ...counts };
  delete next[channelId];
  return next;
}

/** Marks every unread item that `matches` read; null when there is none. */
function markMatchingRead(
  items: NotificationItem[],
  matches: (item: NotificationItem) => boolean,
): { list: NotificationItem[]; marked: number } | null {
  let marked = 0;
  const list = items.map((item) => {
    if (item.isRead || !matches(item)) return item;
    marked += 1;
    return readItem(item);
  });
  return marked === 0 ? null : { list, marked };
}

export const useNotificationStore = create<NotificationState>()((set) => ({
  ...initialNotificationFields(),

  applyCenterSnapshot: ({ notifications, channelTagCounts, unreadCount }) =>
    set({
      notifications: sortNotifications(notifications),
      channelTagCounts: positiveTagCounts(channelTagCounts),
      unreadCount: clampCount(unreadCount),
      hydrated: true,
    }),

  setNotifications: (notifications) =>
    set({
      notifications: sortNotifications(notifications),
      unreadCount: notifications.filter((item) => !item.isRead).length,
      hydrated: true,
    }),

  setUnreadCount: (unreadCount) =>
    set((state) => {
      const next = clampCount(unreadCount);
      return state.unreadCount === next && state.hydrated ? state : { unreadCount: next, hydrated: true };
    }),

  applyCountsSnapshot: ({ unreadCount, channelTagCounts }) =>
    set({
      unreadCount: clampCount(unreadCount),
      channelTagCounts: positiveTagCounts(channelTagCounts),
      hydrated: true,
    }),

  upsertNotification: (item) =>
    set((state) => {
      const index = state.notifications.findIndex((entry) => entry.id === item.id);
      const previous = index === -1 ? null : state.notifications[index];
      let unreadCount = state.unreadCount;
      if (!item.isRead && (previous === null || previous.isRead)) unreadCount += 1;
      else if (item.isRead && previous !== null && !previous.isRead) unreadCount = Math.max(0, unreadCount - 1);
      const rest = index === -1 ? state.notifications : state.notifications.filter((_, position) => position !== index);
      return { notifications: sortNotifications([item, ...rest]), unreadCount, hydrated: true };
    }),

  removeNotification: (notificationId) =>
    set((state) =>
      state.notifications.some((item) => item.id === notificationId)
        ? { notifications: state.notifications.filter((item) => item.id !== notificationId) }
        : state,
    ),

  setChannelTagCounts: (counts) => set({ channelTagCounts: positiveTagCounts(counts), hydrated: true }),

  setChannelTagCount: (channelId, count) =>
    set((state) => {
      const channelTagCounts = withTagCount(state.channelTagCounts, channelId, Number.isFinite(count) ? count : 0);
      return channelTagCounts === state.channelTagCounts ? state : { channelTagCounts };
    }),

  incrementChannelTagCount: (channelId, amount = 1) =>
    set((state) => {
      const next = Math.max(0, (state.channelTagCounts[channelId] ?? 0) + (Number.isFinite(amount) ? amount : 0));
      const channelTagCounts = withTagCount(state.channelTagCounts, channelId, next);
      return channelTagCounts === state.channelTagCounts ? state : { channelTagCounts };
    }),

  decrementChannelTagCount: (channelId, amount = 1) =>
    set((state) => {
      const next = (state.channelTagCounts[channelId] ?? 0) - (Number.isFinite(amount) ? amount : 0);
      const channelTagCounts = withTagCount(state.channelTagCounts, channelId, next);
      return channelTagCounts === state.channelTagCounts ? state : { channelTagCounts };
    }),

  markNotificationAsRead: (notificationId) =>
    set((state) => {
      const target = state.notifications.find((item) => item.id === notificationId);
      if (!target || target.isRead) return state;
      // Only a mention is counted in its channel's tag count; reading a reply or a reaction there
      // leaves the channel's unread mentions as they are.
      const channelTagCounts =
        target.type === 'channelTag' && target.channelId !== null
          ? withTagCount(state.channelTagCounts, target.channelId, (state.channelTagCounts[target.channelId] ?? 0) - 1)
          : state.channelTagCounts;
      return {
        notifications: state.notifications.map((item) => (item === target ? readItem(item) : item)),
        channelTagCounts,
        unreadCount: Math.max(0, state.unreadCount - 1),
      };
    }),

  markChannelNotificationsAsRead: (channelId) =>
    set((state) => {
      const marked = markMatchingRead(state.notifications, (item) => item.channelId === channelId);
      const channelTagCounts = withTagCount(state.channelTagCounts, channelId, 0);
      if (marked === null && channelTagCounts === state.channelTagCounts) return state;
      return {
        notifications: marked?.list ?? state.notifications,
        channelTagCounts,
        unreadCount: Math.max(0, state.unreadCount - (marked?.marked ?? 0)),
      };
    }),

  markConversationNotificationsAsRead: (conversationId) =>
    set((state) => {
      const marked = markMatchingRead(state.notifications, (item) => item.conversationId === conversationId);
      if (marked === null) return state;
      return { notifications: marked.list, unreadCount: Math.max(0, state.unreadCount - marked.marked) };
    }),

  markAllNotificationsAsRead: () =>
    set((state) => {
      const marked = markMatchingRead(state.notifications, () => true);
      if (marked === null && state.unreadCount === 0 && Object.keys(state.channelTagCounts).length === 0) return state;
      return { notifications: marked?.list ?? state.notifications, channelTagCounts: {}, unreadCount: 0 };
    }),

  reset: () => set(initialNotificationFields()),
}));

/** The number of unread notifications about one conversation (the inbox's badge). */
export function conversationUnreadNotificationCount(
  state: Pick<NotificationFields, 'notifications'>,
  conversationId: string,
): number {
  let count = 0;
  for (const item of state.notifications) if (!item.isRead && item.conversationId === conversationId) count += 1;
  return count;
}

/** A selector for `useNotificationStore`: the unread notification count of one conversation. */
export function selectConversationUnreadCount(conversationId: string): (state: NotificationState) => number {
  return (state) => conversationUnreadNotificationCount(state, conversationId);
}

/** The unread notification count of one conversation, kept current. */
export function useConversationUnreadCount(conversationId: string): number {
  return useNotificationStore((state) => conversationUnreadNotificationCount(state, conversationId));
}

registerSignOutReset('notification', () => useNotificationStore.getState().reset());
