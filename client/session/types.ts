// Records of the signed-in session, shared by the token machinery, the REST client and the stores.

/** Presence status values as the service sends them; any other text is shown as `offline`. */
export type PresenceStatus = 'online' | 'idle' | 'dnd' | 'invisible' | 'offline';

/** The signed-in user's record, as the service sends it in a session and from `/users/me`. */
export interface UserRecord {
  id: string;
  username: string;
  displayName: string;
  email: string;
  avatarUrl: string | null;
  bannerUrl: string | null;
  aboutMe: string | null;
  pronouns: string | null;
  status: PresenceStatus | string;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

/** The answer of sign-in, registration, hand-off exchange and refresh. */
export interface SessionRecord {
  accessToken: string;
  refreshToken: string;
  user: UserRecord;
}

/** Checks that an answer has the shape of a session: two non-empty token texts and a user object with an id. */
export function isSessionRecord(value: unknown): value is SessionRecord {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  const user = record.user as Record<string, unknown> | null | undefined;
  return (
    typeof record.accessToken === 'string' &&
    record.accessToken.trim() !== '' &&
    typeof record.refreshToken === 'string' &&
    record.refreshToken.trim() !== '' &&
    typeof user === 'object' &&
    user !== null &&
    typeof user.id === 'string'
  );
}
