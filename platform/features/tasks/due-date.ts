import { TZDate } from "@date-fns/tz";
import { format } from "date-fns";
import { useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";

/** A calendar day as "yyyy-MM-dd"; comparing two as text orders them by date. */
export type CalendarDay = string;

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const pad = (n: number) => String(n).padStart(2, "0");

const utcDay = (date: Date): CalendarDay | null =>
  Number.isNaN(date.getTime())
    ? null
    : `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;

/**
 * The calendar day of a stored due date. The service keeps it as midnight UTC, so the day is its UTC year, month
 * and day: reading it in the user's zone would move it to the day before west of Greenwich.
 */
export function dueDayOf(value: Date | string | null | undefined): CalendarDay | null {
  if (value === null || value === undefined || value === "") return null;
  if (typeof value === "string") {
    if (DAY.test(value)) return value;
    return utcDay(new Date(value));
  }
  return utcDay(value);
}

function partsOf(day: CalendarDay): [number, number, number] {
  const [y, m, d] = day.split("-").map(Number);
  return [y, m, d];
}

/** "MMM d" ("short", in rows) or "MMM d, yyyy" ("long", on the task's page) of a due date; "" without one. */
export function formatDueDate(value: Date | string | null | undefined, style: "short" | "long" = "short"): string {
  const day = dueDayOf(value);
  if (!day) return "";
  const [y, m, d] = partsOf(day);
  return style === "short" ? `${MONTHS[m - 1]} ${d}` : `${MONTHS[m - 1]} ${d}, ${y}`;
}

/** Today's calendar day on the wall clock of `zone`. */
export function todayInZone(zone: string, now: number | Date = Date.now()): CalendarDay {
  return format(new TZDate(typeof now === "number" ? now : now.getTime(), zone), "yyyy-MM-dd");
}

/** A task still open whose due day lies before today; a completed or undated task never is. */
export function isOverdue(
  dueDate: Date | string | null | undefined,
  status: string | null | undefined,
  todayInZone: CalendarDay,
): boolean {
  const day = dueDayOf(dueDate);
  return !!day && status !== "completed" && day < todayInZone;
}

/** `day` moved by whole calendar days; counted on the calendar, so a DST change in between moves nothing. */
export function addCalendarDays(day: CalendarDay, days: number): CalendarDay {
  const [y, m, d] = partsOf(day);
  return utcDay(new Date(Date.UTC(y, m - 1, d + days))) as CalendarDay;
}

/** The first and last instant of a calendar day in UTC, as the service's due-date range filters take them. */
export function utcDayBounds(day: CalendarDay): { start: string; end: string } {
  return { start: `${day}T00:00:00.000Z`, end: `${day}T23:59:59.999Z` };
}

/** The day a date picker hands over (its own local midnight) as the "yyyy-MM-dd" the service is sent. */
export function dueDateFromPicked(date: Date): CalendarDay {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The zone whose today decides "Overdue" and Up Next's horizons: the one the calendar shows days in. */
export function useTaskZone(): string {
  return useWorkspaceTimezone();
}

/** Today's calendar day in the zone the task screens count days in. */
export function useToday(): CalendarDay {
  return todayInZone(useTaskZone());
}
