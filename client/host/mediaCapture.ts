// Screen and camera capture in the desktop host: the host grants a capture request only when the
// client announced it right before, after the user chose to share or to turn the camera on. In a
// browser the browser's own prompt decides and this does nothing.
import { invokeShell, isDesktopHost } from './bridge';

/** Tells the host that the next capture of this kind is the user's own choice. */
export async function allowCapture(kind: 'display' | 'camera'): Promise<void> {
  if (!isDesktopHost()) return;
  await invokeShell('media.allowCapture', { kind });
}
