// The inactivity watch behind auto-away: input on the window and changes of the page's
// visibility count as activity; a periodic check marks the user idle once the delay has passed
// without any. It reports only changes of its own idle flag.

export const INACTIVITY_CHECK_INTERVAL_MS = 15_000;

const ACTIVITY_EVENTS = ['mousemove', 'mousedown', 'keydown', 'wheel', 'touchstart', 'focus'] as const;

export interface InactivityWatchOptions {
  /** Minutes without activity before the user counts as idle; 0 means no watch. */
  minutes: number;
  /** Called with true when the user becomes idle, with false when they are active again. */
  onChange: (idle: boolean) => void;
  now?: () => number;
  target?: Window;
  doc?: Document;
}

/** Starts the watch; returns its stop. With a delay of 0 (or less) nothing is watched. */
export function startInactivityWatch({
  minutes,
  onChange,
  now = Date.now,
  target = window,
  doc = document,
}: InactivityWatchOptions): () => void {
  if (!(minutes > 0)) return () => undefined;
  const delayMs = minutes * 60_000;
  let lastActivity = now();
  let idle = false;

  const onActivity = () => {
    lastActivity = now();
    if (idle) {
      idle = false;
      onChange(false);
    }
  };
  const check = () => {
    if (!idle && now() - lastActivity >= delayMs) {
      idle = true;
      onChange(true);
    }
  };

  for (const name of ACTIVITY_EVENTS) target.addEventListener(name, onActivity, { passive: true });
  doc.addEventListener('visibilitychange', onActivity);
  const timer = setInterval(check, INACTIVITY_CHECK_INTERVAL_MS);
  return () => {
    clearInterval(timer);
    for (const name of ACTIVITY_EVENTS) target.removeEventListener(name, onActivity);
    doc.removeEventListener('visibilitychange', onActivity);
  };
}
