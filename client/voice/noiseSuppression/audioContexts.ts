// Starting an audio context. A page that has not seen a click or key press yet (a voice session
// resumed after a reload, in a browser) may keep new contexts suspended, and a suspended context
// passes silence: such a context is resumed again at the user's next click or key press.
const waiting = new Set<AudioContext>();
let listening = false;

function resumeWaiting(): void {
  for (const context of waiting) {
    if (context.state === 'closed') {
      waiting.delete(context);
      continue;
    }
    context.resume().then(
      () => {
        if (context.state === 'running') waiting.delete(context);
      },
      () => waiting.delete(context),
    );
  }
  if (waiting.size === 0 && listening) {
    listening = false;
    window.removeEventListener('pointerdown', resumeWaiting, true);
    window.removeEventListener('keydown', resumeWaiting, true);
  }
}

/** Resumes `context` now and, while it stays suspended, at the next click or key press. */
export function startAudioContext(context: AudioContext, what: string): void {
  const retryLater = () => {
    if (context.state !== 'suspended' || typeof window === 'undefined') return;
    waiting.add(context);
    if (!listening) {
      listening = true;
      window.addEventListener('pointerdown', resumeWaiting, true);
      window.addEventListener('keydown', resumeWaiting, true);
    }
  };
  context.resume().then(retryLater, (error: unknown) => {
    console.warn(`[voice] ${what} could not start its audio context:`, error);
    retryLater();
  });
}
