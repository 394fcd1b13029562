// The session: where the service lives, the stored tokens, their renewal and the REST client.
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
  endSessionAndReload,
  forceSignOut,
  getValidAccessToken,
  isTokenExpiring,
  onSessionStored,
  refreshSession,
  refreshSessionOutcome,
  resolveAccessToken,
  setApplicationReloader,
  setRealtimeRestartHandler,
  setRealtimeStopHandler,
  storeSession,
  type AuthFetchOptions,
  type RefreshOutcome,
  type TokenOptions,
} from './tokens';
export { ApiError, apiErrorCode, apiErrorStatus, isApiError, type ApiErrorKind, type ApiErrorResponse, type ServiceErrorBody } from './http';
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
