// The few calls made outside the endpoint families: background reads and writes through the
// authenticated fetch, the GIF provider's configuration, and the channel voice requests.
import { api } from '../session/apiClient';
import { apiBaseUrl } from '../session/serviceSettings';
import { authFetch } from '../session/tokens';
import { apiPath } from './path';
import { done, family, isRecord, read } from './request';
import type { ConversationSummary, FriendsOverview, GifProviderConfig, PresenceStatus, VoiceJoinGrant } from './types';

/** Minimum token validity for marking a notification read from a hub event. */
export const MARK_READ_MIN_VALIDITY_SECONDS = 30;

const JSON_HEADERS = { 'Content-Type': 'application/json' };

async function readJson<T>(response: Response | null): Promise<T | null> {
  if (!response || !response.ok) return null;
  try {
    return (await response.json()) as T;
  } catch {
    return null;
  }
}

/** Marks one notification read in the background; failures are ignored (the next event catches up). */
export async function markNotificationReadInBackground(notificationId: string): Promise<void> {
  try {
    await authFetch(
      `${apiBaseUrl}/notifications/read`,
      { method: 'POST', headers: JSON_HEADERS, body: JSON.stringify({ notificationIds: [notificationId] }) },
      { minValiditySeconds: MARK_READ_MIN_VALIDITY_SECONDS },
    );
  } catch {
    // A background write: the service's next count update corrects the view.
  }
}

/** Pushes the preferred presence status after the chat hub connects; failures are ignored. */
export async function pushPreferredStatus(status: PresenceStatus): Promise<void> {
  try {
    await authFetch(`${apiBaseUrl}/users/me`, {
      method: 'PATCH',
      headers: JSON_HEADERS,
      body: JSON.stringify({ status }),
    });
  } catch {
    // Pushed again on the next connection.
  }
}

/** The friends overview, or null when it could not be had (the caller then changes nothing). */
export async function fetchFriendsOverview(): Promise<FriendsOverview | null> {
  try {
    return await readJson<FriendsOverview>(
      await authFetch(`${apiBaseUrl}/friends`, { method: 'GET', headers: JSON_HEADERS }),
    );
  } catch {
    return null;
  }
}

/** One conversation's summary, or null when it could not be had. */
export async function fetchConversationSummary(conversationId: string): Promise<ConversationSummary | null> {
  try {
    const url = `${apiBaseUrl}${apiPath`/conversations/${conversationId}`}`;
    return await readJson<ConversationSummary>(await authFetch(url, { method: 'GET', headers: JSON_HEADERS }));
  } catch {
    return null;
  }
}

// The first successful answer is kept for the rest of the run; a failure is not remembered.
let gifConfig: { value: GifProviderConfig | null } | null = null;

function toGifConfig(data: unknown): GifProviderConfig | null {
  if (!isRecord(data)) return null;
  const { baseUrl, apiKey, customerId } = data;
  if (typeof baseUrl !== 'string' || baseUrl === '' || typeof apiKey !== 'string') return null;
  return { baseUrl, apiKey, customerId: typeof customerId === 'string' ? customerId : '' };
}

/** The GIF provider's configuration, or null when the service has none configured. */
export async function getGifConfig(): Promise<GifProviderConfig | null> {
  if (gifConfig) return gifConfig.value;
  const answer = await api.get('/gifs/config');
  const value = answer.status === 204 ? null : toGifConfig(answer.data);
  gifConfig = { value };
  return value;
}

/** Forgets the remembered GIF configuration (a new run of the client asks again). */
export function forgetGifConfig(): void {
  gifConfig = null;
}

/** The channel voice requests of the voice session controller. */
export const channelVoiceApi = family({
  join: (channelId: string) => read<VoiceJoinGrant>(api.post(apiPath`/channels/${channelId}/voice/join`)),
  leave: (channelId: string) => done(api.post(apiPath`/channels/${channelId}/voice/leave`)),
});
