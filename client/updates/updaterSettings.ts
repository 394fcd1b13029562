// Whether this build can update itself: an update endpoint and a usable public key (the Base64
// text of a minisign public-key file: a comment line and a line holding an Ed25519 key).
import { buildSettings } from '../buildSettings';
import { isDesktopHost } from '../host';

export function isUsablePublicKey(base64: string): boolean {
  if (!base64) return false;
  let text: string;
  try {
    text = atob(base64.trim());
  } catch {
    return false;
  }
  const lines = text
    .split('\n')
    .map((line) => line.replace(/\r$/, ''))
    .filter((line, i, all) => line !== '' || i < all.length - 1);
  if (lines.length !== 2 || !lines[0].startsWith('untrusted comment: ')) return false;
  try {
    const key = atob(lines[1]);
    return key.length === 42 && key.startsWith('Ed');
  } catch {
    return false;
  }
}

/** True inside the host when the build names an update endpoint and a usable key. */
export function isUpdaterConfigured(
  settings: { updateEndpoint: string; updatePublicKey: string } = buildSettings,
): boolean {
  return isDesktopHost() && settings.updateEndpoint !== '' && isUsablePublicKey(settings.updatePublicKey);
}
