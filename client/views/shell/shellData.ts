// What the signed-in workspace gathered on its first load and keeps for the shell's own views:
// the phase of that load (with the reason when the server list could not be had), the
// notification center's counts, the friends overview, the conversation list and the own presence.
// The dedicated notification, friends, conversation and presence stores take these over as they
// arrive; until then the shell keeps only what its views read.
import { create } from 'zustand';
import type { ChannelTagCounts, ConversationSummary, FriendsOverview, NotificationItem, PresenceState } from '../../api/types';
import { registerSignOutReset } from '../../stores/authStore';

export type FirstLoadPhase = 'idle' | 'loading' | 'ready' | 'failed';

export interface ShellDataFields {
  phase: FirstLoadPhase;
  /** The translated reason the server list could not be loaded (phase `failed`). */
  loadError: string | null;
  notifications: NotificationItem[];
  notificationUnreadCount: number;
  channelTagCounts: ChannelTagCounts;
  friends: FriendsOverview;
  conversations: ConversationSummary[];
  presence: PresenceState | null;
}

export interface ShellDataActions {
  setPhase(phase: FirstLoadPhase, loadError?: string | null): void;
  applyNotificationSnapshot(snapshot: { notifications: NotificationItem[]; unreadCount: number; channelTagCounts: ChannelTagCounts }): void;
  /** Marks a channel's notifications read locally: its tag count goes and the unread ones count down. */
  markChannelNotificationsRead(channelId: string): void;
  setFriends(friends: FriendsOverview): void;
  setConversations(conversations: ConversationSummary[]): void;
  /** Adds a conversation, or replaces the stored one with the same id. */
  upsertConversation(conversation: ConversationSummary): void;
  setPresence(presence: PresenceState | null): void;
  reset(): void;
}

export type ShellDataState = ShellDataFields & ShellDataActions;

export function emptyFriendsOverview(): FriendsOverview {
  return { friends: [], incomingRequests: [], outgoingRequests: [], blockedUsers: [], blockedByUsers: [] };
}

export function initialShellData(): ShellDataFields {
  return {
    phase: 'idle',
    loadError: null,
    notifications: [],
    notificationUnreadCount: 0,
    channelTagCounts: {},
    friends: emptyFriendsOverview(),
    conversations: [],
    presence: null,
  };
}

/** Conversations newest first, by `lastMessageAt` or, without one, `updatedAt`. */
export function sortConversations(conversations: readonly ConversationSummary[]): ConversationSummary[] {
  const when = (c: ConversationSummary) => Date.parse(c.lastMessageAt ?? c.updatedAt) || 0;
  return [...conversations].sort((a, b) => when(b) - when(a));
}

/**
 * The conversation the home workspace should show: a draft contact with a conversation opens it;
 * without a draft or a chosen friend, an empty or vanished selection moves to the newest
 * conversation (none when there are none). Undefined means the selection stays as it is.
 */
export function fittedConversationSelection(
  conversations: readonly ConversationSummary[],
  selection: { selectedConversationId: string | null; selectedFriendId: string | null; selectedDirectContact: { directConversationId: string | null } | null },
): string | null | undefined {
  const draft = selection.selectedDirectContact;
  if (draft) return draft.directConversationId ?? undefined;
  if (selection.selectedFriendId !== null) return undefined;
  if (conversations.length === 0) return selection.selectedConversationId === null ? undefined : null;
  const current = selection.selectedConversationId;
  if (current !== null && conversations.some((conversation) => conversation.id === current)) return undefined;
  return sortConversations(conversations)[0].id;
}

export const useShellData = create<ShellDataState>()((set) => ({
  ...initialShellData(),

  setPhase: (phase, loadError = null) =>
    set((state) => (state.phase === phase && state.loadError === loadError ? state : { phase, loadError })),

  applyNotificationSnapshot: ({ notifications, unreadCount, channelTagCounts }) =>
    set({ notifications, notificationUnreadCount: Math.max(0, unreadCount), channelTagCounts }),

  markChannelNotificationsRead: (channelId) =>
    set((state) => {
      const unread = state.notifications.filter((item) => item.channelId === channelId && !item.isRead);
      const hasTag = (state.channelTagCounts[channelId] ?? 0) > 0;
      if (unread.length === 0 && !hasTag) return state;
      const channelTagCounts = { ...state.channelTagCounts };
      delete channelTagCounts[channelId];
      return {
        channelTagCounts,
        notifications: unread.length === 0 ? state.notifications : state.notifications.map((item) => (item.channelId === channelId ? { ...item, isRead: true } : item)),
        notificationUnreadCount: Math.max(0, state.notificationUnreadCount - unread.length),
      };
    }),

  setFriends: (friends) => set({ friends }),
  setConversations: (conversations) => set({ conversations }),
  upsertConversation: (conversation) =>
    set((state) => {
      const index = state.conversations.findIndex((entry) => entry.id === conversation.id);
      if (index === -1) return { conversations: [...state.conversations, conversation] };
      const conversations = state.conversations.slice();
      conversations[index] = conversation;
      return { conversations };
    }),
  setPresence: (presence) => set({ presence }),
  reset: () => set(initialShellData()),
}));

registerSignOutReset('shellData', () => useShellData.getState().reset());
