// The service's error body: every failure answers { code, message, metadata? }.

export class ApiError extends Error {
  constructor(
    public readonly status: number,
    public readonly code: string,
    message: string,
    public readonly metadata?: Record<string, unknown>,
  ) {
    super(message);
  }

  toBody(): { code: string; message: string; metadata?: Record<string, unknown> } {
    return this.metadata
      ? { code: this.code, message: this.message, metadata: this.metadata }
      : { code: this.code, message: this.message };
  }
}

export const badRequest = (code: string, message: string, metadata?: Record<string, unknown>) =>
  new ApiError(400, code, message, metadata);
export const unauthorized = (code = 'auth.authentication_required', message = 'Sign in to continue.') =>
  new ApiError(401, code, message);
export const forbidden = (code: string, message: string, metadata?: Record<string, unknown>) =>
  new ApiError(403, code, message, metadata);
export const notFound = (code: string, message: string) => new ApiError(404, code, message);
export const conflict = (code: string, message: string) => new ApiError(409, code, message);
export const tooMany = (code: string, message: string, retryAfterSeconds: number) =>
  new ApiError(429, code, message, { retryAfterSeconds });
