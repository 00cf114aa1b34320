// The wrappers that give the signed-in area its local mirror: the database host, the
// real-time channel, the sync engine and the client store, in that order from the outside.
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { settings } from "./deps";
import {
  applySyncEvent,
  catchUpSync,
  engineStatus,
  initialSync,
  setChannelConnected,
  setNetworkOffline,
  stopSyncQueue,
} from "./engine";
import {
  boundWorkspaceId,
  ensureTables,
  getDbWorker,
  getIsLeader,
  markTiming,
  onLeaderChange,
  storeName,
  type DbWorker,
} from "./host";
import { connectPusher, disconnectPusher, SYNC_EVENT, workspaceChannel } from "./realtime";
import { createStatusStore, statusChannel, type SyncStatus } from "./status";
import { getStore, type ClientStore } from "./store";
import { SYNC_LOG_TAG } from "./sync";

const DbWorkerContext = createContext<DbWorker | null>(null);
const WsContext = createContext<{ connected: boolean; isLeader: boolean }>({ connected: false, isLeader: false });
const StoreContext = createContext<ClientStore | null>(null);
/** Whether the mirror runs under this part of the tree (sync enabled, within the stack). */
const SyncOnContext = createContext(false);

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
      (error) => {
        console.error(SYNC_LOG_TAG, "opening the local store failed:", error);
        openingStatus.set({ state: "failed", error: error instanceof Error ? error.message : String(error) });
      },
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
    if (wasConnected) {
      setConnected(true);
      setChannelConnected(true);
    }
    const onState = ({ current }: { current: string }) => {
      setConnected(current === "connected");
      // Also due: the first connection of a window whose pulls found the service unreachable.
      const due = setChannelConnected(current === "connected");
      if (current !== "connected") return;
      if (wasConnected || due) {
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
  onOffline: (() => void) | null;
  teardown: ReturnType<typeof setTimeout> | undefined;
} = { controller: null, onOnline: null, onOffline: null, teardown: undefined };

function startRun() {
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
  run.onOffline = () => setNetworkOffline();
  window.addEventListener("online", run.onOnline);
  window.addEventListener("offline", run.onOffline);
}

function endRun() {
  run.controller?.abort();
  stopSyncQueue();
  if (run.onOnline) window.removeEventListener("online", run.onOnline);
  if (run.onOffline) window.removeEventListener("offline", run.onOffline);
  run.controller = null;
  run.onOnline = null;
  run.onOffline = null;
}

/** A failed opening of the store; only a new page opens it again. */
const openingStatus = createStatusStore({ state: "syncing", progress: null });
/** The leader's status as a follower window hears it. */
const followedStatus = createStatusStore();
const restart: { follower: (() => void) | null } = { follower: null };

/**
 * Starts the mirror over after a failure: a store that could not be opened by reloading
 * the page, a failed sync by a new run of the engine in the leading window.
 */
export function restartSync() {
  if (openingStatus.get().state === "failed") {
    workspaceSwitch.reload();
  } else if (getIsLeader()) {
    endRun();
    startRun();
  } else {
    restart.follower?.();
  }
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
      startRun();
    }
    return () => {
      run.teardown = setTimeout(() => {
        run.teardown = undefined;
        endRun();
      }, 0);
    };
  }, [isLeader, storeReady]);
  // Follower windows show the leader's state, and may ask it to start over.
  useEffect(() => {
    const workspaceId = boundWorkspaceId();
    if (!storeReady || !workspaceId) return;
    const channel = statusChannel(storeName(workspaceId));
    if (isLeader) return channel.publish(engineStatus, restartSync);
    const follow = channel.follow(followedStatus);
    restart.follower = follow.requestRestart;
    return () => {
      restart.follower = null;
      follow.close();
    };
  }, [isLeader, storeReady]);
  return <>{children}</>;
}

/** The mirror's state for this window, or null where the mirror does not run. */
export function useSyncStatus(): SyncStatus | null {
  const on = useContext(SyncOnContext);
  const isLeader = useIsLeader();
  const opening = useSyncExternalStore(openingStatus.subscribe, openingStatus.get);
  const source = isLeader ? engineStatus : followedStatus;
  const status = useSyncExternalStore(source.subscribe, source.get);
  if (!on) return null;
  return opening.state === "failed" ? opening : status;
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
    <SyncOnContext.Provider value={true}>
      <DbProvider workspaceId={workspaceId}>
        <WsProvider workspaceId={workspaceId}>
          <SyncProvider>
            <StoreProvider>{children}</StoreProvider>
          </SyncProvider>
        </WsProvider>
      </DbProvider>
    </SyncOnContext.Provider>
  );
}
