// A small fetch-based REST client with request, response and error hook arrays, and the shared
// instance `api` whose hooks attach the bearer token, renew the session once on 401 and apply
// the platform-ban rule.
import { ApiError, isApiError, sendRequest } from './http';
import { apiBaseUrl } from './serviceSettings';
import { getStoredRefreshToken } from './tokenStorage';
import { endSessionAndReload, forceSignOut, renewAfterUnauthorized, resolveAccessToken } from './tokens';

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';
export type QueryValue = string | number | boolean | null | undefined;
export type QueryParams = Record<string, QueryValue>;

/** What a caller passes for one request. */
export interface ApiRequestInit {
  method: HttpMethod;
  /** Path relative to the client's base URL, already encoded. */
  path: string;
  /** JSON body; undefined sends no body. */
  body?: unknown;
  query?: QueryParams;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** A request as the hooks see it. */
export interface ApiRequest extends ApiRequestInit {
  headers: Record<string, string>;
  /** Set once the request has been repeated after a 401, so it is repeated at most once. */
  retried: boolean;
  /** The access token the request went out with (null: none). */
  sentToken?: string | null;
}

export interface ApiResponse<T = unknown> {
  status: number;
  headers: Headers;
  data: T;
  request: ApiRequest;
}

export type RequestHook = (request: ApiRequest) => ApiRequest | Promise<ApiRequest>;
export type ResponseHook = (response: ApiResponse) => ApiResponse | Promise<ApiResponse>;
/** Recovers from a failure by resolving with a response, or passes it on by throwing. */
export type ErrorHook = (error: unknown, request: ApiRequest, client: ApiClient) => Promise<ApiResponse>;

export interface RequestOptions {
  query?: QueryParams;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** Builds the query string: absent values are left out; booleans and numbers in plain text. */
export function buildQueryString(query: QueryParams | undefined): string {
  if (!query) return '';
  const params = new URLSearchParams();
  for (const [name, value] of Object.entries(query)) {
    if (value === undefined || value === null) continue;
    params.append(name, String(value));
  }
  const text = params.toString();
  return text ? `?${text}` : '';
}

export class ApiClient {
  readonly hooks: { request: RequestHook[]; response: ResponseHook[]; error: ErrorHook[] } = {
    request: [],
    response: [],
    error: [],
  };

  constructor(
    readonly baseUrl: string,
    readonly defaultHeaders: Readonly<Record<string, string>> = { 'Content-Type': 'application/json' },
  ) {}

  url(path: string, query?: QueryParams): string {
    return `${this.baseUrl}${path}${buildQueryString(query)}`;
  }

  async request<T = unknown>(init: ApiRequestInit | ApiRequest): Promise<ApiResponse<T>> {
    let request: ApiRequest = {
      ...init,
      headers: { ...this.defaultHeaders, ...init.headers },
      retried: 'retried' in init ? init.retried : false,
    };
    try {
      for (const hook of this.hooks.request) request = await hook(request);
      const answer = await sendRequest(this.url(request.path, request.query), {
        method: request.method,
        headers: request.headers,
        body: request.body === undefined ? undefined : JSON.stringify(request.body),
        signal: request.signal,
      });
      let response: ApiResponse = { ...answer, request };
      for (const hook of this.hooks.response) response = await hook(response);
      return response as ApiResponse<T>;
    } catch (error) {
      const failed = request;
      let outcome: Promise<ApiResponse> = Promise.reject(error);
      for (const hook of this.hooks.error) outcome = outcome.catch((reason: unknown) => hook(reason, failed, this));
      return (await outcome) as ApiResponse<T>;
    }
  }

  get<T = unknown>(path: string, options: RequestOptions = {}): Promise<ApiResponse<T>> {
    return this.request<T>({ method: 'GET', path, ...options });
  }

  post<T = unknown>(path: string, body?: unknown, options: RequestOptions = {}): Promise<ApiResponse<T>> {
    return this.request<T>({ method: 'POST', path, body, ...options });
  }

  put<T = unknown>(path: string, body?: unknown, options: RequestOptions = {}): Promise<ApiResponse<T>> {
    return this.request<T>({ method: 'PUT', path, body, ...options });
  }

  patch<T = unknown>(path: string, body?: unknown, options: RequestOptions = {}): Promise<ApiResponse<T>> {
    return this.request<T>({ method: 'PATCH', path, body, ...options });
  }

  /** A DELETE may carry a JSON body (reaction removals do). */
  delete<T = unknown>(path: string, options: RequestOptions & { body?: unknown } = {}): Promise<ApiResponse<T>> {
    return this.request<T>({ method: 'DELETE', ...options, path });
  }
}

/** Minimum validity of the token attached to every REST request. */
export const REST_MIN_VALIDITY_SECONDS = 45;

/** Requests whose 401 means "wrong credentials or code", never "session expired". */
const CREDENTIAL_PATHS = new Set(['/auth/login', '/auth/register', '/auth/handoff/exchange']);

function pathOnly(path: string): string {
  const end = path.search(/[?#]/);
  return end === -1 ? path : path.slice(0, end);
}

function isPlatformBan(error: ApiError): boolean {
  const message = error.body?.message;
  return typeof message === 'string' && (message.includes('platform genelinde') || message.includes('platform-wide'));
}

/** Attaches a bearer token valid for at least 45 s, renewing the session first when needed. */
export const attachAccessToken: RequestHook = async (request) => {
  const { token, failure } = await resolveAccessToken({ minValiditySeconds: REST_MIN_VALIDITY_SECONDS });
  if (failure) throw failure;
  const headers = { ...request.headers };
  if (token !== null) headers.Authorization = `Bearer ${token}`;
  return { ...request, headers, sentToken: token };
};

/** Renews the session once on 401 and repeats the request; applies the platform-ban rule. */
export const handleSessionFailure: ErrorHook = async (error, request, client) => {
  if (!isApiError(error) || error.kind !== 'http') throw error;
  const path = pathOnly(request.path);

  if (error.status === 401 && !request.retried && !path.includes('/auth/refresh') && !CREDENTIAL_PATHS.has(path)) {
    // Nothing to renew (nobody signed in): the caller hears the 401.
    if (getStoredRefreshToken() === null) throw error;
    const repeat: ApiRequest = { ...request, retried: true };
    // A request that went out before another renewed the session is repeated with the new token.
    const outcome = await renewAfterUnauthorized(request.sentToken, { restartRealtime: true });
    switch (outcome.kind) {
      case 'replaced':
      case 'renewed':
        return client.request(repeat);
      case 'unavailable':
        throw outcome.error;
      case 'superseded':
      case 'no-refresh-token':
        // Signed out meanwhile: nothing is left to renew, the caller hears the 401.
        throw error;
      case 'refused':
        return forceSignOut();
    }
  }

  if (error.status === 403 && isPlatformBan(error)) {
    await endSessionAndReload();
  }
  throw error;
};

/** The shared REST client; every path is relative to `apiBaseUrl`. No time-out. */
export const api = new ApiClient(apiBaseUrl);
api.hooks.request.push(attachAccessToken);
api.hooks.error.push(handleSessionFailure);
