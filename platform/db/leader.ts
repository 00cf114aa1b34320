// Statements that outlive their leader. When the window whose worker holds the store closes or
// reloads, another window's worker takes the store over; whatever this page had sent to the old
// one is lost with it. The engine's client then rejects it, or, for the lock it releases after
// a failed statement, waits for an answer that never comes. Here such work runs again on the
// new leader instead, so the page never sees the change.

/** The engine client's error for work that was in flight when the leader changed. */
export const isLeaderChange = (error: unknown): boolean =>
  error instanceof Error && error.message.startsWith("Leader changed");

/** What the page's engine client offers about leadership. */
export interface LeaderAware {
  onLeaderChange(listener: () => void): () => void;
  readonly waitReady: Promise<void>;
}

/** Enough to say that a leader came and went more times than a page's opening could explain. */
const MAX_RUNS = 10;

/**
 * Runs `work`; when the leader changes before it settles, waits until the client is connected
 * to the new leader and runs it again. The earlier run is abandoned: its leader is gone, and
 * with it anything that run had not committed.
 */
export async function rerunOnLeaderChange<T>(
  client: LeaderAware,
  work: () => Promise<T>,
  maxRuns = MAX_RUNS,
): Promise<T> {
  for (let run = 1; ; run++) {
    let stopListening = () => {};
    const changed = new Promise<{ changed: true }>((resolve) => {
      stopListening = client.onLeaderChange(() => resolve({ changed: true }));
    });
    const outcome = work().then(
      (value) => ({ value }),
      (error: unknown) => ({ error }),
    );
    let first: { changed: true } | { value: T } | { error: unknown };
    try {
      first = await Promise.race([outcome, changed]);
    } finally {
      stopListening();
    }
    if ("value" in first) return first.value;
    if ("error" in first && !isLeaderChange(first.error)) throw first.error;
    if (run >= maxRuns) throw "error" in first ? first.error : new Error("Leader changed too often to finish");
    await client.waitReady;
  }
}

/**
 * Makes every statement and transaction of the client run again on a new leader. Queries,
 * scripts, transactions and the client's own start-up reads all pass through its exclusive
 * transaction step, so that is the one place to wrap.
 */
export function keepOnLeader<C extends LeaderAware & { _runExclusiveTransaction<T>(fn: () => Promise<T>): Promise<T> }>(
  client: C,
): C {
  const exclusive = client._runExclusiveTransaction.bind(client);
  client._runExclusiveTransaction = <T>(fn: () => Promise<T>) => rerunOnLeaderChange(client, () => exclusive(fn));
  return client;
}

/**
 * The engine's client also asks the leader things of its own accord, without waiting for the
 * answer (its debug level once connected). Those are asked again of the next leader; losing
 * one to a leader change is nothing the page should hear about.
 */
export function quietLeaderChanges(target: Pick<Window, "addEventListener">): void {
  target.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    if (isLeaderChange(event.reason)) event.preventDefault();
  });
}
