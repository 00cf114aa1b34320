// The "Breakdown by status" bar: the six recipient statuses the overview knows, in order.
import type { StatusCount } from "./types";

export const BREAKDOWN_STATUSES = [
  { status: "completed", label: "Completed", color: "bg-emerald-500" },
  { status: "in_progress", label: "In Progress", color: "bg-blue-500" },
  { status: "pending", label: "Pending", color: "bg-amber-500" },
  { status: "unreachable", label: "Unreachable", color: "bg-orange-500" },
  { status: "failed", label: "Failed", color: "bg-red-500" },
  { status: "skipped", label: "Skipped", color: "bg-slate-500" },
] as const;

export interface BreakdownEntry {
  status: string;
  label: string;
  color: string;
  count: number;
  /** Percentage of the six statuses' total, 0 when the total is 0. */
  share: number;
}

/** Every known status with its count and share; statuses outside the six are left out of the total. */
export function breakdownEntries(rows: readonly StatusCount[] | null | undefined): BreakdownEntry[] {
  const counts = new Map<string, number>();
  for (const row of rows ?? []) {
    const count = typeof row?.count === "number" && row.count > 0 ? row.count : 0;
    counts.set(row?.status, (counts.get(row?.status) ?? 0) + count);
  }
  const entries = BREAKDOWN_STATUSES.map((s) => ({ ...s, count: counts.get(s.status) ?? 0 }));
  const total = entries.reduce((sum, e) => sum + e.count, 0);
  return entries.map((e) => ({ ...e, share: total > 0 ? (e.count / total) * 100 : 0 }));
}

/** The bar's segments: the entries that have a count. */
export const barSegments = (entries: readonly BreakdownEntry[]) => entries.filter((e) => e.count > 0);

/** "Completed: 3 (12.5%)" */
export const segmentTooltip = (entry: BreakdownEntry) => `${entry.label}: ${entry.count} (${entry.share.toFixed(1)}%)`;
