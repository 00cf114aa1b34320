export {
  ready,
  getDb,
  getDbWorker,
  getIsLeader,
  onLeaderChange,
  ensureTables,
  storeName,
  type StoreDb,
  type DbWorker,
} from "./host";
export {
  DbProvider,
  WsProvider,
  SyncProvider,
  StoreProvider,
  SyncProviderStack,
  useDbWorker,
  useIsLeader,
  useRealtimeStatus,
  useStore,
} from "./providers";
export { initialSync, catchUpSync, applySyncEvent, processBatch, startSyncQueue, stopSyncQueue } from "./engine";
export { sanitizeRow, type SyncEntry } from "./apply";
export { connectPusher, disconnectPusher } from "./realtime";
export { getStore, type ClientStore } from "./store";
export { useLiveQuery } from "./live";
