// How values cross between the application and the local store.
import type { PGliteInterface } from "@electric-sql/pglite";

const OID = {
  int8: 20,
  date: 1082,
  timestamp: 1114,
  timestamptz: 1184,
  numeric: 1700,
} as const;

/** `timestamp` columns hold UTC wall-clock time: read them back as that instant, whatever the machine's zone. */
export function parseUtcTimestamp(text: string): Date | string {
  if (text === "infinity" || text === "-infinity") return text;
  const d = new Date(text.replace(" ", "T") + "Z");
  return Number.isNaN(d.getTime()) ? text : d;
}

export function parseTimestampWithZone(text: string): Date | string {
  if (text === "infinity" || text === "-infinity") return text;
  // "2024-05-01 10:00:00+02" / "+05:30": make the offset ISO 8601 so every engine parses it.
  const iso = text.replace(" ", "T").replace(/([+-]\d{2})$/, "$1:00");
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) ? text : d;
}

export const storeParsers: Record<number, (text: string) => unknown> = {
  // syncVersion is the only bigint column; it stays exact as a double up to 2^53.
  [OID.int8]: (text) => Number(text),
  [OID.date]: (text) => text,
  [OID.numeric]: (text) => text,
  [OID.timestamp]: parseUtcTimestamp,
  [OID.timestamptz]: parseTimestampWithZone,
};

/** Installs the store's value conversions on a client (a worker client parses on the page's side). */
export function installStoreParsers(pg: Pick<PGliteInterface, never> & { parsers?: Record<number, unknown> }) {
  const target = (pg as { parsers: Record<number, unknown> }).parsers;
  Object.assign(target, storeParsers);
}

/** The one column whose numeric value reads back as a floating-point number. */
export function readRow(tableName: string, row: Record<string, unknown>): Record<string, unknown> {
  if (tableName === "opportunity_stages" && typeof row.order === "string") {
    return { ...row, order: Number(row.order) };
  }
  return row;
}
