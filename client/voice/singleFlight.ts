// A task that runs one pass at a time: a request while it runs makes it run one more pass after
// the current one, so the state it leaves follows the last request.
export interface SingleFlight {
  /** Starts a run, or asks the running one for another pass; resolves when the run ends. */
  request(): Promise<void>;
  /** The run under way, if any. */
  readonly running: Promise<void> | null;
  /** Drops a pass asked for but not begun. */
  cancelRerun(): void;
}

/** `pass` answers false to end the run even when another pass was asked for. */
export function singleFlight(pass: () => Promise<boolean | void>): SingleFlight {
  let running: Promise<void> | null = null;
  let again = false;
  return {
    request() {
      again = true;
      if (running) return running;
      const run = (async () => {
        try {
          while (again) {
            again = false;
            if ((await pass()) === false) break;
          }
        } finally {
          running = null;
        }
      })();
      running = run;
      return run;
    },
    get running() {
      return running;
    },
    cancelRerun() {
      again = false;
    },
  };
}
