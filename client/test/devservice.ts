// Helpers for client tests that run in Node against the real local service.
import { vi } from 'vitest';
import { apiOrigin } from '../session/serviceSettings';

export { until } from '../../devservice/test/helpers';

/** Web storage of the page, which Node lacks: a small in-memory stand-in. */
export class MemoryStorage implements Storage {
  private values = new Map<string, string>();
  get length() {
    return this.values.size;
  }
  clear() {
    this.values.clear();
  }
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  key(index: number) {
    return [...this.values.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
  setItem(key: string, value: string) {
    this.values.set(key, String(value));
  }
}

/** Gives the Node test environment fresh local and session storage. */
export function installMemoryStorage(): void {
  vi.stubGlobal('localStorage', new MemoryStorage());
  vi.stubGlobal('sessionStorage', new MemoryStorage());
}

/**
 * The client is built for the service's usual origin; sends its requests to a
 * service instance started on another port instead. Returns the unpatched fetch.
 */
export function routeApiTo(serviceUrl: string): typeof fetch {
  const realFetch = globalThis.fetch;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
    return realFetch(url.startsWith(apiOrigin) ? serviceUrl + url.slice(apiOrigin.length) : url, init);
  });
  return realFetch;
}
