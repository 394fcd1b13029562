// The HTTP failure type shared by the REST client and the token machinery, and the one
// function that turns a fetch answer into parsed JSON or such a failure.

/** What came back from the service for a failed request. */
export interface ApiErrorResponse {
  status: number;
  headers: Headers;
  /** The parsed JSON body; the raw text when it is not JSON; undefined when empty. */
  data: unknown;
}

export type ApiErrorKind =
  /** The service answered with a status outside 2xx. */
  | 'http'
  /** No answer at all: no network, the service unreachable, the connection dropped. */
  | 'network'
  /** The caller cancelled the request. */
  | 'aborted'
  /** A 2xx answer whose body could not be read as JSON or had the wrong shape. */
  | 'invalid-response'
  /** Refused before sending: a path value that cannot name anything on the service. */
  | 'invalid-input';

/** The service's error body, as far as the client reads it. */
export interface ServiceErrorBody {
  code?: string;
  metadata?: Record<string, unknown>;
  message?: string;
}

export class ApiError extends Error {
  readonly kind: ApiErrorKind;
  readonly method: string;
  readonly url: string;
  readonly response: ApiErrorResponse | undefined;
  /** The error code of a failure found before sending (the service's own code otherwise). */
  private readonly localCode: string | undefined;

  constructor(
    kind: ApiErrorKind,
    method: string,
    url: string,
    response?: ApiErrorResponse,
    options?: { cause?: unknown; message?: string; code?: string },
  ) {
    super(options?.message ?? describeFailure(kind, method, url, response), { cause: options?.cause });
    this.name = 'ApiError';
    this.kind = kind;
    this.method = method;
    this.url = url;
    this.response = response;
    this.localCode = options?.code;
  }

  /** The HTTP status, when the service answered. */
  get status(): number | undefined {
    return this.response?.status;
  }

  /** The service's error body, when the answer carried one. */
  get body(): ServiceErrorBody | undefined {
    const data = this.response?.data;
    if (typeof data !== 'object' || data === null || Array.isArray(data)) return undefined;
    const raw = data as Record<string, unknown>;
    const body: ServiceErrorBody = {};
    if (typeof raw.code === 'string') body.code = raw.code;
    if (typeof raw.metadata === 'object' && raw.metadata !== null && !Array.isArray(raw.metadata)) {
      body.metadata = raw.metadata as Record<string, unknown>;
    }
    if (typeof raw.message === 'string') body.message = raw.message;
    return body;
  }

  /** The service's dotted error code, when the answer carried one. */
  get code(): string | undefined {
    return this.body?.code ?? this.localCode;
  }
}

function describeFailure(kind: ApiErrorKind, method: string, url: string, response?: ApiErrorResponse): string {
  switch (kind) {
    case 'http':
      return `${method} ${url} failed with status ${response?.status ?? '?'}`;
    case 'network':
      return `${method} ${url} got no answer`;
    case 'aborted':
      return `${method} ${url} was cancelled`;
    case 'invalid-response':
      return `${method} ${url} answered with an unreadable body`;
    case 'invalid-input':
      return `${method} ${url} was not sent: invalid input`;
  }
}

export function isApiError(error: unknown): error is ApiError {
  return error instanceof ApiError;
}

/** The service's error code of a failure, or null. */
export function apiErrorCode(error: unknown): string | null {
  return isApiError(error) ? (error.code ?? null) : null;
}

/** The HTTP status of a failure, or null when there was no answer. */
export function apiErrorStatus(error: unknown): number | null {
  return isApiError(error) ? (error.status ?? null) : null;
}

/** A successful answer with its parsed body. */
export interface HttpResult {
  status: number;
  headers: Headers;
  data: unknown;
}

async function readBody(response: Response): Promise<{ data: unknown; parsed: boolean }> {
  const text = await response.text();
  if (text.trim() === '') return { data: undefined, parsed: true };
  try {
    return { data: JSON.parse(text) as unknown, parsed: true };
  } catch {
    return { data: text, parsed: false };
  }
}

function isAbort(error: unknown, signal?: AbortSignal | null): boolean {
  if (signal?.aborted) return true;
  return typeof error === 'object' && error !== null && (error as { name?: unknown }).name === 'AbortError';
}

/**
 * Sends one request and reads its answer as JSON. Resolves for 2xx answers; rejects with an
 * ApiError for every other status, for an unreadable 2xx body, and when no answer came.
 */
export async function sendRequest(url: string, init: RequestInit & { method: string }): Promise<HttpResult> {
  let response: Response;
  try {
    response = await fetch(url, init);
  } catch (cause) {
    throw new ApiError(isAbort(cause, init.signal) ? 'aborted' : 'network', init.method, url, undefined, { cause });
  }
  let body: { data: unknown; parsed: boolean };
  try {
    body = await readBody(response);
  } catch (cause) {
    throw new ApiError(isAbort(cause, init.signal) ? 'aborted' : 'network', init.method, url, undefined, { cause });
  }
  const answer = { status: response.status, headers: response.headers, data: body.data };
  if (response.status < 200 || response.status > 299) {
    throw new ApiError('http', init.method, url, answer);
  }
  if (!body.parsed) {
    throw new ApiError('invalid-response', init.method, url, answer);
  }
  return answer;
}
