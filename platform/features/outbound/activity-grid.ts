// The overview's year of activity: one cell per local calendar day, a column per week
// from Sunday to Saturday, ending today.
import { addDays, format, startOfDay, startOfWeek, subDays } from "date-fns";
import type { DailyActivity } from "./types";

export type ActivityLevel = 0 | 1 | 2 | 3 | 4;

export interface ActivityCell {
  /** The local year-month-day, as the daily activity names its days. */
  key: string;
  date: Date;
  count: number;
  level: ActivityLevel;
}

export interface ActivityGrid {
  /** Each week, Sunday first; the last one is padded with nulls after today. */
  weeks: (ActivityCell | null)[][];
  /** The first letter of the month above each column whose first day starts a new month. */
  monthLabels: { column: number; letter: string }[];
}

export const WEEKDAY_LETTERS = ["S", "M", "T", "W", "T", "F", "S"] as const;

/** The local calendar key of a day. Not the ISO string: that is the UTC day, a day off in many zones. */
export const dayKey = (date: Date) => format(date, "yyyy-MM-dd");

/**
 * A count's shade: small numbers are their own level; past 4, the share of the busiest day
 * in quarters, so one large day does not flatten the rest.
 */
export function activityLevel(count: number, max: number): ActivityLevel {
  if (count <= 0) return 0;
  const top = Math.max(max, 1);
  if (top <= 4) return Math.min(count, 4) as ActivityLevel;
  const ratio = count / top;
  if (ratio <= 0.25) return 1;
  if (ratio <= 0.5) return 2;
  if (ratio <= 0.75) return 3;
  return 4;
}

export function activityGrid(daily: readonly DailyActivity[] | null | undefined, today: Date): ActivityGrid {
  const counts = new Map<string, number>();
  for (const day of daily ?? []) {
    if (typeof day?.date === "string" && typeof day.count === "number") counts.set(day.date, day.count);
  }
  const last = startOfDay(today);
  const lastKey = dayKey(last);
  // date-fns steps by calendar day, so a day that is 23 or 25 hours long stays one cell.
  const days: Omit<ActivityCell, "level">[] = [];
  // 371 days at most (53 weeks); the bound only guards against a "today" that is not a date.
  for (let date = startOfWeek(subDays(last, 364)); days.length < 371; date = addDays(date, 1)) {
    const key = dayKey(date);
    days.push({ key, date, count: counts.get(key) ?? 0 });
    if (key === lastKey) break;
  }
  const max = days.reduce((top, d) => Math.max(top, d.count), 1);
  const cells = days.map((d) => ({ ...d, level: activityLevel(d.count, max) }));

  const weeks: (ActivityCell | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) {
    const week: (ActivityCell | null)[] = cells.slice(i, i + 7);
    while (week.length < 7) week.push(null);
    weeks.push(week);
  }
  const monthLabels: ActivityGrid["monthLabels"] = [];
  let month = -1;
  weeks.forEach((week, column) => {
    const first = week[0]!.date.getMonth();
    if (first !== month) monthLabels.push({ column, letter: format(week[0]!.date, "MMMM")[0] });
    month = first;
  });
  return { weeks, monthLabels };
}

/** "1 contact reached on Mar 4, 2026" */
export const cellTooltip = (cell: Pick<ActivityCell, "count" | "date">) =>
  `${cell.count} ${cell.count === 1 ? "contact" : "contacts"} reached on ${format(cell.date, "MMM d, yyyy")}`;
