// Which dates and times a customer is offered, from the editor's current
// settings. Dates are "yyyy-MM-dd" and times "HH:mm", both as wall time in the
// workspace time zone; `now` is passed in so a preview is reproducible.
import type { WeeklySchedule } from "@/components/weekly-schedule-editor";

export interface SlotSettings {
  schedule: WeeklySchedule;
  duration: number;
  slotInterval: number | null;
  minimumNotice: number;
  maxAdvanceDays: number;
  timeZone: string;
}

export interface Slot {
  start: string;
  end: string;
}

const pad = (n: number) => String(n).padStart(2, "0");

export function minutesOfDay(time: string): number {
  const [h, m] = time.split(":").map(Number);
  return h * 60 + m;
}

export function timeOfMinutes(minutes: number): string {
  return `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}`;
}

/** The wall-clock date and time of an instant in a zone. */
export function wallTimeAt(instant: number, timeZone: string): { date: string; time: string } {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone,
    hourCycle: "h23",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
  }).formatToParts(new Date(instant));
  const get = (type: string) => parts.find((p) => p.type === type)?.value ?? "00";
  return { date: `${get("year")}-${get("month")}-${get("day")}`, time: `${get("hour")}:${get("minute")}` };
}

export function addDays(date: string, days: number): string {
  const [y, m, d] = date.split("-").map(Number);
  const next = new Date(Date.UTC(y, m - 1, d + days));
  return `${next.getUTCFullYear()}-${pad(next.getUTCMonth() + 1)}-${pad(next.getUTCDate())}`;
}

export function weekdayOf(date: string): number {
  const [y, m, d] = date.split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d)).getUTCDay();
}

export interface BookingWindow {
  today: string;
  /** The first date and time of day a booking may start. */
  earliestDate: string;
  earliestTime: string;
  latestDate: string;
}

export function bookingWindow(settings: SlotSettings, now: number): BookingWindow {
  const today = wallTimeAt(now, settings.timeZone).date;
  const earliest = wallTimeAt(now + settings.minimumNotice * 60_000, settings.timeZone);
  return {
    today,
    earliestDate: earliest.date,
    earliestTime: earliest.time,
    latestDate: addDays(today, Math.max(settings.maxAdvanceDays, 0)),
  };
}

export function isBookableDate(settings: SlotSettings, window: BookingWindow, date: string): boolean {
  if (date < window.earliestDate || date > window.latestDate) return false;
  return settings.schedule.some((day) => day.day === weekdayOf(date) && day.enabled && day.timeRanges.length > 0);
}

export function slotsForDate(settings: SlotSettings, window: BookingWindow, date: string): Slot[] {
  if (date < window.today || !isBookableDate(settings, window, date)) return [];
  const day = settings.schedule.find((entry) => entry.day === weekdayOf(date));
  if (!day?.enabled) return [];
  const duration = settings.duration;
  const step = settings.slotInterval ?? duration;
  if (!(duration > 0) || !(step > 0)) return [];
  const notBefore = date === window.earliestDate ? minutesOfDay(window.earliestTime) : 0;
  const slots: Slot[] = [];
  for (const range of day.timeRanges) {
    const end = minutesOfDay(range.end);
    for (let t = minutesOfDay(range.start); t + duration <= end; t += step)
      if (t >= notBefore) slots.push({ start: timeOfMinutes(t), end: timeOfMinutes(t + duration) });
  }
  return slots.sort((a, b) => (a.start < b.start ? -1 : a.start > b.start ? 1 : 0));
}

/** The first date from the earliest to the latest with a slot, and that slot. */
export function firstAvailable(settings: SlotSettings, now: number): { date: string; slot: Slot } | null {
  const window = bookingWindow(settings, now);
  for (let date = window.earliestDate; date <= window.latestDate; date = addDays(date, 1)) {
    const slots = slotsForDate(settings, window, date);
    if (slots.length > 0) return { date, slot: slots[0] };
  }
  return null;
}

/** The instant of a wall time in a zone: read as UTC, then corrected twice by the zone's offset. */
export function instantOfWallTime(date: string, time: string, timeZone: string): number {
  const [y, m, d] = date.split("-").map(Number);
  const wanted = Date.UTC(y, m - 1, d, Math.floor(minutesOfDay(time) / 60), minutesOfDay(time) % 60);
  let instant = wanted;
  for (let i = 0; i < 2; i++) {
    const seen = wallTimeAt(instant, timeZone);
    const [sy, sm, sd] = seen.date.split("-").map(Number);
    const seenMs = Date.UTC(sy, sm - 1, sd, Math.floor(minutesOfDay(seen.time) / 60), minutesOfDay(seen.time) % 60);
    let diff = wanted - seenMs;
    const day = 86_400_000;
    if (diff > day / 2) diff -= day;
    if (diff < -day / 2) diff += day;
    instant += diff;
  }
  return instant;
}

export type ClockFormat = "12h" | "24h";

export function formatClock(time: string, format: ClockFormat): string {
  if (format === "24h") return time;
  const minutes = minutesOfDay(time);
  const h = Math.floor(minutes / 60);
  return `${h % 12 === 0 ? 12 : h % 12}:${pad(minutes % 60)} ${h < 12 ? "AM" : "PM"}`;
}

/** A workspace wall time as the viewer reads it in their own zone. */
export function slotLabel(
  date: string,
  time: string,
  workspaceZone: string,
  viewerZone: string,
  format: ClockFormat,
): string {
  if (workspaceZone === viewerZone) return formatClock(time, format);
  const viewed = wallTimeAt(instantOfWallTime(date, time, workspaceZone), viewerZone);
  return formatClock(viewed.time, format);
}
