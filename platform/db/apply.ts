// Applies lists of sync entries to the store with set-based statements: one statement per
// table and kind of change instead of one per row, which is what makes snapshots and
// bursts of real-time changes affordable. Runs in the store's worker, next to the engine:
// the page hands over a whole batch in one message.
import type { PGliteInterface, Transaction } from "@electric-sql/pglite";
import { quoteIdent as q, tableForEntity, type Column, type Table } from "./schema";

export interface SyncEntry {
  id: number;
  table: string;
  operation: string;
  rowId: string;
  syncVersion: number;
  data: Record<string, unknown> | null;
}

/** A change as the real-time channel announces it. */
export interface SyncEvent {
  logId?: number;
  type: string;
  id: string;
  syncVersion: number;
  table: string;
  data?: Record<string, unknown> | null;
}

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

const isoInstant = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?(?:Z|[+-]\d{2}:?\d{2})$/;

/** Turns top-level ISO 8601 instants of a row into dates; everything else stays as it is. */
export function sanitizeRow(row: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(row)) {
    out[key] = typeof value === "string" && isoInstant.test(value) ? new Date(value) : value;
  }
  return out;
}

const pad = (n: number) => String(n).padStart(2, "0");
const utcDay = (d: Date) => `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
const localDay = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
// The service client reads a bare calendar date ("2024-05-01") as local midnight.
const isLocalMidnight = (d: Date) =>
  d.getHours() === 0 && d.getMinutes() === 0 && d.getSeconds() === 0 && d.getMilliseconds() === 0;

/** The JSON form of one value for a column, as jsonb_to_recordset will read it. */
function columnValue(column: Column, value: unknown): unknown {
  if (value === undefined || value === null) return null;
  if (value instanceof Date) {
    if (column.type === "date") return isLocalMidnight(value) ? localDay(value) : utcDay(value);
    // A text column that received a date gets its calendar text back.
    if (column.type === "text") return isLocalMidnight(value) ? localDay(value) : value.toISOString();
    return value.toISOString();
  }
  if (column.type === "jsonb") return value; // any JSON value, held as is
  return value;
}

type Op =
  | { kind: "upsert"; table: Table; rowId: string; version: number; data: Record<string, unknown> }
  | { kind: "delete"; table: Table; rowId: string; version: number };

/**
 * Folds a list of entries into stages of changes. Changes to different rows commute, so
 * only the order per row matters: stage k holds the k-th change of every row. Consecutive
 * changes of one row are merged where that is exact, so a batch usually needs one stage.
 */
export function planStages(entries: readonly SyncEntry[], unknown?: Set<string>): Op[][] {
  const perRow = new Map<string, Op[]>();
  for (const entry of entries) {
    const table = tableForEntity(entry.table);
    if (!table) {
      unknown?.add(`entity ${entry.table}`);
      continue;
    }
    let op: Op;
    const version = Number(entry.syncVersion ?? 0);
    if (entry.operation === "delete") op = { kind: "delete", table, rowId: entry.rowId, version };
    else if (entry.data) {
      const data = sanitizeRow(entry.data);
      op = { kind: "upsert", table, rowId: String(data.id ?? entry.rowId), version, data };
    } else continue;
    const key = `${table.name}\u0000${op.rowId}`;
    const list = perRow.get(key);
    if (!list) {
      perRow.set(key, [op]);
      continue;
    }
    const last = list[list.length - 1];
    const lastVersion = effectiveVersion(last);
    const opVersion = effectiveVersion(op);
    // An older change after a newer one of the same row would be refused by the version
    // guard anyway (the row then holds the newer version).
    if (opVersion > 0 && opVersion < lastVersion) continue;
    if (last.kind === "delete" && op.kind === "delete") {
      list[list.length - 1] = op;
    } else if (last.kind === "upsert" && op.kind === "upsert" && coversColumns(op.data, last.data)) {
      list[list.length - 1] = op;
    } else {
      list.push(op);
    }
  }
  const stages: Op[][] = [];
  for (const list of perRow.values()) {
    list.forEach((op, i) => (stages[i] ??= []).push(op));
  }
  return stages;
}

function effectiveVersion(op: Op): number {
  if (op.kind === "upsert" && op.data.syncVersion !== undefined && op.data.syncVersion !== null) {
    return Number(op.data.syncVersion);
  }
  return op.version;
}

function coversColumns(later: Record<string, unknown>, earlier: Record<string, unknown>): boolean {
  for (const key of Object.keys(earlier)) if (!(key in later)) return false;
  return true;
}

async function upsertRows(
  tx: Transaction,
  table: Table,
  ops: Extract<Op, { kind: "upsert" }>[],
  unknown?: Set<string>,
) {
  // Rows that carry different sets of columns get their own statement: a column a row
  // does not carry must keep its stored value on update and take its default on insert.
  const groups = new Map<string, { columns: Column[]; rows: Record<string, unknown>[] }>();
  for (const op of ops) {
    const data = { ...op.data };
    if (data.syncVersion === undefined || data.syncVersion === null) data.syncVersion = op.version;
    if (data.id === undefined) data.id = op.rowId;
    if (unknown) {
      for (const key of Object.keys(data))
        if (!table.columnsByName.has(key)) unknown.add(`column ${table.name}.${key}`);
    }
    const columns = table.columns.filter((c) => c.name in data);
    const signature = columns.map((c) => c.name).join(",");
    let group = groups.get(signature);
    if (!group) groups.set(signature, (group = { columns, rows: [] }));
    const row: Record<string, unknown> = {};
    for (const c of columns) row[c.name] = columnValue(c, data[c.name]);
    group.rows.push(row);
  }
  for (const { columns, rows } of groups.values()) {
    const names = columns.map((c) => q(c.name)).join(", ");
    const recordType = columns.map((c) => `${q(c.name)} ${c.type}`).join(", ");
    const updates = columns.filter((c) => c.name !== "id").map((c) => `${q(c.name)} = EXCLUDED.${q(c.name)}`);
    const sql =
      `INSERT INTO ${q(table.name)} AS t (${names}) ` +
      `SELECT ${names} FROM jsonb_to_recordset($1::jsonb) AS r(${recordType}) ` +
      `ON CONFLICT ("id") DO ` +
      (updates.length
        ? // Never let an older version replace a newer row (late or replayed events).
          `UPDATE SET ${updates.join(", ")} WHERE t."syncVersion" <= EXCLUDED."syncVersion"`
        : "NOTHING");
    await tx.query(sql, [JSON.stringify(rows)]);
  }
}

async function softDeleteRows(tx: Transaction, table: Table, ops: Extract<Op, { kind: "delete" }>[], now: string) {
  // A deletion that names no version (0) is applied unconditionally.
  const rows = ops.map((op) => ({ id: op.rowId, v: op.version > 0 ? op.version : null }));
  // The deletion's version is kept on the row so that an older upsert arriving later
  // cannot bring the row back.
  await tx.query(
    `UPDATE ${q(table.name)} AS t SET "deletedAt" = $2::timestamp, "syncVersion" = GREATEST(t."syncVersion", d.v) ` +
      `FROM jsonb_to_recordset($1::jsonb) AS d(id text, v bigint) ` +
      `WHERE t."id" = d.id AND (d.v IS NULL OR t."syncVersion" <= d.v)`,
    [JSON.stringify(rows), now],
  );
}

/**
 * Applies entries inside an open transaction, in their list order. Entities and columns
 * this version does not know are passed over and named in `unknown`.
 */
export async function applyEntriesInTx(tx: Transaction, entries: readonly SyncEntry[], unknown?: Set<string>) {
  const now = new Date().toISOString();
  for (const stage of planStages(entries, unknown)) {
    const groups = new Map<string, Op[]>();
    for (const op of stage) {
      const key = `${op.kind}:${op.table.name}`;
      let list = groups.get(key);
      if (!list) groups.set(key, (list = []));
      list.push(op);
    }
    for (const ops of groups.values()) {
      const table = ops[0].table;
      if (ops[0].kind === "upsert") await upsertRows(tx, table, ops as Extract<Op, { kind: "upsert" }>[], unknown);
      else await softDeleteRows(tx, table, ops as Extract<Op, { kind: "delete" }>[], now);
    }
  }
}

export const SYNC_CURSOR_KEY = "syncCursor";
export const SNAPSHOT_PROGRESS_KEY = "snapshotProgress";

/** Stores the cursor; it only ever moves forward. */
export async function writeCursorInTx(tx: Transaction, cursor: number) {
  await tx.query(
    `INSERT INTO sync_meta ("key", "value") VALUES ($1, $2) ON CONFLICT ("key") DO UPDATE SET "value" = ` +
      `CASE WHEN sync_meta."value" ~ '^[0-9]+$' AND sync_meta."value"::numeric > EXCLUDED."value"::numeric ` +
      `THEN sync_meta."value" ELSE EXCLUDED."value" END`,
    [SYNC_CURSOR_KEY, String(cursor)],
  );
}

/** Where a snapshot that stopped part-way resumes. */
export interface SnapshotProgress {
  tableIndex: number;
  rowOffset: number;
  cursor: number;
}

/** One batch for the store: applied in one transaction together with the cursor. */
export interface BatchRequest {
  /** Sync entries, applied in list order. */
  entries?: readonly SyncEntry[];
  /** Real-time events, converted to entries and applied after `entries`. */
  events?: readonly SyncEvent[];
  /** A cursor to store besides the entries' own (the end of a snapshot). */
  cursor?: number;
  /** Where a stopped snapshot resumes; null forgets it; absent leaves it. */
  snapshotProgress?: SnapshotProgress | null;
}

export interface BatchResult {
  /** The largest change-log position among the entries, or 0. */
  cursor: number;
  entries: number;
  /** Entities and columns passed over, as "entity x" or "column table.x". */
  unknown: string[];
}

/** The failure of a batch, with what the page logs about it. */
export class BatchError extends Error {
  constructor(
    message: string,
    readonly cursor: number,
    readonly entries: number,
  ) {
    super(message);
    this.name = "BatchError";
  }
}

/** Applies a batch in one transaction; nothing of it stays when it fails. */
export async function runBatch(db: Pick<PGliteInterface, "transaction">, request: BatchRequest): Promise<BatchResult> {
  const entries = [...(request.entries ?? []), ...(request.events ?? []).map(eventToEntry)];
  const cursor = entries.reduce((max, e) => Math.max(max, Number(e.id) || 0), 0);
  const stored = Math.max(cursor, request.cursor ?? 0);
  const unknown = new Set<string>();
  if (entries.length === 0 && stored === 0 && request.snapshotProgress === undefined) {
    return { cursor, entries: 0, unknown: [] };
  }
  try {
    await db.transaction(async (tx) => {
      await applyEntriesInTx(tx, entries, unknown);
      if (stored > 0) await writeCursorInTx(tx, stored);
      if (request.snapshotProgress === null) {
        await tx.query(`DELETE FROM sync_meta WHERE "key" = $1`, [SNAPSHOT_PROGRESS_KEY]);
      } else if (request.snapshotProgress) {
        await tx.query(
          `INSERT INTO sync_meta ("key", "value") VALUES ($1, $2) ON CONFLICT ("key") DO UPDATE SET "value" = EXCLUDED."value"`,
          [SNAPSHOT_PROGRESS_KEY, JSON.stringify(request.snapshotProgress)],
        );
      }
    });
  } catch (error) {
    throw new BatchError(error instanceof Error ? error.message : String(error), cursor, entries.length);
  }
  return { cursor, entries: entries.length, unknown: [...unknown] };
}
