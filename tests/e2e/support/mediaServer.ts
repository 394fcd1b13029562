// The media server for the voice tests, on loopback with fresh credentials (tools/media-server.mjs).
// @ts-expect-error: a plain module of the tools folder, without type declarations
import { startMediaServer as start } from '../../../tools/media-server.mjs';

export interface MediaServer {
  url: string;
  key: string;
  secret: string;
  pid: number;
  /** Ends it at once, as a crash would. */
  kill(): Promise<void>;
  stop(): Promise<void>;
}

export function startMediaServer(options: { key?: string; secret?: string } = {}): Promise<MediaServer> {
  return start(options) as Promise<MediaServer>;
}
