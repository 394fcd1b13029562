// Typed access to the host bridge. Inside the desktop host every call goes to
// `window.corvane`; in a plain browser there is no host and the calls take their
// fallbacks, so the whole client runs and is tested without it.
import type {
  CorvaneBridge,
  HostCommandArgs,
  HostCommandName,
  HostCommandResult,
  HostEventMap,
  HostEventName,
  ShellOperationMap,
  ShellOperationName,
} from './types';

/** The message a call rejects with when there is no host. */
export const NOT_IN_HOST = 'The desktop host is not available.';

function bridge(): CorvaneBridge | null {
  if (typeof window === 'undefined') return null;
  const candidate = window.corvane;
  return candidate && typeof candidate.invoke === 'function' && typeof candidate.listen === 'function'
    ? candidate
    : null;
}

/** True when the client runs inside the desktop host. */
export function isDesktopHost(): boolean {
  return bridge() !== null;
}

/** Host rejections are plain message strings; anything else is turned into one. */
function asMessage(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

async function call(name: string, args: Record<string, unknown>): Promise<unknown> {
  const host = bridge();
  if (!host) throw NOT_IN_HOST;
  try {
    return await host.invoke(name, args);
  } catch (reason) {
    throw asMessage(reason);
  }
}

type ArgsParam<A> = [A] extends [Record<string, never>] ? [args?: A] : [args: A];

/**
 * Calls a host command. Resolves with its result; rejects with the host's
 * message string, or with NOT_IN_HOST outside the host.
 */
export function invokeHost<K extends HostCommandName>(
  name: K,
  ...args: ArgsParam<HostCommandArgs<K>>
): Promise<HostCommandResult<K>> {
  return call(name, (args[0] ?? {}) as Record<string, unknown>) as Promise<HostCommandResult<K>>;
}

/** Calls one of the window shell's operations; same rejections as invokeHost. */
export function invokeShell<K extends ShellOperationName>(
  name: K,
  ...args: ArgsParam<ShellOperationMap[K]['args']>
): Promise<ShellOperationMap[K]['result']> {
  return call(name, (args[0] ?? {}) as Record<string, unknown>) as Promise<ShellOperationMap[K]['result']>;
}

/**
 * Subscribes to a host event; the handler receives the payload. Resolves with the
 * unsubscribe function. Outside the host nothing is ever delivered and the
 * unsubscribe function does nothing.
 */
export async function listenHost<E extends HostEventName>(
  event: E,
  handler: (payload: HostEventMap[E]) => void,
): Promise<() => void> {
  const host = bridge();
  if (!host) return () => {};
  try {
    const unlisten = await host.listen(event, (message) => handler(message.payload as HostEventMap[E]));
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      unlisten();
    };
  } catch (reason) {
    throw asMessage(reason);
  }
}
