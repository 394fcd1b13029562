import { describe, expect, it, vi } from 'vitest';
import { startAudioContext } from './audioContexts';

/** A context that stays suspended until the page has seen a user gesture. */
function contextNeedingGesture() {
  const page = { gesture: false };
  const context = {
    state: 'suspended' as AudioContextState,
    resume: vi.fn(async () => {
      if (page.gesture) context.state = 'running';
    }),
  };
  return { context, page };
}

describe('startAudioContext', () => {
  it('resumes a context kept suspended at the next click, and only then stops listening', async () => {
    const { context, page } = contextNeedingGesture();
    startAudioContext(context as unknown as AudioContext, 'test');
    await vi.waitFor(() => expect(context.resume).toHaveBeenCalledTimes(1));
    await Promise.resolve();
    expect(context.state).toBe('suspended');

    page.gesture = true;
    window.dispatchEvent(new Event('pointerdown'));
    await vi.waitFor(() => expect(context.state).toBe('running'));
    window.dispatchEvent(new Event('keydown'));
    await Promise.resolve();
    expect(context.resume).toHaveBeenCalledTimes(2);
  });
});
