// A group of listeners that end together: every hub listener belongs to the scope of its
// connection, which is disposed when the connection is torn down (stop, restart, sign-out).

export interface EventSource {
  on(method: string, handler: (...args: any[]) => void): void;
  off(method: string, handler: (...args: any[]) => void): void;
}

export class ListenerScope {
  private disposers: Array<() => void> = [];
  private disposed = false;

  get isDisposed(): boolean {
    return this.disposed;
  }

  /** Runs `dispose` when the scope ends (at once when it has already ended). */
  add(dispose: () => void): void {
    if (this.disposed) {
      dispose();
      return;
    }
    this.disposers.push(dispose);
  }

  /** Listens to `method` on the source until the scope ends. */
  on(source: EventSource, method: string, handler: (...args: any[]) => void): void {
    if (this.disposed) return;
    source.on(method, handler);
    this.add(() => source.off(method, handler));
  }

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    const disposers = this.disposers.reverse();
    this.disposers = [];
    for (const dispose of disposers) {
      try {
        dispose();
      } catch (error) {
        console.warn('[realtime] removing a listener failed', error);
      }
    }
  }
}
