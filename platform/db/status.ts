// The state of the mirror as the sync engine knows it, for the sync indicator. The leader
// window's engine sets it; follower windows, which run no engine, hear it from the leader.

export type SyncStatus =
  /** A pull is loading changes; `progress` is the snapshot's share loaded, in percent. */
  | { state: "syncing"; progress: number | null }
  | { state: "up-to-date" }
  /** The service or the network cannot be reached; the engine catches up on their return. */
  | { state: "offline" }
  | { state: "failed"; error: string };

export interface StatusStore {
  get(): SyncStatus;
  set(next: SyncStatus): void;
  subscribe(listener: () => void): () => void;
}

const same = (a: SyncStatus, b: SyncStatus) => JSON.stringify(a) === JSON.stringify(b);

export function createStatusStore(initial: SyncStatus = { state: "syncing", progress: null }): StatusStore {
  let current = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(next) {
      if (same(current, next)) return;
      current = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

type StatusMessage = { type: "status"; status: SyncStatus } | { type: "ask" } | { type: "restart" };

/**
 * Shares a status among the windows of one store: the leader's `publish` answers every
 * window that asks and tells them of each change; a follower's `follow` copies it, and
 * can ask the leader to start over.
 */
export function statusChannel(storeName: string) {
  const name = `tessarind-sync-status:${storeName}`;
  return {
    publish(source: StatusStore, onRestart: () => void): () => void {
      const channel = new BroadcastChannel(name);
      const send = () => channel.postMessage({ type: "status", status: source.get() } satisfies StatusMessage);
      channel.onmessage = (event: MessageEvent<StatusMessage>) => {
        if (event.data?.type === "ask") send();
        else if (event.data?.type === "restart") onRestart();
      };
      send();
      const off = source.subscribe(send);
      return () => {
        off();
        channel.close();
      };
    },
    follow(target: StatusStore): { close: () => void; requestRestart: () => void } {
      const channel = new BroadcastChannel(name);
      channel.onmessage = (event: MessageEvent<StatusMessage>) => {
        if (event.data?.type === "status") target.set(event.data.status);
      };
      channel.postMessage({ type: "ask" } satisfies StatusMessage);
      return {
        close: () => channel.close(),
        requestRestart: () => channel.postMessage({ type: "restart" } satisfies StatusMessage),
      };
    },
  };
}
