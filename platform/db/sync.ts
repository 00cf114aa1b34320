// The sync engine: fills the local mirror by snapshot or change pages and applies the
// change events of the real-time channel, always one transaction per batch with the cursor.
// Batches go to the store's worker whole; the page does no per-row work.
import type { PGliteInterface } from "@electric-sql/pglite";
import type { QueryClient } from "@tanstack/react-query";
import {
  BatchError,
  eventToEntry,
  SNAPSHOT_PROGRESS_KEY,
  SYNC_CURSOR_KEY,
  type BatchRequest,
  type BatchResult,
  type SnapshotProgress,
  type SyncEntry,
  type SyncEvent,
} from "./apply";
import type { MirrorChange } from "./changes";
import type { ServiceResult } from "./deps";
import { mirroredTables } from "./schema";
import { createStatusStore, type SyncStatus } from "./status";

export type { SyncEntry, SyncEvent };
export { eventToEntry };

export const SYNC_LOG_TAG = "[sync]";
export const PAGE_LIMIT = 500;
export const BATCH_MAX_ENTRIES = 1000;
/** How long an event that finds the queue idle waits for the rest of its burst. */
export const BATCH_GATHER_MS = 2;

export interface SyncPage {
  entries: SyncEntry[];
  hasMore: boolean;
  cursor: number;
}
export interface SnapshotPage extends SyncPage {
  nextTableIndex: number;
  nextRowOffset: number;
}

type Database = Pick<PGliteInterface, "query">;

export interface SyncEngineDeps {
  getDb: () => Database | Promise<Database>;
  /** Applies one batch in one transaction, in the store's worker. */
  applyBatch: (request: BatchRequest) => Promise<BatchResult>;
  fetchSyncPage: (query: { cursor: number; limit: number }, signal?: AbortSignal) => Promise<ServiceResult<SyncPage>>;
  fetchSnapshotPage: (
    query: { limit: number; rowOffset: number; tableIndex: number },
    signal?: AbortSignal,
  ) => Promise<ServiceResult<SnapshotPage>>;
  queryClient: QueryClient;
  log?: (...args: unknown[]) => void;
  /** Hears the rows of each applied batch of real-time events or change pages. */
  onApplied?: (changes: MirrorChange[]) => void;
  /** For measurements: when real-time events were received, sent to the worker and applied. */
  trace?: (step: "received" | "sent" | "applied", ids: string[]) => void;
}

class RunAborted extends Error {
  constructor() {
    super("sync run aborted");
  }
}

type PageError = Error & { status?: number; unreachable?: boolean };

/** Gateway answers and failed connections: the service cannot be reached right now. */
const isUnreachable = (result: ServiceResult<unknown>) =>
  result.status === 0 || result.status === 502 || result.status === 504 || (result.status === 503 && !result.response);

/** A batch of real-time events or of entries, as the sync queue holds it. */
type QueuedBatch = { events: SyncEvent[] } | { entries: SyncEntry[] };

const changesOf = (batch: QueuedBatch): MirrorChange[] =>
  "events" in batch
    ? batch.events.map((event) => ({ table: event.table, id: event.id, data: event.data ?? null }))
    : batch.entries.map((entry) => ({ table: entry.table, id: entry.rowId, data: entry.data }));

export function createSyncEngine(deps: SyncEngineDeps) {
  const log = deps.log ?? ((...args: unknown[]) => console.error(SYNC_LOG_TAG, ...args));
  const status = createStatusStore();
  let syncing = false;
  let channelWasConnected = false;
  const reportedUnknown = new Set<string>();

  // ---- one batch, one message to the worker, one transaction.
  async function applyBatch(request: BatchRequest): Promise<BatchResult> {
    try {
      const result = await deps.applyBatch(request);
      for (const name of result.unknown) {
        if (reportedUnknown.has(name)) continue;
        reportedUnknown.add(name);
        // A newer service than this client: its data is passed over, not lost on the service.
        log(`unknown ${name} passed over; this version of the application does not mirror it`);
      }
      return result;
    } catch (error) {
      const cursor = error instanceof BatchError ? error.cursor : (request.cursor ?? 0);
      const count = error instanceof BatchError ? error.entries : (request.entries?.length ?? 0);
      log(`batch failed (cursor: ${cursor}, entries: ${count}):`, error);
      throw error;
    }
  }

  async function processBatch(entries: readonly SyncEntry[]) {
    if (entries.length === 0) return;
    await applyBatch({ entries });
    deps.onApplied?.(changesOf({ entries: [...entries] }));
  }

  // ---- sync queue: batches of real-time changes, applied one at a time, oldest first.
  const queue: QueuedBatch[] = [];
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
    if (queueBusy || !queueRunning) return;
    if (queue.length === 0) takePending();
    if (queue.length === 0) return;
    queueBusy = true;
    queueIdle = (async () => {
      while (queueRunning) {
        // What came in while the last batch was applied goes next, as one batch.
        if (queue.length === 0) takePending();
        const batch = queue.shift();
        if (!batch) break;
        const ids = deps.trace && "events" in batch ? batch.events.map((event) => event.id) : null;
        if (ids) deps.trace!("sent", ids);
        try {
          await applyBatch(batch);
          if (ids) deps.trace!("applied", ids);
          deps.onApplied?.(changesOf(batch));
        } catch (error) {
          log("queue batch failed:", error);
          status.set({ state: "failed", error: messageOf(error) });
        }
      }
      queueBusy = false;
    })();
  }

  // ---- event batcher. An event that finds the queue idle goes to the worker after a
  // moment's gathering (the events of one burst arrive in the same few milliseconds); while a
  // batch is being applied, events gather until it is done, up to 1,000 per batch. A steady
  // stream is thus applied as fast as the worker can, with no wait of its own.
  let pending: SyncEvent[] = [];
  let gatherTimer: ReturnType<typeof setTimeout> | undefined;
  function takePending() {
    if (gatherTimer !== undefined) clearTimeout(gatherTimer);
    gatherTimer = undefined;
    if (pending.length === 0) return;
    queue.push({ events: pending });
    pending = [];
  }
  function flushBatcher() {
    takePending();
    pump();
  }
  function applySyncEvent(payload: SyncEvent | SyncEvent[]) {
    const events = Array.isArray(payload) ? payload : [payload];
    if (deps.trace && events.length > 0)
      deps.trace(
        "received",
        events.map((event) => event.id),
      );
    let from = 0;
    while (from < events.length) {
      const take = Math.min(events.length - from, BATCH_MAX_ENTRIES - pending.length);
      pending.push(...events.slice(from, from + take));
      from += take;
      if (pending.length >= BATCH_MAX_ENTRIES) takePending();
    }
    // A batch in flight takes what gathered when it is done; otherwise the timer does.
    if (queueRunning && queueBusy) return;
    if (queue.length > 0) pump();
    if (pending.length > 0 && gatherTimer === undefined) gatherTimer = setTimeout(flushBatcher, BATCH_GATHER_MS);
  }

  // ---- page requests through the query layer, with the retry rule.
  function retryRule(failureCount: number, error: PageError, signal?: AbortSignal) {
    if (signal?.aborted) return false;
    if (error.unreachable) status.set({ state: "offline" });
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
          error.unreachable = isUnreachable(result);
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

  /**
   * The share of the snapshot loaded: the service walks one table after another and says
   * where the next page starts, so the tables already walked out of all mirrored tables.
   */
  const snapshotPercent = (tableIndex: number, done: boolean) =>
    done ? 100 : Math.min(99, Math.floor((100 * tableIndex) / mirroredTables.length));

  /** Answers the error that stopped the pull, if a batch failed. */
  async function loadSnapshot(from: SnapshotProgress | null, signal?: AbortSignal): Promise<unknown> {
    let tableIndex = from?.tableIndex ?? 0;
    let rowOffset = from?.rowOffset ?? 0;
    let pageCursor = from?.cursor ?? 0;
    let pages = 0;
    status.set({ state: "syncing", progress: snapshotPercent(tableIndex, false) });
    for (;;) {
      if (signal?.aborted) throw new RunAborted();
      const page = await fetchSnapshot(tableIndex, rowOffset, signal);
      const entries = page.entries ?? [];
      if (entries.length === 0 && !page.hasMore) break;
      const next = { tableIndex: page.nextTableIndex, rowOffset: page.nextRowOffset, cursor: page.cursor };
      try {
        // The page and the place to resume from are stored together, so a snapshot that
        // stops here later continues with the next page instead of being abandoned.
        await applyBatch({ entries, snapshotProgress: page.hasMore ? next : undefined });
      } catch (error) {
        log(`snapshot batch failed (page ${pages + 1}), stopping:`, error);
        return error;
      }
      pageCursor = page.cursor;
      tableIndex = page.nextTableIndex;
      rowOffset = page.nextRowOffset;
      pages++;
      status.set({ state: "syncing", progress: snapshotPercent(tableIndex, !page.hasMore) });
      if (!page.hasMore) break;
    }
    if (pageCursor > 0 || from) {
      await applyBatch({ cursor: pageCursor, snapshotProgress: null });
    }
    return null;
  }

  async function loadChanges(cursor: number, signal?: AbortSignal): Promise<unknown> {
    let current = cursor;
    let pages = 0;
    status.set({ state: "syncing", progress: null });
    for (;;) {
      if (signal?.aborted) throw new RunAborted();
      const page = await fetchChanges(current, signal);
      if (status.get().state === "offline") status.set({ state: "syncing", progress: null });
      const entries = page.entries ?? [];
      if (entries.length === 0 && !page.hasMore) break;
      try {
        await processBatch(entries);
      } catch (error) {
        log(`batch failed (page ${pages + 1}), stopping sync — will retry from last good cursor:`, error);
        return error;
      }
      pages++;
      current = page.cursor;
      if (!page.hasMore) break;
    }
    return null;
  }

  async function initialSync(signal?: AbortSignal): Promise<void> {
    if (syncing) return;
    syncing = true;
    stopSyncQueue();
    try {
      const db = await deps.getDb();
      const { cursor, progress } = await readState(db);
      const stopped =
        progress || cursor === 0 ? await loadSnapshot(progress, signal) : await loadChanges(cursor, signal);
      startSyncQueue();
      status.set(stopped ? { state: "failed", error: messageOf(stopped) } : { state: "up-to-date" });
    } catch (error) {
      if (error instanceof RunAborted) return;
      log("initial sync failed:", error);
      status.set(
        (error as PageError).unreachable ? { state: "offline" } : { state: "failed", error: messageOf(error) },
      );
      throw error;
    } finally {
      syncing = false;
    }
  }

  /**
   * The real-time connection came or went: losing it after having had it means offline.
   * Answers whether a catch-up is due on a connection that the channel would not count
   * as a return: the first one of a window whose pulls found the service unreachable.
   */
  function setChannelConnected(connected: boolean): boolean {
    const state = status.get().state;
    if (connected) {
      const wasConnected = channelWasConnected;
      channelWasConnected = true;
      return !wasConnected && state === "offline" && !syncing;
    }
    if (channelWasConnected && state !== "failed") status.set({ state: "offline" });
    return false;
  }

  /** The browser says the network is gone. */
  function setNetworkOffline() {
    if (status.get().state !== "failed") status.set({ state: "offline" });
  }

  return {
    initialSync,
    catchUpSync: initialSync,
    applySyncEvent,
    processBatch,
    startSyncQueue,
    stopSyncQueue,
    setChannelConnected,
    setNetworkOffline,
    status,
    /** Hands the batcher's events to the queue now instead of after the quiet time. */
    flushEvents: flushBatcher,
    /** Resolves when the queue has nothing running. */
    whenQueueIdle: () => queueIdle,
    isSyncing: () => syncing,
    log,
  };
}

export type SyncEngine = ReturnType<typeof createSyncEngine>;
export type { SyncStatus };

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
