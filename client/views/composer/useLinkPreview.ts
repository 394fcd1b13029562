// The preview of the first web address in a composer's text: resolved 350 ms after the last
// change (an older request is aborted), dismissible, and a dismissed address stays without a
// preview until the text holds no address any more.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { linkPreviewApi } from '../../api/people';
import type { LinkPreview } from '../../api/types';
import { parseContent } from '../chat/content';

export const LINK_PREVIEW_DELAY_MS = 350;

export type PreviewState = { url: string; loading: true } | { url: string; loading: false; preview: LinkPreview };

/** The first web address of the text, as the timeline would link it. */
export function firstAddress(text: string): string | null {
  for (const segment of parseContent(text)) if (segment.kind === 'link') return segment.url;
  return null;
}

export interface LinkPreviewControl {
  /** The address a preview is resolved for (none while `enabled` is false). */
  address: string | null;
  /** The preview card to show: loading, or resolved. */
  shown: PreviewState | null;
  /** The resolved preview to send with the message. */
  resolved: LinkPreview | null;
  /** The user dismissed the preview of the current address: the message goes without one. */
  suppressed: boolean;
  dismiss(url: string): void;
  /** Forgets the preview and the dismissal (after a send, on changing target). */
  clear(): void;
}

export function useLinkPreview(text: string, enabled = true): LinkPreviewControl {
  const [preview, setPreview] = useState<PreviewState | null>(null);
  const [dismissedUrl, setDismissedUrl] = useState<string | null>(null);
  const address = useMemo(() => (enabled ? firstAddress(text) : null), [text, enabled]);
  const anyAddress = useMemo(() => firstAddress(text) !== null, [text]);
  useEffect(() => {
    if (!anyAddress) setDismissedUrl(null);
  }, [anyAddress]);
  useEffect(() => {
    setPreview((p) => (p && p.url === address ? p : null));
    if (!address || address === dismissedUrl) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      setPreview((p) => (p && p.url === address && !p.loading ? p : { url: address, loading: true }));
      void linkPreviewApi.resolve(address, controller.signal).then((resolved) => {
        if (controller.signal.aborted) return;
        setPreview(resolved ? { url: address, loading: false, preview: resolved } : null);
      });
    }, LINK_PREVIEW_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [address, dismissedUrl]);
  const shown = preview && address && preview.url === address && address !== dismissedUrl ? preview : null;
  const dismiss = useCallback((url: string) => {
    setDismissedUrl(url);
    setPreview(null);
  }, []);
  const clear = useCallback(() => {
    setPreview(null);
    setDismissedUrl(null);
  }, []);
  return {
    address,
    shown,
    resolved: shown && !shown.loading ? shown.preview : null,
    suppressed: address !== null && address === dismissedUrl,
    dismiss,
    clear,
  };
}
