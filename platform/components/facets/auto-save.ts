/**
 * Runs saves one at a time. A request made while a save runs only replaces the
 * values waiting in the slot, so any number of requests during a slow save end in
 * exactly one further save, with the newest values. A failed save is neither
 * reported nor retried: the next request sends everything again anyway.
 */
export function createSaveLoop<T>(save: (values: T) => Promise<unknown>, clone: (values: T) => T = (v) => v) {
  let latest: T | undefined;
  let pending = false;
  let running: Promise<void> | null = null;

  const run = async () => {
    while (pending) {
      pending = false;
      try {
        await save(latest as T);
      } catch {
        // Not reported, by design (see above).
      }
    }
    running = null;
  };

  return {
    request(values: T) {
      latest = clone(values);
      pending = true;
      running ??= run();
    },
    /** Resolves when no save runs any more; for callers that must wait (tests, unmount). */
    idle(): Promise<void> {
      return running ?? Promise.resolve();
    },
    get busy() {
      return running !== null;
    },
  };
}
