// The page's sync engine, wired to the database host and the service.
import { announceMirrorChanges } from "./changes";
import { fetchSnapshotPage, fetchSyncPage, syncQueryClient } from "./deps";
import { applyBatch, getDb } from "./host";
import { createSyncEngine, type SnapshotPage, type SyncPage } from "./sync";

export const syncEngine = createSyncEngine({
  getDb,
  applyBatch,
  queryClient: syncQueryClient,
  fetchSyncPage: (query, signal) => fetchSyncPage<SyncPage>(query, signal),
  fetchSnapshotPage: (query, signal) => fetchSnapshotPage<SnapshotPage>(query, signal),
  onApplied: announceMirrorChanges,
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
