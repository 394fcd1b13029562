// The notification center: the user's notifications (newest first), the unread total the
// launcher shows and the unread mentions per channel that the sidebar shows as badges. Filled by
// the first load, kept current by the hub and updated locally, ahead of the service, whenever the
// user reads something.
import { create } from 'zustand';
import type { ChannelTagCounts, NotificationItem } from '../api/types';
import { registerSignOutReset } from './authStore';

export interface NotificationSnapshot {
  notifications: NotificationItem[];
  unreadCount: number;
  channelTagCounts: ChannelTagCounts;
}

export interface NotificationFields {
  notifications: NotificationItem[];
  channelTagCounts: ChannelTagCounts;
  unreadCount: number;
  hydrated: boolean;
}

export interface NotificationState extends NotificationFields {
  applySnapshot(snapshot: NotificationSnapshot): void;
  /** Marks a channel's notifications read locally: its tag count goes and the unread ones count down. */
  markChannelAsRead(channelId: string): void;
  reset(): void;
}

export function initialNotificationFields(): NotificationFields {
  return { notifications: [], channelTagCounts: {}, unreadCount: 0, hydrated: false };
}

/** Newest first by `createdAt`; items without a readable time go last. */
export function sortNotifications(items: readonly NotificationItem[]): NotificationItem[] {
  const when = (item: NotificationItem) => Date.parse(item.createdAt) || 0;
  return [...items].sort((a, b) => when(b) - when(a));
}

/** Only positive counts are kept: a channel whose count fell to 0 has no entry. */
export function positiveTagCounts(counts: ChannelTagCounts): ChannelTagCounts {
  const kept: ChannelTagCounts = {};
  for (const [channelId, count] of Object.entries(counts)) if (typeof count === 'number' && count > 0) kept[channelId] = count;
  return kept;
}

export const useNotificationStore = create<NotificationState>()((set) => ({
  ...initialNotificationFields(),

  applySnapshot: ({ notifications, unreadCount, channelTagCounts }) =>
    set({
      notifications: sortNotifications(notifications),
      unreadCount: Math.max(0, Math.floor(unreadCount) || 0),
      channelTagCounts: positiveTagCounts(channelTagCounts),
      hydrated: true,
    }),

  markChannelAsRead: (channelId) =>
    set((state) => {
      const unread = state.notifications.filter((item) => item.channelId === channelId && !item.isRead);
      const hasTag = (state.channelTagCounts[channelId] ?? 0) > 0;
      if (unread.length === 0 && !hasTag) return state;
      const channelTagCounts = { ...state.channelTagCounts };
      delete channelTagCounts[channelId];
      return {
        channelTagCounts,
        notifications: unread.length === 0 ? state.notifications : state.notifications.map((item) => (item.channelId === channelId && !item.isRead ? { ...item, isRead: true } : item)),
        unreadCount: Math.max(0, state.unreadCount - unread.length),
      };
    }),

  reset: () => set(initialNotificationFields()),
}));

registerSignOutReset('notification', () => useNotificationStore.getState().reset());
