// Typing indicators: incoming ones expire 3000 ms after the person's last typing event; outgoing
// ones are sent at most once every 2000 ms per composer.
import { useConnectionStore, type TypingEntry } from '../stores/connectionStore';

export const TYPING_EXPIRY_MS = 3000;
export const TYPING_SEND_INTERVAL_MS = 2000;

const typingTimers = new Map<string, ReturnType<typeof setTimeout>>();

/** Shows `entry` under `key` (a channel or conversation id) until 3000 ms after its last repeat. */
export function showTyping(key: string, entry: TypingEntry): void {
  useConnectionStore.getState().setTyping(key, entry);
  const timerKey = `${key}:${entry.userId}`;
  const previous = typingTimers.get(timerKey);
  if (previous !== undefined) clearTimeout(previous);
  typingTimers.set(
    timerKey,
    setTimeout(() => endTyping(key, entry.userId), TYPING_EXPIRY_MS),
  );
}

/** Ends `userId`'s typing entry under `key` now (their message has arrived there, or it expired). */
export function endTyping(key: string, userId: string): void {
  const timerKey = `${key}:${userId}`;
  const timer = typingTimers.get(timerKey);
  if (timer !== undefined) {
    clearTimeout(timer);
    typingTimers.delete(timerKey);
  }
  useConnectionStore.getState().clearTyping(key, userId);
}

/**
 * For one composer: returns the function to call on every keystroke, which calls `send` at most
 * once every `intervalMs` (the first keystroke sends at once).
 */
export function createTypingThrottle(
  send: () => void,
  intervalMs = TYPING_SEND_INTERVAL_MS,
  now: () => number = () => Date.now(),
) {
  let lastSent: number | null = null;
  return function typed(): boolean {
    const time = now();
    if (lastSent !== null && time - lastSent < intervalMs) return false;
    lastSent = time;
    send();
    return true;
  };
}
