// Answers asked for ahead of need (the first load asks for the remembered server and channel
// before it knows they will open): each is taken at most once, by key, and only while it is
// fresh. Taking a key that was not asked for, whose answer failed or grew too old, asks now.

export interface Taken<T> {
  value: T;
  /** Whether the value was asked for ahead (it may miss what happened since it was asked). */
  prefetched: boolean;
}

export class PrefetchTable<T> {
  private readonly entries = new Map<string, { answer: Promise<T>; askedAt: number }>();

  constructor(private readonly maxAgeMs: number = Number.POSITIVE_INFINITY) {}

  /** Starts the request for `key` unless a fresh one is already waiting. */
  start(key: string, request: () => Promise<T>): void {
    const waiting = this.entries.get(key);
    if (waiting && Date.now() - waiting.askedAt <= this.maxAgeMs) return;
    const answer = request();
    // Nobody may take it: a failure is not an unhandled rejection; the taker asks again.
    answer.catch(() => undefined);
    this.entries.set(key, { answer, askedAt: Date.now() });
  }

  /** The waiting fresh answer for `key` (forgotten once taken), else a new request. */
  async take(key: string, request: () => Promise<T>): Promise<Taken<T>> {
    const waiting = this.entries.get(key);
    this.entries.delete(key);
    if (waiting && Date.now() - waiting.askedAt <= this.maxAgeMs) {
      try {
        return { value: await waiting.answer, prefetched: true };
      } catch {
        // asked again below
      }
    }
    return { value: await request(), prefetched: false };
  }

  /** Forgets every waiting answer (the load that asked is over, or the user signed out). */
  clear(): void {
    this.entries.clear();
  }
}
