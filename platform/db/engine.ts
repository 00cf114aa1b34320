// The page's sync engine, wired to the database host and the service.
import { announceMirrorChanges } from "./changes";
import { fetchSnapshotPage, fetchSyncPage, syncQueryClient } from "./deps";
import { applyBatch, getDb } from "./host";
import { createSyncEngine, type SnapshotPage, type SyncPage } from "./sync";

/** Set by a measurement before the page loads: the real-time events' steps are logged into it. */
const traceLog = (globalThis as { __TESSARIND_TRACE__?: unknown }).__TESSARIND_TRACE__;

export const syncEngine = createSyncEngine({
  getDb,
  applyBatch,
  queryClient: syncQueryClient,
  fetchSyncPage: (query, signal) => fetchSyncPage<SyncPage>(query, signal),
  fetchSnapshotPage: (query, signal) => fetchSnapshotPage<SnapshotPage>(query, signal),
  onApplied: announceMirrorChanges,
  trace: Array.isArray(traceLog)
    ? (step, ids) => traceLog.push({ step, ids, at: performance.timeOrigin + performance.now() })
    : undefined,
});

export const {
  initialSync,
  catchUpSync,
  applySyncEvent,
  processBatch,
  startSyncQueue,
  stopSyncQueue,
  setChannelConnected,
  setNetworkOffline,
} = syncEngine;

/** The mirror's state as this window's engine sets it. */
export const engineStatus = syncEngine.status;
