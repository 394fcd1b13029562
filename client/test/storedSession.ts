// For tests that fake the service's HTTP side: a session in web storage, as a sign-in leaves it.
import { reloadStoredSession } from '../session/tokenStorage';
import { makeToken } from '../session/testFetch';
import type { UserRecord } from '../session/types';
import { useAuthStore } from '../stores/authStore';
import { userRecord } from './records';

/** The user "Me" that such tests sign in. */
export const meUser = (id: string) => userRecord(id, { username: 'me', displayName: 'Me', email: 'me@example.test' });

/**
 * Stores an access token valid for an hour (and the refresh token, when given), loads them into
 * the session and marks `user` signed in.
 */
export function signInStored(user: UserRecord, refreshToken?: string): void {
  localStorage.setItem('accessToken', makeToken(3600));
  if (refreshToken !== undefined) localStorage.setItem('refreshToken', refreshToken);
  reloadStoredSession();
  useAuthStore.setState({ user, isAuthenticated: true });
}
