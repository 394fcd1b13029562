// Hub events that change loaded messages come in bursts (a busy channel sends hundreds a second).
// Applied one by one, each would re-render the open timeline; queued in arrival order and applied
// together once per frame, a burst costs one render. A hidden page gets no frames, so a timer
// applies the queue there. The queue is applied at once when its connection ends (what arrived
// was received) and dropped at sign-out (nothing of the old session reaches the next one).
import { registerSignOutReset } from '../stores/authStore';
import { holdUpdates } from '../stores/heldUpdates';

/** Without frames (a hidden page), queued events wait at most this long. */
export const FRAME_FALLBACK_MS = 100;

let queue: Array<() => void> = [];
let frame: number | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;

function cancelScheduled(): void {
  if (frame !== null && typeof cancelAnimationFrame === 'function') cancelAnimationFrame(frame);
  if (timer !== null) clearTimeout(timer);
  frame = null;
  timer = null;
}

/** Applies every queued event now, in the order they arrived. */
export function flushFrameBatch(): void {
  cancelScheduled();
  const pending = queue;
  queue = [];
  // The stores the events change tell their subscribers once, after the whole batch.
  holdUpdates(() => {
    for (const apply of pending) {
      try {
        apply();
      } catch (error) {
        console.warn('[realtime] applying a hub event failed', error);
      }
    }
  });
}

/** Queues `apply` for the next frame (or the fallback time, whichever comes first). */
export function applyOnNextFrame(apply: () => void): void {
  queue.push(apply);
  if (timer !== null) return;
  if (typeof requestAnimationFrame === 'function') frame = requestAnimationFrame(flushFrameBatch);
  timer = setTimeout(flushFrameBatch, FRAME_FALLBACK_MS);
}

/** Forgets what is queued without applying it. */
export function dropFrameBatch(): void {
  cancelScheduled();
  queue = [];
}

registerSignOutReset('hubFrameBatch', dropFrameBatch);
