// Access-token validity, single-flight renewal, the authenticated fetch for the few calls made
// outside the REST client, and the end of a session that can no longer be renewed.
import { ApiError, sendRequest } from './http';
import { apiBaseUrl } from './serviceSettings';
import {
  clearStoredSession,
  getSessionGeneration,
  getStoredAccessToken,
  getStoredRefreshToken,
  writeRenewedSession,
} from './tokenStorage';
import { isSessionRecord, type SessionRecord } from './types';

/** Minimum validity, in seconds, when a caller names none. */
export const DEFAULT_MIN_VALIDITY_SECONDS = 60;

// ---------------------------------------------------------------------------------------------
// Reading the expiry

function decodeBase64(text: string): string | null {
  try {
    return atob(text);
  } catch {
    return null;
  }
}

/** The `exp` claim of a JWT (seconds since the epoch), or null. The signature is never checked. */
export function decodeTokenExpiry(token: string): number | null {
  const payload = token.split('.')[1];
  if (payload === undefined) return null;
  let base64 = payload.replace(/-/g, '+').replace(/_/g, '/');
  while (base64.length % 4 !== 0) base64 += '=';
  const text = decodeBase64(base64);
  if (text === null) return null;
  let claims: unknown;
  try {
    claims = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof claims !== 'object' || claims === null) return null;
  const exp = (claims as { exp?: unknown }).exp;
  return typeof exp === 'number' && Number.isFinite(exp) ? exp : null;
}

/**
 * True when the token has a readable expiry that lies no more than `minValiditySeconds` from now.
 * A token without a readable expiry is never expiring: it is used until the service refuses it.
 */
export function isTokenExpiring(token: string, minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS): boolean {
  const exp = decodeTokenExpiry(token);
  if (exp === null) return false;
  return exp - Date.now() / 1000 <= minValiditySeconds;
}

// ---------------------------------------------------------------------------------------------
// Hooks for the parts of the client that react to the session

type RealtimeHandler = () => Promise<void> | void;
type SessionListener = (session: SessionRecord) => void;

let realtimeRestartHandler: RealtimeHandler | null = null;
let realtimeStopHandler: RealtimeHandler | null = null;
const sessionListeners = new Set<SessionListener>();
let reloadApplication: () => void = () => {
  window.location.assign('/index.html');
};

/** The chat hub registers how it restarts with a renewed token (null removes it). */
export function setRealtimeRestartHandler(handler: RealtimeHandler | null): void {
  realtimeRestartHandler = handler;
}

/** The chat hub registers how it stops when the session ends (null removes it). */
export function setRealtimeStopHandler(handler: RealtimeHandler | null): void {
  realtimeStopHandler = handler;
}

/** Replaces how the client application reloads itself (null restores the page reload). */
export function setApplicationReloader(reloader: (() => void) | null): void {
  reloadApplication =
    reloader ??
    (() => {
      window.location.assign('/index.html');
    });
}

/** Calls the listener with every renewed session (the current-user store follows it). */
export function onSessionStored(listener: SessionListener): () => void {
  sessionListeners.add(listener);
  return () => {
    sessionListeners.delete(listener);
  };
}

/** Stores a renewed session and tells the current-user store about its user. */
export function storeSession(session: SessionRecord): void {
  writeRenewedSession(session);
  for (const listener of [...sessionListeners]) {
    try {
      listener(session);
    } catch (error) {
      console.warn('[session] a session listener failed', error);
    }
  }
}

async function stopRealtimeQuietly(): Promise<void> {
  try {
    await realtimeStopHandler?.();
  } catch (error) {
    console.warn('[session] stopping the chat hub failed', error);
  }
}

// ---------------------------------------------------------------------------------------------
// Refresh, one at a time

/** How a refresh ended. */
export type RefreshOutcome =
  | { kind: 'renewed'; session: SessionRecord }
  /** No refresh token is stored; nothing was sent. */
  | { kind: 'no-refresh-token' }
  /** The service refused the refresh token: the session cannot be renewed. */
  | { kind: 'refused'; error: ApiError }
  /** The service could not be asked (network, 5xx, 429, unreadable answer): try again later. */
  | { kind: 'unavailable'; error: ApiError }
  /** The user signed out or signed in anew while the refresh was under way; its answer was dropped. */
  | { kind: 'superseded' };

interface InFlightRefresh {
  generation: number;
  promise: Promise<RefreshOutcome>;
}

let inFlight: InFlightRefresh | null = null;
let restartWanted = false;

/** Statuses that say "not now" rather than "never": the session is kept. */
function isTransientStatus(status: number): boolean {
  return status === 408 || status === 429 || status >= 500;
}

async function requestRefresh(refreshToken: string): Promise<RefreshOutcome> {
  const url = `${apiBaseUrl}/auth/refresh`;
  try {
    const answer = await sendRequest(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: refreshToken }),
    });
    if (!isSessionRecord(answer.data)) {
      return {
        kind: 'unavailable',
        error: new ApiError('invalid-response', 'POST', url, answer, {
          message: 'POST /auth/refresh answered without a usable session',
        }),
      };
    }
    return { kind: 'renewed', session: answer.data };
  } catch (error) {
    const failure =
      error instanceof ApiError ? error : new ApiError('network', 'POST', url, undefined, { cause: error });
    if (failure.kind === 'http' && failure.status !== undefined && !isTransientStatus(failure.status)) {
      return { kind: 'refused', error: failure };
    }
    return { kind: 'unavailable', error: failure };
  }
}

/**
 * Restarts the chat hub with the renewed token. It runs after the renewal has settled and nobody
 * waits for it: the hub's own start asks for tokens (and may renew the session itself), so a
 * renewal that waited for the restart could wait for itself.
 */
function restartRealtimeInBackground(): void {
  const handler = realtimeRestartHandler;
  if (!handler) return;
  void (async () => {
    try {
      await handler();
    } catch (error) {
      console.warn('[session] restarting the chat hub after a refresh failed', error);
    }
  })();
}

/**
 * Renews the session, sharing one request among every caller that asks while it runs. With
 * `restartRealtime` the chat hub is restarted once the renewal succeeds; the result does not wait
 * for that restart.
 */
export function refreshSessionOutcome(options: { restartRealtime?: boolean } = {}): Promise<RefreshOutcome> {
  const refreshToken = getStoredRefreshToken();
  if (refreshToken === null) return Promise.resolve({ kind: 'no-refresh-token' });

  if (options.restartRealtime) restartWanted = true;
  const generation = getSessionGeneration();
  if (inFlight && inFlight.generation === generation) return inFlight.promise;

  const entry: InFlightRefresh = { generation, promise: Promise.resolve({ kind: 'superseded' }) };
  inFlight = entry;
  entry.promise = (async (): Promise<RefreshOutcome> => {
    let restart = false;
    try {
      const outcome = await requestRefresh(refreshToken);
      if (getSessionGeneration() !== generation) {
        // Signed out (or signed in as someone else) meanwhile: never write these tokens back.
        restartWanted = false;
        return { kind: 'superseded' };
      }
      if (outcome.kind !== 'renewed') {
        restartWanted = false;
        return outcome;
      }
      storeSession(outcome.session);
      restart = restartWanted;
      restartWanted = false;
      return outcome;
    } finally {
      if (inFlight === entry) inFlight = null;
      if (restart) restartRealtimeInBackground();
    }
  })();
  return entry.promise;
}

/** What to repeat a refused request with. */
export type UnauthorizedOutcome = RefreshOutcome | { kind: 'replaced'; accessToken: string };

/**
 * The one answer to a 401 for a request that went out with `sentToken`, shared by the REST client,
 * `authFetch` and the chat hub. When the stored token has been replaced since the request was
 * sent, the request is repeated with the new one and no renewal starts; otherwise the session is
 * renewed (joining a renewal under way).
 */
export function renewAfterUnauthorized(
  sentToken: string | null | undefined,
  options: { restartRealtime?: boolean } = {},
): Promise<UnauthorizedOutcome> {
  const current = getStoredAccessToken();
  if (current !== null && sentToken != null && current !== sentToken) {
    return Promise.resolve({ kind: 'replaced', accessToken: current });
  }
  return refreshSessionOutcome(options);
}

/** The access token an unauthorized-outcome leaves to repeat with, or null. */
export function tokenAfterUnauthorized(outcome: UnauthorizedOutcome): string | null {
  if (outcome.kind === 'replaced') return outcome.accessToken;
  return outcome.kind === 'renewed' ? outcome.session.accessToken : null;
}

/** Renews the session; the new session, or null when it could not be renewed. */
export async function refreshSession(options: { restartRealtime?: boolean } = {}): Promise<SessionRecord | null> {
  const outcome = await refreshSessionOutcome(options);
  return outcome.kind === 'renewed' ? outcome.session : null;
}

export interface TokenOptions {
  forceRefresh?: boolean;
  minValiditySeconds?: number;
  restartRealtime?: boolean;
}

/** A token for a request, or why there is none. */
export interface TokenResolution {
  token: string | null;
  /** Set when a renewal was needed but the service could not be asked and the token has run out. */
  failure: ApiError | null;
}

/** Like getValidAccessToken, but also says why no token could be had. */
export async function resolveAccessToken(options: TokenOptions = {}): Promise<TokenResolution> {
  const { forceRefresh = false, minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS, restartRealtime = false } = options;
  const current = getStoredAccessToken();
  if (current === null) return { token: null, failure: null };
  if (!forceRefresh && !isTokenExpiring(current, minValiditySeconds)) return { token: current, failure: null };

  const outcome = await refreshSessionOutcome({ restartRealtime });
  switch (outcome.kind) {
    case 'renewed':
      return { token: outcome.session.accessToken, failure: null };
    case 'unavailable': {
      // The session stays; a token that has not run out yet keeps serving meanwhile.
      const stored = getStoredAccessToken();
      if (!forceRefresh && stored !== null && !isTokenExpiring(stored, 0)) return { token: stored, failure: null };
      return { token: null, failure: outcome.error };
    }
    default:
      return { token: null, failure: null };
  }
}

/** An access token valid for at least `minValiditySeconds`, renewing it when needed; or null. */
export async function getValidAccessToken(options: TokenOptions = {}): Promise<string | null> {
  return (await resolveAccessToken(options)).token;
}

// ---------------------------------------------------------------------------------------------
// Authenticated fetch

export interface AuthFetchOptions {
  minValiditySeconds?: number;
  retryUnauthorized?: boolean;
  restartRealtimeOnRefresh?: boolean;
}

function withBearer(init: RequestInit, token: string): RequestInit {
  const headers = new Headers(init.headers);
  headers.set('Authorization', `Bearer ${token}`);
  return { ...init, headers };
}

/**
 * Sends a request with the bearer token, for the few calls made outside the REST client.
 * Resolves with the response, or null when no token could be had (nothing is sent then).
 */
export async function authFetch(
  url: string,
  init: RequestInit = {},
  options: AuthFetchOptions = {},
): Promise<Response | null> {
  const {
    minValiditySeconds = DEFAULT_MIN_VALIDITY_SECONDS,
    retryUnauthorized = true,
    restartRealtimeOnRefresh = true,
  } = options;
  const token = await getValidAccessToken({ minValiditySeconds });
  if (token === null) return null;
  const first = await fetch(url, withBearer(init, token));
  if (!retryUnauthorized || first.status !== 401) return first;
  const renewed = tokenAfterUnauthorized(
    await renewAfterUnauthorized(token, { restartRealtime: restartRealtimeOnRefresh }),
  );
  if (renewed === null) return first;
  return fetch(url, withBearer(init, renewed));
}

// ---------------------------------------------------------------------------------------------
// Ending the session

/** How long sign-out waits for the service to end the session before going on without it. */
export const END_SESSION_TIMEOUT_MS = 4000;

/**
 * Asks the service to end the stored session, so its refresh token and access tokens stop working
 * (`POST /auth/logout` with the bearer token while it is still valid, and the refresh token, which
 * names the session even after the access token ran out). Best effort: it never renews, never
 * rejects, and gives up after a few seconds; a service without the route answers 404 and changes
 * nothing. Resolves with whether the service confirmed.
 */
export async function endServiceSession(): Promise<boolean> {
  const accessToken = getStoredAccessToken();
  const refreshToken = getStoredRefreshToken();
  if (accessToken === null && refreshToken === null) return false;
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (accessToken !== null && !isTokenExpiring(accessToken, 0)) headers.Authorization = `Bearer ${accessToken}`;
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), END_SESSION_TIMEOUT_MS);
  try {
    await sendRequest(`${apiBaseUrl}/auth/logout`, {
      method: 'POST',
      headers,
      body: JSON.stringify(refreshToken === null ? {} : { refreshToken }),
      signal: controller.signal,
    });
    return true;
  } catch (error) {
    console.warn(
      '[session] the service did not confirm the end of the session',
      error instanceof Error ? error.message : error,
    );
    return false;
  } finally {
    clearTimeout(timer);
  }
}

let endingSession: Promise<void> | null = null;

/** Stops the chat hub, clears the stored session and reloads the client application, once. */
export function endSessionAndReload(): Promise<void> {
  if (!endingSession) {
    endingSession = (async () => {
      await stopRealtimeQuietly();
      clearStoredSession();
      try {
        reloadApplication();
      } finally {
        endingSession = null;
      }
    })();
  }
  return endingSession;
}

/**
 * Ends the session after a renewal was refused. The returned promise never settles: the caller's
 * operation stays pending until the reload replaces the page.
 */
export function forceSignOut(): Promise<never> {
  void endSessionAndReload();
  return new Promise<never>(() => undefined);
}
