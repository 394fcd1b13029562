// Where the service lives. Both origins are build settings; every address the client uses is
// derived from them by appending a fixed path.
import { buildSettings } from '../buildSettings';

function withoutTrailingSlash(origin: string): string {
  return origin.replace(/\/+$/, '');
}

/** The service's API origin (scheme and host, no trailing slash). */
export const apiOrigin: string = withoutTrailingSlash(buildSettings.apiOrigin);
/** The service's web origin; used only for shareable invite links. */
export const webOrigin: string = withoutTrailingSlash(buildSettings.webOrigin);
/** Base of every REST path. */
export const apiBaseUrl = `${apiOrigin}/api`;
/** The chat hub. */
export const chatHubUrl = `${apiOrigin}/hubs/chat`;
/** The voice-channel game hub. */
export const gameHubUrl = `${apiOrigin}/hubs/game`;
