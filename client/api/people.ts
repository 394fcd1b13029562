// Search, notification preferences, presence, friends and link previews.
import { api } from '../session/apiClient';
import { apiPath } from './path';
import { done, family, listFrom, read } from './request';
import type {
  CategoryNotificationPreference,
  FriendsOverview,
  LinkPreview,
  NotificationLevel,
  NotificationPreferences,
  PresencePreference,
  PresenceState,
  SearchAnswer,
  SearchScope,
  ServerNotificationPreference,
  UserSearchResult,
} from './types';

/** Page size of the message search. */
export const SEARCH_PAGE_SIZE = 25;

export interface SearchRequest {
  q: string;
  scope: SearchScope;
  serverId?: string | null;
  channelId?: string | null;
  limit?: number;
  cursor?: string | null;
}

export const searchApi = family({
  search: (request: SearchRequest) =>
    read<SearchAnswer>(
      api.get('/search', {
        query: {
          q: request.q,
          scope: request.scope,
          serverId: request.scope === 'server' ? request.serverId || undefined : undefined,
          channelId: request.scope === 'channel' ? request.channelId || undefined : undefined,
          limit: request.limit ?? SEARCH_PAGE_SIZE,
          cursor: request.cursor || undefined,
        },
      }),
    ),
});

export const notificationPreferenceApi = family({
  getForServer: (serverId: string) =>
    read<NotificationPreferences>(api.get(apiPath`/servers/${serverId}/notification-preferences`)),
  /** Every field is sent; unchanged ones carry their current values. */
  setForServer: (serverId: string, preference: ServerNotificationPreference) =>
    read<ServerNotificationPreference>(
      api.put(apiPath`/servers/${serverId}/notification-preferences`, {
        level: preference.level,
        suppressEveryone: preference.suppressEveryone,
        suppressRoleMentions: preference.suppressRoleMentions,
        mutedUntil: preference.mutedUntil,
      }),
    ),
  setForCategory: (serverId: string, categoryId: string, level: NotificationLevel) =>
    read<CategoryNotificationPreference>(
      api.put(apiPath`/servers/${serverId}/categories/${categoryId}/notification-preferences`, {
        level,
        mutedUntil: null,
      }),
    ),
});

export const presenceApi = family({
  getMine: () => read<PresenceState>(api.get('/presence/me')),
  /** None (null) stands for automatic: follow the connection and inactivity. */
  setStatus: (manualStatus: PresencePreference | null) =>
    read<PresenceState>(api.put('/presence/me/status', { manualStatus })),
  setCustomStatus: (status: { text: string | null; emoji: string | null; expiresAt: string | null }) =>
    read<PresenceState>(
      api.put('/presence/me/custom-status', {
        text: status.text ? status.text : null,
        emoji: status.emoji ? status.emoji : null,
        expiresAt: status.expiresAt,
      }),
    ),
  clearCustomStatus: () => read<PresenceState>(api.delete('/presence/me/custom-status')),
  setAutoIdleMinutes: (autoIdleMinutes: number) =>
    read<PresenceState>(api.put('/presence/me/auto-idle', { autoIdleMinutes })),
  reportIdle: (isIdle: boolean) => done(api.post('/presence/idle', { isIdle })),
});

export const friendsApi = family({
  getOverview: () => read<FriendsOverview>(api.get('/friends')),
  /** A failure counts as no results. */
  search: async (q: string): Promise<UserSearchResult[]> => {
    try {
      return listFrom<UserSearchResult>(
        await read<unknown>(api.get('/friends/search', { query: { q } })),
        'results',
        'users',
      );
    } catch {
      return [];
    }
  },
  sendRequest: (targetUserId: string) => done(api.post('/friends/requests', { targetUserId })),
  acceptRequest: (friendshipId: string) => done(api.post(apiPath`/friends/requests/${friendshipId}/accept`)),
  rejectRequest: (friendshipId: string) => done(api.post(apiPath`/friends/requests/${friendshipId}/reject`)),
  cancelRequest: (friendshipId: string) => done(api.delete(apiPath`/friends/requests/${friendshipId}`)),
  removeFriend: (userId: string) => done(api.delete(apiPath`/friends/${userId}`)),
  blockUser: (targetUserId: string) => done(api.post('/friends/blocks', { targetUserId })),
  unblockUser: (userId: string) => done(api.delete(apiPath`/friends/blocks/${userId}`)),
});

export const linkPreviewApi = family({
  /** Null when no preview could be had (including when the caller cancelled). */
  resolve: async (url: string, signal?: AbortSignal): Promise<LinkPreview | null> => {
    try {
      const preview = await read<LinkPreview | null | undefined>(
        api.post('/link-previews/resolve', { url }, { signal }),
      );
      return preview ?? null;
    } catch {
      return null;
    }
  },
});
