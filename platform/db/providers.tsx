// The wrappers that give the signed-in area its local mirror: the database host, the
// real-time channel, the sync engine and the client store, in that order from the outside.
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { settings } from "./deps";
import { applySyncEvent, catchUpSync, initialSync, stopSyncQueue } from "./engine";
import {
  boundWorkspaceId,
  ensureTables,
  getDbWorker,
  getIsLeader,
  markTiming,
  onLeaderChange,
  type DbWorker,
} from "./host";
import { connectPusher, disconnectPusher, SYNC_EVENT, workspaceChannel } from "./realtime";
import { getStore, type ClientStore } from "./store";
import { SYNC_LOG_TAG } from "./sync";

const DbWorkerContext = createContext<DbWorker | null>(null);
const WsContext = createContext<{ connected: boolean; isLeader: boolean }>({ connected: false, isLeader: false });
const StoreContext = createContext<ClientStore | null>(null);

/** The worker client for live queries; null until the store is open and its schema current. */
export const useDbWorker = () => useContext(DbWorkerContext);
export const useRealtimeStatus = () => useContext(WsContext);
export const useStore = () => useContext(StoreContext) ?? getStore();

export function useIsLeader(): boolean {
  return useSyncExternalStore(onLeaderChange, getIsLeader, getIsLeader);
}

/** What the page does when the active workspace is not the one whose store it opened. */
export const workspaceSwitch = {
  // One page holds one store, and the real-time channel of a new workspace must never
  // feed the old workspace's store: start the page afresh on the new workspace.
  reload: () => window.location.reload(),
};

/**
 * Opens the workspace's store and brings its schema up to date. The children show at once:
 * no screen reads the mirror, and opening a new store in a cold browser takes seconds that
 * must not delay the signed-in layout.
 */
export function DbProvider({ workspaceId, children }: { workspaceId: string; children: ReactNode }) {
  const [client, setClient] = useState<DbWorker | null>(null);
  useEffect(() => {
    if (isSwitched(workspaceId)) return;
    let current = true;
    ensureTables(workspaceId).then(
      () => current && setClient(getDbWorker()),
      (error) => console.error(SYNC_LOG_TAG, "opening the local store failed:", error),
    );
    return () => {
      current = false;
    };
  }, [workspaceId]);
  return <DbWorkerContext.Provider value={client}>{children}</DbWorkerContext.Provider>;
}

export function WsProvider({ workspaceId, children }: { workspaceId: string; children: ReactNode }) {
  const isLeader = useIsLeader();
  const [connected, setConnected] = useState(false);
  useEffect(() => {
    if (!isLeader) {
      disconnectPusher();
      setConnected(false);
      return;
    }
    let pusher;
    try {
      pusher = connectPusher(workspaceId);
    } catch {
      return; // no real-time settings: pulls alone keep the store current
    }
    const channel = workspaceChannel(pusher, workspaceId);
    const onEvent = (data: unknown) => applySyncEvent(data as Parameters<typeof applySyncEvent>[0]);
    channel.bind(SYNC_EVENT, onEvent);
    let wasConnected = pusher.connection.state === "connected";
    if (wasConnected) setConnected(true);
    const onState = ({ current }: { current: string }) => {
      setConnected(current === "connected");
      if (current !== "connected") return;
      if (wasConnected) {
        catchUpSync().catch((error) => console.error("[ws] catch-up sync after reconnect failed:", error));
      }
      wasConnected = true;
    };
    pusher.connection.bind("state_change", onState);
    return () => {
      channel.unbind(SYNC_EVENT, onEvent);
      pusher.connection.unbind("state_change", onState);
      disconnectPusher();
    };
  }, [workspaceId, isLeader]);
  return <WsContext.Provider value={{ connected, isLeader }}>{children}</WsContext.Provider>;
}

// The sync run belongs to the page, not to one mount of the wrapper.
const run: {
  controller: AbortController | null;
  onOnline: (() => void) | null;
  teardown: ReturnType<typeof setTimeout> | undefined;
} = { controller: null, onOnline: null, teardown: undefined };

function endRun() {
  run.controller?.abort();
  stopSyncQueue();
  if (run.onOnline) window.removeEventListener("online", run.onOnline);
  run.controller = null;
  run.onOnline = null;
}

export function SyncProvider({ children }: { children: ReactNode }) {
  const isLeader = useIsLeader();
  const storeReady = useDbWorker() !== null;
  useEffect(() => {
    if (run.teardown !== undefined) {
      clearTimeout(run.teardown);
      run.teardown = undefined;
    }
    if (!isLeader) {
      if (run.controller) endRun();
    } else if (storeReady && !run.controller) {
      const controller = new AbortController();
      run.controller = controller;
      const pull = (attempt: number): Promise<void> =>
        initialSync(controller.signal).then(
          () => markTiming("firstSync"),
          (error) => {
            // Statements in flight while the leadership moved fail; the new leader pulls again.
            if (attempt === 0 && /leader changed/i.test(String(error?.message)) && !controller.signal.aborted) {
              return pull(1);
            }
          },
        );
      void pull(0);
      run.onOnline = () => {
        catchUpSync(controller.signal).catch((error) =>
          console.error(SYNC_LOG_TAG, "catch-up sync after reconnect failed:", error),
        );
      };
      window.addEventListener("online", run.onOnline);
    }
    return () => {
      run.teardown = setTimeout(() => {
        run.teardown = undefined;
        endRun();
      }, 0);
    };
  }, [isLeader, storeReady]);
  return <>{children}</>;
}

export function StoreProvider({ children }: { children: ReactNode }) {
  return <StoreContext.Provider value={getStore()}>{children}</StoreContext.Provider>;
}

const isSwitched = (workspaceId: string) => {
  const bound = boundWorkspaceId();
  return bound !== null && bound !== workspaceId;
};

export function SyncProviderStack({
  workspaceId,
  children,
  enabled = settings.PUBLIC_ENABLE_SYNC,
}: {
  workspaceId: string;
  children: ReactNode;
  enabled?: boolean;
}) {
  // Decided before anything below mounts: the real-time channel of the new workspace must
  // not open while this page's store belongs to the old one.
  const switched = enabled && isSwitched(workspaceId);
  useEffect(() => {
    if (switched) workspaceSwitch.reload();
  }, [switched]);
  if (!enabled || switched) return <>{children}</>;
  return (
    <DbProvider workspaceId={workspaceId}>
      <WsProvider workspaceId={workspaceId}>
        <SyncProvider>
          <StoreProvider>{children}</StoreProvider>
        </SyncProvider>
      </WsProvider>
    </DbProvider>
  );
}
