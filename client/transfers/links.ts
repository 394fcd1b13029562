// External links: every link the user clicks waits in `usePendingLinkStore` until the confirmation
// dialog opens it (in the default browser inside the host, in a new tab outside it). The page
// itself never navigates to an outside address.
import { create } from 'zustand';
import { invokeHost, isDesktopHost } from '../host';
import { registerSignOutReset } from '../stores/authStore';

export interface PendingLink {
  title: string | null;
  url: string;
  host: string | null;
}

interface PendingLinkState {
  pendingLink: PendingLink | null;
  requestLinkOpen(url: string, title?: string | null): void;
  clearPendingLink(): void;
  reset(): void;
}

export const ONLY_WEB_LINKS = 'Yalnızca http veya https bağlantıları açılabilir.';
export const POPUP_BLOCKED = 'Bağlantı açılamadı. Tarayıcı açılır pencereleri engelliyor olabilir.';

/** The address as an http or https URL, or null for anything else. */
export function parseWebUrl(url: string): URL | null {
  let parsed: URL;
  try {
    parsed = new URL(url.trim());
  } catch {
    return null;
  }
  return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed : null;
}

/** The pending entry for a link, or null when it is not a web address. */
export function pendingLinkFor(url: string, title?: string | null): PendingLink | null {
  const parsed = parseWebUrl(url);
  if (!parsed) return null;
  const hostname = parsed.hostname.replace(/^www\./i, '');
  const trimmed = title?.trim() ?? '';
  return { title: trimmed === '' ? null : trimmed, url: url.trim(), host: hostname === '' ? null : hostname };
}

export const usePendingLinkStore = create<PendingLinkState>()((set) => ({
  pendingLink: null,
  requestLinkOpen: (url, title) => {
    const pending = pendingLinkFor(url, title);
    if (pending) set({ pendingLink: pending });
  },
  clearPendingLink: () => set((s) => (s.pendingLink === null ? s : { pendingLink: null })),
  reset: () => set({ pendingLink: null }),
}));

/** The one way views ask for an outside address to be opened. */
export function requestLinkOpen(url: string, title?: string | null): void {
  usePendingLinkStore.getState().requestLinkOpen(url, title);
}

/**
 * Opens a confirmed link. Inside the host the host opens the default browser. Outside it a new tab
 * is opened and cut off from this page (`opener` cleared); `window.open` reports a blocked popup as
 * null, which is the only case that fails. (With the "noopener" feature the browser answers null
 * even when the tab opened, so success could not be told from a block.)
 */
export async function openExternalLink(url: string): Promise<void> {
  const parsed = parseWebUrl(url);
  if (!parsed) throw new Error(ONLY_WEB_LINKS);
  if (isDesktopHost()) {
    await invokeHost('open_external_url', { url: parsed.href });
    return;
  }
  const opened = window.open(parsed.href, '_blank');
  if (!opened) throw new Error(POPUP_BLOCKED);
  try {
    opened.opener = null;
  } catch {
    // A cross-origin tab may refuse the assignment; it was opened all the same.
  }
}

// A link waiting for confirmation belongs to the session that showed it.
registerSignOutReset('pendingLink', () => usePendingLinkStore.getState().reset());
