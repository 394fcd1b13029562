import { describe, expect, it } from 'vitest';
import { describeApiError } from './describeApiError';
import { ApiError } from './http';

function httpError(status: number, data: unknown): ApiError {
  return new ApiError('http', 'POST', 'http://127.0.0.1:8787/api/x', { status, headers: new Headers(), data });
}

describe('describeApiError', () => {
  it.each([
    [
      'a coded failure with its placeholder',
      httpError(429, { code: 'messages.rate_limited', metadata: { retryAfterSeconds: 7 } }),
      'chat.sendFailed',
      'You are sending messages too fast. Try again in 7 seconds.',
    ],
    [
      'a coded failure without placeholders',
      httpError(401, { code: 'auth.invalid_credentials' }),
      undefined,
      'The username or password is incorrect.',
    ],
    [
      'a code the dictionary lacks, with a fallback',
      httpError(400, { code: 'messages.brand_new_code' }),
      'chat.sendFailed',
      'The message could not be sent',
    ],
    [
      'an uncoded failure, default fallback',
      httpError(500, 'Internal Server Error'),
      undefined,
      'An unexpected error occurred.',
    ],
    [
      'an uncoded failure with a fallback',
      httpError(400, { message: 'bad' }),
      'chat.sendFailed',
      'The message could not be sent',
    ],
    [
      'no answer at all, whatever the fallback',
      new ApiError('network', 'GET', 'http://127.0.0.1:8787/api/x', undefined, {
        cause: new TypeError('Failed to fetch'),
      }),
      'chat.sendFailed',
      'The server could not be reached. Check your connection and try again.',
    ],
    ['something that is not a request failure', new Error('boom'), undefined, 'An unexpected error occurred.'],
  ])('%s', (_label, error, fallback, expected) => {
    expect(describeApiError(error, fallback)).toBe(expected);
  });

  it('writes non-number metadata as text', () => {
    const error = httpError(429, { code: 'common.rate_limited', metadata: { retryAfterSeconds: '12' } });
    expect(describeApiError(error)).toBe('You are going too fast. Try again in 12 seconds.');
  });
});
