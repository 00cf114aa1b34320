// The database host: opens the active workspace's store in a module worker, shares it
// with the other windows of the same workspace, and follows which window leads.
import { live, type PGliteWithLive } from "@electric-sql/pglite/live";
import { PGliteWorker } from "@electric-sql/pglite/worker";
import seedUrl from "virtual:store-seed";
import { BatchError, type BatchRequest, type BatchResult } from "./apply";
import { createStoreWorker, markTiming, openingTimings, rememberWorkspace, takePrewarmedWorker } from "./boot";
import { desktopRuntime } from "./deps";
import { keepOnLeader, quietLeaderChanges } from "./leader";
import { applySchemaScripts } from "./migrate";
import { mirroredTable, quoteIdent } from "./schema";
import { installStoreParsers, readRow } from "./types";
import {
  ATTACH_MESSAGE,
  BATCH_REQUEST,
  BATCH_RESULT,
  FAILURE_MESSAGE,
  LEADER_MESSAGE,
  storeName,
  type BatchReply,
  type StoreMeta,
} from "./workerProtocol";

export { storeName };

export type DbWorker = PGliteWorker & PGliteWithLive;

/** The typed handle over the worker client that the rest of the store uses. */
export interface StoreDb {
  client: DbWorker;
  query: DbWorker["query"];
  transaction: DbWorker["transaction"];
  /** Rows of a mirrored table by id, deleted rows included. */
  selectByIds(table: string, ids: readonly string[]): Promise<Record<string, unknown>[]>;
}

const state: {
  worker: Worker | null;
  client: DbWorker | null;
  db: StoreDb | null;
  opening: Promise<{ db: StoreDb; client: DbWorker }> | null;
  workspaceId: string | null;
  isLeader: boolean;
  listeners: Set<(isLeader: boolean) => void>;
  schema: Promise<void> | null;
  schemaDone: boolean;
} = {
  worker: null,
  client: null,
  db: null,
  opening: null,
  workspaceId: null,
  isLeader: false,
  listeners: new Set(),
  schema: null,
  schemaDone: false,
};

export { markTiming, openingTimings };
const mark = markTiming;

function setLeader(value: boolean) {
  // A page that leads keeps leading until it closes.
  if (state.isLeader || !value) return;
  state.isLeader = true;
  mark("leader");
  for (const listener of [...state.listeners]) listener(true);
}

function buildDb(client: DbWorker): StoreDb {
  return {
    client,
    query: client.query.bind(client) as DbWorker["query"],
    transaction: client.transaction.bind(client) as DbWorker["transaction"],
    async selectByIds(tableName, ids) {
      const table = mirroredTable(tableName);
      if (!table) throw new Error(`Unknown table ${tableName}`);
      const { rows } = await client.query<Record<string, unknown>>(
        `SELECT * FROM ${quoteIdent(table.name)} WHERE "id" = ANY($1::text[])`,
        [ids],
      );
      return rows.map((r) => readRow(table.name, r));
    },
  };
}

export function ready(workspaceId: string): Promise<{ db: StoreDb; client: DbWorker }> {
  if (state.opening) {
    if (state.workspaceId !== workspaceId) {
      return Promise.reject(
        new Error(
          `The local store is already open for workspace "${state.workspaceId}" and cannot be opened again for workspace "${workspaceId}"`,
        ),
      );
    }
    return state.opening;
  }
  state.workspaceId = workspaceId;
  quietLeaderChanges(window);
  mark("openStart");
  rememberWorkspace(workspaceId);
  state.opening = (async () => {
    const worker = takePrewarmedWorker() ?? createStoreWorker();
    state.worker = worker;
    const failed = new Promise<never>((_, reject) => {
      worker.addEventListener("message", (event: MessageEvent) => {
        const data = event.data as { type?: string; message?: string };
        if (data?.type === LEADER_MESSAGE) setLeader(true);
        else if (data?.type === FAILURE_MESSAGE) reject(new Error(data.message));
        else if (data?.type === BATCH_RESULT) settleBatch(data as BatchReply);
      });
      worker.addEventListener("error", (event) =>
        reject(new Error(event.message || "The store's worker failed to start")),
      );
    });
    // The client listens for the engine's greeting as it is made, right after this.
    worker.postMessage({ type: ATTACH_MESSAGE });
    // Before the client's own start-up reads: they too may be cut off by a leader change.
    const client = keepOnLeader(
      new PGliteWorker(worker, {
        id: storeName(workspaceId),
        extensions: { live },
        meta: { isDesktop: desktopRuntime(), workspaceId, seedUrl } satisfies StoreMeta,
      }) as DbWorker,
    );
    // The client's own leader notice can come before its connection to the new engine is
    // back, so statements sent on it fail as "leader changed". The worker's message above
    // comes once its engine is open, and is what makes this page the leader.
    await Promise.race([client.waitReady, failed]);
    installStoreParsers(client);
    mark("open");
    state.client = client;
    state.db = buildDb(client);
    // For browser tests and measurements: what this page's mirror holds and whether it leads.
    Object.assign(globalThis, {
      __TESSARIND_STORE__: {
        workspaceId,
        isLeader: getIsLeader,
        timings: openingTimings,
        query: async (sql: string, params: unknown[] = []) => (await client.query(sql, params)).rows,
        /** A live query; answers its unsubscribe. */
        live: async (sql: string, params: unknown[], callback: (rows: unknown[]) => void) =>
          (await client.live.query(sql, params, (result) => callback(result.rows))).unsubscribe,
      },
    });
    return { db: state.db, client };
  })();
  state.opening.catch(() => {});
  return state.opening;
}

const batches = {
  next: 1,
  pending: new Map<number, { resolve: (r: BatchResult) => void; reject: (e: Error) => void }>(),
};

function settleBatch(reply: BatchReply) {
  const waiting = batches.pending.get(reply.id);
  if (!waiting) return;
  batches.pending.delete(reply.id);
  if (reply.result) waiting.resolve(reply.result);
  else
    waiting.reject(
      new BatchError(reply.error?.message ?? "batch failed", reply.error?.cursor ?? 0, reply.error?.entries ?? 0),
    );
}

/**
 * Applies one sync batch in this page's worker, in one transaction and one message. Only
 * the leading page syncs, and its worker is the one that holds the store.
 */
export function applyBatch(request: BatchRequest): Promise<BatchResult> {
  const worker = state.worker;
  if (!worker || !state.isLeader) return Promise.reject(new Error("The local store is not open in this window"));
  const id = batches.next++;
  return new Promise((resolve, reject) => {
    batches.pending.set(id, { resolve, reject });
    worker.postMessage({ type: BATCH_REQUEST, id, request });
  });
}

export function getDb(): StoreDb {
  if (!state.db) throw new Error("The local store is not open yet: await ready() first");
  return state.db;
}

export function getDbWorker(): DbWorker {
  if (!state.client) throw new Error("The local store is not open yet: await ready() first");
  return state.client;
}

export const getIsLeader = () => state.isLeader;

export function onLeaderChange(listener: (isLeader: boolean) => void): () => void {
  state.listeners.add(listener);
  return () => state.listeners.delete(listener);
}

/** The workspace whose store this page opened, if any. */
export const boundWorkspaceId = () => state.workspaceId;

/** Brings the store's schema up to date, once per page. */
export function ensureTables(workspaceId: string): Promise<void> {
  if (state.schemaDone) return Promise.resolve();
  if (!state.schema) {
    state.schema = (async () => {
      const [{ client }, { migrationScripts }] = await Promise.all([ready(workspaceId), import("./schemaScripts")]);
      await applySchemaScripts(client, migrationScripts);
      state.schemaDone = true;
      mark("schema");
    })();
    // A failed step may be tried again by the next call.
    state.schema.catch(() => (state.schema = null));
  }
  return state.schema;
}
