// The messages that cross the web-view bridge, typed on the client side. Every operation with its
// arguments and result, every host event with its payload and the records they carry come from the
// one schema of the bridge (host/bridge.schema.json) through the generated ./bridgeTypes; this file
// adds the client's names over them and the shape of `window.corvane`.
import type { HostCommandMap, ShellOperationMap, HostEventMap } from './bridgeTypes';

export type * from './bridgeTypes';

export type HostCommandName = keyof HostCommandMap;
export type HostCommandArgs<K extends HostCommandName> = HostCommandMap[K]['args'];
export type HostCommandResult<K extends HostCommandName> = HostCommandMap[K]['result'];

export type HostEventName = keyof HostEventMap;

export type ShellOperationName = keyof ShellOperationMap;

/** What the host injects as `window.corvane`. */
export interface CorvaneBridge {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<() => void>;
}

declare global {
  interface Window {
    corvane?: CorvaneBridge;
  }
}
