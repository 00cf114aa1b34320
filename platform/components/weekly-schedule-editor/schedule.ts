// The weekly schedule the editor works on: one entry per weekday, Sunday (0)
// first. A day switched off keeps its ranges so switching it on restores them.

export type TimeFormat = "12h" | "24h";

export interface TimeRange {
  start: string;
  end: string;
}

export interface ScheduleDay {
  day: number;
  enabled: boolean;
  timeRanges: TimeRange[];
}

export type WeeklySchedule = ScheduleDay[];

export const WEEKDAY_NAMES = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"] as const;

const DEFAULT_RANGE: TimeRange = { start: "09:00", end: "17:00" };

export function emptyWeeklySchedule(): WeeklySchedule {
  return WEEKDAY_NAMES.map((_, day) => ({ day, enabled: false, timeRanges: [] }));
}

/** Monday to Friday, 09:00 to 17:00. */
export function defaultWeeklySchedule(): WeeklySchedule {
  return WEEKDAY_NAMES.map((_, day) => {
    const weekday = day >= 1 && day <= 5;
    return { day, enabled: weekday, timeRanges: weekday ? [{ ...DEFAULT_RANGE }] : [] };
  });
}

/** "00:00" to "23:45" in steps of fifteen minutes. */
export const QUARTER_HOURS: string[] = Array.from({ length: 96 }, (_, index) => {
  const hours = Math.floor(index / 4);
  const minutes = (index % 4) * 15;
  return `${String(hours).padStart(2, "0")}:${String(minutes).padStart(2, "0")}`;
});

export function formatTimeOfDay(time: string, timeFormat: TimeFormat = "12h"): string {
  if (timeFormat === "24h") return time;
  const [hoursText, minutes = "00"] = time.split(":");
  const hours = Number(hoursText);
  if (!Number.isFinite(hours)) return time;
  const suffix = hours < 12 ? "AM" : "PM";
  const hour12 = hours % 12 === 0 ? 12 : hours % 12;
  return `${hour12}:${minutes} ${suffix}`;
}

function replaceDay(
  schedule: WeeklySchedule,
  day: number,
  change: (entry: ScheduleDay) => ScheduleDay,
): WeeklySchedule {
  return schedule.map((entry) => (entry.day === day ? change(entry) : entry));
}

export function setDayEnabled(schedule: WeeklySchedule, day: number, enabled: boolean): WeeklySchedule {
  return replaceDay(schedule, day, (entry) => ({
    ...entry,
    enabled,
    timeRanges: enabled && entry.timeRanges.length === 0 ? [{ ...DEFAULT_RANGE }] : entry.timeRanges,
  }));
}

const LAST_QUARTER_HOUR = 23 * 60 + 45;

function minutesOf(time: string): number {
  const [hours, minutes] = time.split(":").map(Number);
  return hours * 60 + minutes;
}

function timeOf(minutes: number): string {
  return `${String(Math.floor(minutes / 60)).padStart(2, "0")}:${String(minutes % 60).padStart(2, "0")}`;
}

/**
 * The new range starts where the day's last one ends and runs an hour (never
 * past 23:45): a fixed 17:00 end would give an empty window after a range that
 * already ends at 17:00.
 */
export function addRange(schedule: WeeklySchedule, day: number): WeeklySchedule {
  return replaceDay(schedule, day, (entry) => {
    const last = entry.timeRanges[entry.timeRanges.length - 1];
    const added = last
      ? { start: last.end, end: timeOf(Math.min(minutesOf(last.end) + 60, LAST_QUARTER_HOUR)) }
      : { ...DEFAULT_RANGE };
    return { ...entry, timeRanges: [...entry.timeRanges, added] };
  });
}

/**
 * Why a schedule cannot be saved, or null: on an enabled day every range must
 * end after it starts and no two ranges may overlap. Days switched off are not
 * checked, since their hidden ranges are not saved.
 */
export function scheduleProblem(schedule: WeeklySchedule): string | null {
  for (const entry of [...schedule].sort((a, b) => a.day - b.day)) {
    if (!entry.enabled) continue;
    const name = WEEKDAY_NAMES[entry.day] ?? `Day ${entry.day}`;
    const ranges = entry.timeRanges.map((r) => ({ start: minutesOf(r.start), end: minutesOf(r.end), text: r }));
    for (const r of ranges)
      if (!(r.end > r.start)) return `${name}: the range ${r.text.start}–${r.text.end} must end after it starts.`;
    const sorted = [...ranges].sort((a, b) => a.start - b.start);
    for (let i = 1; i < sorted.length; i++)
      if (sorted[i]!.start < sorted[i - 1]!.end)
        return `${name}: the ranges ${sorted[i - 1]!.text.start}–${sorted[i - 1]!.text.end} and ${sorted[i]!.text.start}–${sorted[i]!.text.end} overlap.`;
  }
  return null;
}

export function removeRange(schedule: WeeklySchedule, day: number, index: number): WeeklySchedule {
  return replaceDay(schedule, day, (entry) => ({
    ...entry,
    timeRanges: entry.timeRanges.filter((_, position) => position !== index),
  }));
}

export function updateRange(
  schedule: WeeklySchedule,
  day: number,
  index: number,
  change: Partial<TimeRange>,
): WeeklySchedule {
  return replaceDay(schedule, day, (entry) => ({
    ...entry,
    timeRanges: entry.timeRanges.map((range, position) => (position === index ? { ...range, ...change } : range)),
  }));
}

export function copyDayTo(schedule: WeeklySchedule, fromDay: number, toDays: number[]): WeeklySchedule {
  const source = schedule.find((entry) => entry.day === fromDay);
  if (!source) return schedule;
  return schedule.map((entry) =>
    toDays.includes(entry.day) && entry.day !== fromDay
      ? { ...entry, enabled: source.enabled, timeRanges: source.timeRanges.map((range) => ({ ...range })) }
      : entry,
  );
}

/** A stored availability rule: weekdays sharing one window. */
export interface AvailabilityRule {
  days: number[];
  startTime: string;
  endTime: string;
  isActive?: boolean;
}

const isWeekday = (day: unknown): day is number =>
  Number.isInteger(day) && (day as number) >= 0 && (day as number) <= 6;

function sortRanges(schedule: WeeklySchedule): WeeklySchedule {
  return schedule.map((entry) => ({
    ...entry,
    timeRanges: [...entry.timeRanges].sort((a, b) => (a.start < b.start ? -1 : a.start > b.start ? 1 : 0)),
  }));
}

export function rulesToSchedule(rules: AvailabilityRule[]): WeeklySchedule {
  const schedule = emptyWeeklySchedule();
  for (const rule of rules) {
    if (rule.isActive === false) continue;
    for (const day of rule.days ?? []) {
      if (!isWeekday(day)) continue;
      schedule[day].enabled = true;
      schedule[day].timeRanges.push({ start: rule.startTime, end: rule.endTime });
    }
  }
  return sortRanges(schedule);
}

/** Windows shared by several days become one rule, in order of first sight. */
export function scheduleToRules(schedule: WeeklySchedule): Required<AvailabilityRule>[] {
  const byWindow = new Map<string, { range: TimeRange; days: number[] }>();
  for (const entry of [...schedule].sort((a, b) => a.day - b.day)) {
    if (!entry.enabled) continue;
    for (const range of entry.timeRanges) {
      const key = `${range.start}-${range.end}`;
      const found = byWindow.get(key) ?? { range, days: [] };
      if (!found.days.includes(entry.day)) found.days.push(entry.day);
      byWindow.set(key, found);
    }
  }
  return [...byWindow.values()].map(({ range, days }) => ({
    days: [...days].sort((a, b) => a - b),
    startTime: range.start,
    endTime: range.end,
    isActive: true,
  }));
}

/** Ranges as wall-clock business hours, day by day from Sunday. */
export interface BusinessHoursRange {
  day: number;
  start: string;
  end: string;
}

export interface BusinessHours {
  schedule?: BusinessHoursRange[] | null;
}

/** Stored hours enable every day that has a range; nothing stored shows the default week. */
export function businessHoursToSchedule(hours: BusinessHours | null | undefined): WeeklySchedule {
  const ranges = hours?.schedule;
  if (!Array.isArray(ranges) || ranges.length === 0) return defaultWeeklySchedule();
  const schedule = emptyWeeklySchedule();
  for (const range of ranges) {
    if (!range || !isWeekday(range.day)) continue;
    schedule[range.day].enabled = true;
    schedule[range.day].timeRanges.push({ start: range.start, end: range.end });
  }
  return sortRanges(schedule);
}

export function scheduleToBusinessHours(schedule: WeeklySchedule): { schedule: BusinessHoursRange[] } {
  const ranges: BusinessHoursRange[] = [];
  for (const entry of [...schedule].sort((a, b) => a.day - b.day)) {
    if (!entry.enabled) continue;
    for (const range of entry.timeRanges) ranges.push({ day: entry.day, start: range.start, end: range.end });
  }
  return { schedule: ranges };
}

export function hasRanges(hours: BusinessHours | null | undefined): boolean {
  return Array.isArray(hours?.schedule) && hours!.schedule!.length > 0;
}
