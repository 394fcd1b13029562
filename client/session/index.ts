// The session: where the service lives, the stored tokens, their renewal and the REST client.
//
// How the rest of the client plugs in:
// - the chat hub registers `setRealtimeRestartHandler(restartSignalR)` and
//   `setRealtimeStopHandler(stopSignalR)`; a renewal that asked for it restarts the hub once it has
//   settled (nobody waits for that restart), and the forced sign-out and the platform-ban rule stop it;
// - every 401 (REST client, `authFetch`, the hub's start) goes through `renewAfterUnauthorized`:
//   a request sent with a token that has since been replaced repeats with the new one, otherwise
//   it joins the one renewal;
// - sign-out asks the service to end the session with `endServiceSession` (best effort) before
//   the stored session is cleared;
// - the current-user store follows renewals with `onSessionStored`, stores a fresh sign-in with
//   `writeSignedInSession` (which also drops any renewal of the previous session still under way),
//   rewrites the user with `writeStoredUser`, and signs out with `clearStoredSession`;
// - the desktop host moves the secrets into the operating system's credential store with
//   `installSessionStorageBackend`. Nothing else reads or writes the session keys directly.
export { apiOrigin, webOrigin, apiBaseUrl, chatHubUrl, gameHubUrl } from './serviceSettings';
export type { PresenceStatus, SessionRecord, UserRecord } from './types';
export { isSessionRecord } from './types';
export {
  clearStoredSession,
  flushSessionWrites,
  getSessionGeneration,
  getStoredAccessToken,
  getStoredRefreshToken,
  getStoredUserId,
  getStoredUserText,
  hasStoredSession,
  installSessionStorageBackend,
  localStorageBackend,
  reloadStoredSession,
  writeSignedInSession,
  writeStoredUser,
  VOICE_RESUME_KEY,
  type SessionSecretKey,
  type SessionSecrets,
  type SessionStorageBackend,
} from './tokenStorage';
export {
  authFetch,
  decodeTokenExpiry,
  DEFAULT_MIN_VALIDITY_SECONDS,
  endServiceSession,
  endSessionAndReload,
  forceSignOut,
  getValidAccessToken,
  isTokenExpiring,
  onSessionStored,
  refreshSession,
  refreshSessionOutcome,
  renewAfterUnauthorized,
  tokenAfterUnauthorized,
  resolveAccessToken,
  setApplicationReloader,
  setRealtimeRestartHandler,
  setRealtimeStopHandler,
  storeSession,
  type AuthFetchOptions,
  type RefreshOutcome,
  type UnauthorizedOutcome,
  type TokenOptions,
} from './tokens';
export {
  ApiError,
  apiErrorCode,
  apiErrorStatus,
  isApiError,
  type ApiErrorKind,
  type ApiErrorResponse,
  type ServiceErrorBody,
} from './http';
export {
  api,
  ApiClient,
  buildQueryString,
  REST_MIN_VALIDITY_SECONDS,
  type ApiRequest,
  type ApiRequestInit,
  type ApiResponse,
  type ErrorHook,
  type HttpMethod,
  type QueryParams,
  type RequestHook,
  type RequestOptions,
  type ResponseHook,
} from './apiClient';
export { describeApiError, DEFAULT_ERROR_KEY, NETWORK_ERROR_KEY } from './describeApiError';
export { buildInviteLink, extractInviteCode, isValidInviteCode } from './inviteLinks';
