// The page's sync engine, wired to the database host and the service.
import { serviceRequest, syncQueryClient } from "./deps";
import { getDb } from "./host";
import { createSyncEngine, type SnapshotPage, type SyncPage } from "./sync";

export const syncEngine = createSyncEngine({
  getDb,
  queryClient: syncQueryClient,
  fetchSyncPage: (query, signal) => serviceRequest<SyncPage>("GET", "/sync", { query, signal }),
  fetchSnapshotPage: (query, signal) => serviceRequest<SnapshotPage>("GET", "/sync/snapshot", { query, signal }),
});

export const { initialSync, catchUpSync, applySyncEvent, processBatch, startSyncQueue, stopSyncQueue } = syncEngine;
