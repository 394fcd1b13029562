// Small helpers shared by the endpoint families.
import type { ApiResponse } from '../session/apiClient';
import { getStoredRefreshToken } from '../session/tokenStorage';

/** Resolves with the answer body, typed as the record the caller reads. */
export async function read<T>(request: Promise<ApiResponse>): Promise<T> {
  return (await request).data as T;
}

/** Resolves without a value; the answer body, if any, is ignored. */
export async function done(request: Promise<ApiResponse>): Promise<void> {
  await request;
}

/** Trimmed text, or null when nothing is left (or nothing was given). */
export function trimmedOrNull(text: string | null | undefined): string | null {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

/** The header that lets the service recognise the caller's own session, when a refresh token is stored. */
export function refreshTokenHeader(): Record<string, string> {
  const token = getStoredRefreshToken();
  return token === null ? {} : { 'X-Refresh-Token': token };
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The list itself, or the first of the named members of an object that is a list. */
export function listFrom<T>(value: unknown, ...members: string[]): T[] {
  if (Array.isArray(value)) return value as T[];
  if (isRecord(value)) {
    for (const member of members) {
      const inner = value[member];
      if (Array.isArray(inner)) return inner as T[];
    }
  }
  return [];
}

type Operation = (...args: never[]) => Promise<unknown>;
type AnyCall = (...args: unknown[]) => Promise<unknown>;

/**
 * Wraps a family's operations so that a request refused before sending (a malformed path value)
 * rejects like every other failure instead of throwing at the call.
 */
export function family<T extends Record<string, Operation>>(operations: T): T {
  const wrapped: Record<string, AnyCall> = {};
  for (const [name, operation] of Object.entries(operations)) {
    const call = operation as unknown as AnyCall;
    wrapped[name] = (...args: unknown[]) => {
      try {
        return call(...args);
      } catch (error) {
        return Promise.reject(error);
      }
    };
  }
  return wrapped as unknown as T;
}
