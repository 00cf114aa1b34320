// The sync engine: fills the local mirror by snapshot or change pages and applies the
// change events of the real-time channel, always one transaction per batch with the cursor.
import type { PGliteInterface, Transaction } from "@electric-sql/pglite";
import type { QueryClient } from "@tanstack/react-query";
import { applyEntriesInTx, SNAPSHOT_PROGRESS_KEY, SYNC_CURSOR_KEY, writeCursorInTx, type SyncEntry } from "./apply";
import type { ServiceResult } from "./deps";

export type { SyncEntry };

export const SYNC_LOG_TAG = "[sync]";
export const PAGE_LIMIT = 500;
export const BATCH_MAX_ENTRIES = 1000;
export const BATCH_QUIET_MS = 50;

export interface SyncPage {
  entries: SyncEntry[];
  hasMore: boolean;
  cursor: number;
}
export interface SnapshotPage extends SyncPage {
  nextTableIndex: number;
  nextRowOffset: number;
}

export interface SyncEvent {
  logId?: number;
  type: string;
  id: string;
  syncVersion: number;
  table: string;
  data?: Record<string, unknown> | null;
}

type Database = Pick<PGliteInterface, "query" | "transaction">;

export interface SyncEngineDeps {
  getDb: () => Database | Promise<Database>;
  fetchSyncPage: (query: { cursor: number; limit: number }, signal?: AbortSignal) => Promise<ServiceResult<SyncPage>>;
  fetchSnapshotPage: (
    query: { limit: number; rowOffset: number; tableIndex: number },
    signal?: AbortSignal,
  ) => Promise<ServiceResult<SnapshotPage>>;
  queryClient: QueryClient;
  log?: (...args: unknown[]) => void;
}

/** Where a snapshot that stopped part-way resumes. */
interface SnapshotProgress {
  tableIndex: number;
  rowOffset: number;
  cursor: number;
}

class RunAborted extends Error {
  constructor() {
    super("sync run aborted");
  }
}

type PageError = Error & { status?: number };

export function eventToEntry(event: SyncEvent): SyncEntry {
  return {
    id: event.logId ?? 0,
    operation: event.type,
    rowId: event.id,
    syncVersion: event.syncVersion,
    table: event.table,
    data: event.data ?? null,
  };
}

export function createSyncEngine(deps: SyncEngineDeps) {
  const log = deps.log ?? ((...args: unknown[]) => console.error(SYNC_LOG_TAG, ...args));
  let syncing = false;

  // ---- sync queue: batches of real-time entries, applied one at a time, oldest first.
  const queue: SyncEntry[][] = [];
  let queueRunning = false;
  let queueBusy = false;
  let queueIdle: Promise<void> = Promise.resolve();

  function startSyncQueue() {
    queueRunning = true;
    pump();
  }
  function stopSyncQueue() {
    queueRunning = false;
  }
  function pump() {
    if (queueBusy || !queueRunning || queue.length === 0) return;
    queueBusy = true;
    queueIdle = (async () => {
      while (queueRunning && queue.length > 0) {
        const batch = queue.shift()!;
        try {
          await processBatch(batch);
        } catch (error) {
          log("queue batch failed:", error);
        }
      }
      queueBusy = false;
    })();
  }

  // ---- event batcher: 1,000 entries or 50 ms after the latest addition.
  let pending: SyncEntry[] = [];
  let quietTimer: ReturnType<typeof setTimeout> | undefined;
  function flushBatcher() {
    if (quietTimer !== undefined) clearTimeout(quietTimer);
    quietTimer = undefined;
    if (pending.length === 0) return;
    queue.push(pending);
    pending = [];
    pump();
  }
  function applySyncEvent(payload: SyncEvent | SyncEvent[]) {
    const events = Array.isArray(payload) ? payload : [payload];
    for (const event of events) {
      pending.push(eventToEntry(event));
      if (pending.length >= BATCH_MAX_ENTRIES) flushBatcher();
    }
    if (pending.length > 0) {
      if (quietTimer !== undefined) clearTimeout(quietTimer);
      quietTimer = setTimeout(flushBatcher, BATCH_QUIET_MS);
    }
  }

  async function processBatch(entries: readonly SyncEntry[], alsoInTx?: (tx: Transaction) => Promise<void>) {
    if (entries.length === 0 && !alsoInTx) return;
    const cursor = entries.reduce((max, e) => Math.max(max, Number(e.id) || 0), 0);
    const db = await deps.getDb();
    try {
      await db.transaction(async (tx) => {
        await applyEntriesInTx(tx, entries);
        if (cursor > 0) await writeCursorInTx(tx, cursor);
        if (alsoInTx) await alsoInTx(tx);
      });
    } catch (error) {
      log(`batch failed (cursor: ${cursor}, entries: ${entries.length}):`, error);
      throw error;
    }
  }

  // ---- page requests through the query layer, with the retry rule.
  function retryRule(failureCount: number, error: PageError, signal?: AbortSignal) {
    if (signal?.aborted) return false;
    if (error.status === 401 || error.status === 403) return false;
    return failureCount < 3;
  }

  async function fetchPage<T>(
    queryKey: unknown[],
    request: (signal?: AbortSignal) => Promise<ServiceResult<T>>,
    failureText: string,
    emptyText: string,
    signal?: AbortSignal,
  ): Promise<T> {
    return deps.queryClient.fetchQuery({
      queryKey,
      gcTime: 0,
      staleTime: 0,
      networkMode: "online",
      retry: (count, error) => retryRule(count, error as PageError, signal),
      retryDelay: (attempt) => 1000 * 2 ** attempt,
      queryFn: async ({ signal: cacheSignal }) => {
        const combined = signal ? AbortSignal.any([signal, cacheSignal]) : cacheSignal;
        const result = await request(combined);
        if (result.error) {
          const error: PageError = new Error(`${failureText}${result.error.message || String(result.error)}`);
          error.status = result.error.status;
          throw error;
        }
        if (result.data === null || result.data === undefined) {
          throw new Error(emptyText);
        }
        return result.data;
      },
    });
  }

  const fetchSnapshot = (tableIndex: number, rowOffset: number, signal?: AbortSignal) =>
    fetchPage<SnapshotPage>(
      ["sync", "snapshot", tableIndex, rowOffset],
      (s) => deps.fetchSnapshotPage({ limit: PAGE_LIMIT, rowOffset, tableIndex }, s),
      "Snapshot request failed: ",
      "Snapshot request returned no data",
      signal,
    );
  const fetchChanges = (cursor: number, signal?: AbortSignal) =>
    fetchPage<SyncPage>(
      ["sync", "page", cursor],
      (s) => deps.fetchSyncPage({ cursor, limit: PAGE_LIMIT }, s),
      "Sync request failed: ",
      "Sync request returned no data",
      signal,
    );

  async function readState(db: Database): Promise<{ cursor: number; progress: SnapshotProgress | null }> {
    const { rows } = await db.query<{ key: string; value: string }>(
      `SELECT "key", "value" FROM sync_meta WHERE "key" IN ($1, $2)`,
      [SYNC_CURSOR_KEY, SNAPSHOT_PROGRESS_KEY],
    );
    let cursor = 0;
    let progress: SnapshotProgress | null = null;
    for (const row of rows) {
      if (row.key === SYNC_CURSOR_KEY) cursor = Number(row.value) || 0;
      else {
        try {
          progress = JSON.parse(row.value) as SnapshotProgress;
        } catch {
          progress = null;
        }
      }
    }
    return { cursor, progress };
  }

  const saveProgress = (progress: SnapshotProgress) => async (tx: Transaction) => {
    await tx.query(
      `INSERT INTO sync_meta ("key", "value") VALUES ($1, $2) ON CONFLICT ("key") DO UPDATE SET "value" = EXCLUDED."value"`,
      [SNAPSHOT_PROGRESS_KEY, JSON.stringify(progress)],
    );
  };

  async function loadSnapshot(db: Database, from: SnapshotProgress | null, signal?: AbortSignal) {
    let tableIndex = from?.tableIndex ?? 0;
    let rowOffset = from?.rowOffset ?? 0;
    let pageCursor = from?.cursor ?? 0;
    let pages = 0;
    for (;;) {
      if (signal?.aborted) throw new RunAborted();
      const page = await fetchSnapshot(tableIndex, rowOffset, signal);
      const entries = page.entries ?? [];
      if (entries.length === 0 && !page.hasMore) break;
      const next = { tableIndex: page.nextTableIndex, rowOffset: page.nextRowOffset, cursor: page.cursor };
      try {
        // The page and the place to resume from are stored together, so a snapshot that
        // stops here later continues with the next page instead of being abandoned.
        await processBatch(entries, page.hasMore ? saveProgress(next) : undefined);
      } catch (error) {
        log(`snapshot batch failed (page ${pages + 1}), stopping:`, error);
        return;
      }
      pageCursor = page.cursor;
      tableIndex = page.nextTableIndex;
      rowOffset = page.nextRowOffset;
      pages++;
      if (!page.hasMore) break;
    }
    if (pageCursor > 0 || from) {
      await db.transaction(async (tx) => {
        if (pageCursor > 0) await writeCursorInTx(tx, pageCursor);
        await tx.query(`DELETE FROM sync_meta WHERE "key" = $1`, [SNAPSHOT_PROGRESS_KEY]);
      });
    }
  }

  async function loadChanges(cursor: number, signal?: AbortSignal) {
    let current = cursor;
    let pages = 0;
    for (;;) {
      if (signal?.aborted) throw new RunAborted();
      const page = await fetchChanges(current, signal);
      const entries = page.entries ?? [];
      if (entries.length === 0 && !page.hasMore) break;
      try {
        await processBatch(entries);
      } catch (error) {
        log(`batch failed (page ${pages + 1}), stopping sync — will retry from last good cursor:`, error);
        return;
      }
      pages++;
      current = page.cursor;
      if (!page.hasMore) break;
    }
  }

  async function initialSync(signal?: AbortSignal): Promise<void> {
    if (syncing) return;
    syncing = true;
    stopSyncQueue();
    try {
      const db = await deps.getDb();
      const { cursor, progress } = await readState(db);
      if (progress || cursor === 0) await loadSnapshot(db, progress, signal);
      else await loadChanges(cursor, signal);
      startSyncQueue();
    } catch (error) {
      if (error instanceof RunAborted) return;
      log("initial sync failed:", error);
      throw error;
    } finally {
      syncing = false;
    }
  }

  return {
    initialSync,
    catchUpSync: initialSync,
    applySyncEvent,
    processBatch: (entries: readonly SyncEntry[]) => processBatch(entries),
    startSyncQueue,
    stopSyncQueue,
    /** Hands the batcher's entries to the queue now instead of after the quiet time. */
    flushEvents: flushBatcher,
    /** Resolves when the queue has nothing running. */
    whenQueueIdle: () => queueIdle,
    isSyncing: () => syncing,
    log,
  };
}

export type SyncEngine = ReturnType<typeof createSyncEngine>;
