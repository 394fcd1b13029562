// Saving a file the user asked for. Inside the desktop host the host shows the save dialog and
// writes the bytes; in a plain browser a temporary link starts the browser's own download.
import { invokeHost, isDesktopHost } from '../host';
import { t } from '../i18n';
import { error as errorToast, success as successToast } from '../stores/toastStore';

export interface DownloadOutcome {
  saved: boolean;
  cancelled: boolean;
  path: string | null;
}

/** Saves `url` under `fileName`: a host path, a cancel, or a browser download (no path). */
export async function downloadFile(url: string, fileName: string): Promise<DownloadOutcome> {
  if (isDesktopHost()) {
    const path = await invokeHost('download_attachment_to_path', { url, fileName });
    return path === null || path === undefined
      ? { saved: false, cancelled: true, path: null }
      : { saved: true, cancelled: false, path };
  }
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.target = '_blank';
  link.rel = 'noopener noreferrer';
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
  }
  return { saved: true, cancelled: false, path: null };
}

/**
 * The file name of an image or GIF shown by address: the address path's last segment when it has a
 * dot, else the title (or "media") made safe, with the extension the address suggests.
 */
export function mediaFileName(url: string, title?: string | null): string {
  let path: string;
  try {
    path = new URL(url).pathname;
  } catch {
    path = url.split(/[?#]/)[0] ?? '';
  }
  const segment = path.split('/').pop() ?? '';
  let decoded: string;
  try {
    decoded = decodeURIComponent(segment);
  } catch {
    decoded = segment;
  }
  if (decoded.includes('.') && decoded.replace(/\./g, '') !== '') return decoded;
  const base = (title?.trim() || 'media').replace(/[^A-Za-z0-9._-]+/g, '_');
  const lower = url.toLowerCase().split(/[?#]/)[0] ?? '';
  const extension = lower.endsWith('.gif') ? '.gif' : lower.endsWith('.webp') ? '.webp' : '.png';
  return base + extension;
}

/** The label of a save button: "Save" inside the host, "Download" in a browser. */
export function saveButtonLabelKey(): string {
  return isDesktopHost() ? 'common.save' : 'common.download';
}

/**
 * Runs a download and reports it: "File saved" for a path, "Download started" for a browser
 * download, nothing for a cancel. A failure shows an error's own text, else the generic one
 * (host rejections are plain strings). Resolves with the outcome, or null when it failed.
 */
export async function saveWithToasts(
  resolveUrl: () => Promise<string> | string,
  fileName: string,
  options: { genericFailure?: boolean } = {},
): Promise<DownloadOutcome | null> {
  try {
    const outcome = await downloadFile(await resolveUrl(), fileName);
    if (outcome.cancelled) return outcome;
    successToast(outcome.path ? t('chat.fileSaved') : t('chat.downloadStarted'));
    return outcome;
  } catch (failure) {
    const own =
      !options.genericFailure && failure instanceof Error && failure.message.trim() !== '' ? failure.message : null;
    errorToast(own ?? t('chat.fileSaveFailed'));
    return null;
  }
}
