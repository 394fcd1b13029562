// Deep links ("corvane:" URLs) from the host: the URLs that opened the
// application, then every later batch as it arrives.
import { invokeShell, isDesktopHost, listenHost } from './bridge';

/** The URLs that opened the application (none outside the host). */
export async function getCurrentDeepLinks(): Promise<string[]> {
  if (!isDesktopHost()) return [];
  const urls = await invokeShell('deepLink.getCurrent');
  return Array.isArray(urls) ? urls.filter((url): url is string => typeof url === 'string') : [];
}

/**
 * Subscribes to later links first, then reads the current ones, so nothing arrives in between
 * unseen; `handle` gets the current batch (when there is one) and every later batch. Resolves
 * with the unsubscribe function; rejects when either step fails (the subscription is then
 * removed). Outside the host nothing is delivered.
 */
export async function listenDeepLinks(handle: (urls: string[]) => void): Promise<() => void> {
  if (!isDesktopHost()) return () => {};
  const unlisten = await listenHost('deep-link://new-url', (urls) => {
    if (Array.isArray(urls) && urls.length > 0) handle(urls.filter((url) => typeof url === 'string'));
  });
  try {
    const current = await getCurrentDeepLinks();
    if (current.length > 0) handle(current);
  } catch (reason) {
    unlisten();
    throw reason;
  }
  return unlisten;
}
