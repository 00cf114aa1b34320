import type { BusinessHours } from "@/components/weekly-schedule-editor";

export const DEFAULT_INBOX_TIMEZONE = "America/Toronto";

const WEEKDAYS: Record<string, number> = { Sun: 0, Mon: 1, Tue: 2, Wed: 3, Thu: 4, Fri: 5, Sat: 6 };

/** "09:30" → 570; a piece that is not a number counts as 0. */
export function timeToMinutes(text: string): number {
  const [hours, minutes] = text.split(":").map(Number);
  const orZero = (n: number | undefined) => (n !== undefined && Number.isFinite(n) ? n : 0);
  return orZero(hours) * 60 + orZero(minutes);
}

/**
 * Whether `now` falls inside one of the day's ranges, both ends included, on the
 * weekday and clock of `timeZone` (not of this computer). No hours: always open.
 */
export function isWithinBusinessHours(
  businessHours: BusinessHours | null | undefined,
  timeZone: string,
  now: Date = new Date(),
): boolean {
  const schedule = businessHours?.schedule;
  if (!Array.isArray(schedule) || schedule.length === 0) return true;
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone,
    weekday: "short",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).formatToParts(now);
  const weekday = parts.find((p) => p.type === "weekday")?.value;
  const hour = parts.find((p) => p.type === "hour")?.value;
  const minute = parts.find((p) => p.type === "minute")?.value;
  if (!weekday || !hour || !minute) return true;
  const today = WEEKDAYS[weekday];
  const minutes = timeToMinutes(`${hour}:${minute}`);
  return schedule.some(
    (range) => range.day === today && timeToMinutes(range.start) <= minutes && minutes <= timeToMinutes(range.end),
  );
}

export function isAgentActive(
  inbox: { agentTrafficPercent?: number | null; businessHours?: BusinessHours | null },
  timeZone: string,
  now: Date = new Date(),
): boolean {
  if (inbox.agentTrafficPercent === 0) return false;
  return isWithinBusinessHours(inbox.businessHours, timeZone, now);
}
