// The times the public booking page offers: the preview's slot rules for each day of the
// workspace zone, with the date exceptions, the buffers and the advisors' busy time applied as
// the service checks them when a booking arrives, then grouped by the visitor's own dates.
import { emptyWeeklySchedule, type WeeklySchedule } from "@/components/weekly-schedule-editor";
import {
  addDays,
  bookingWindow,
  instantOfWallTime,
  minutesOfDay,
  slotsForDate,
  wallTimeAt,
  weekdayOf,
  type SlotSettings,
} from "@/features/scheduling/booking-slots";

export interface DateException {
  date: string;
  isAvailable: boolean;
  startTime?: string | null;
  endTime?: string | null;
}

/** A span an advisor is taken; `advisor` tells advisors apart without naming them. */
export interface BusySpan {
  start: number;
  end: number;
  advisor: string;
}

export interface OfferSettings extends SlotSettings {
  bufferBefore: number;
  bufferAfter: number;
  exceptions: DateException[];
  busy: BusySpan[];
  /** How many advisors can take a booking; a slot is open while one of them is free. */
  advisorCount: number;
}

export interface OfferedSlot {
  /** Instants, in milliseconds. */
  start: number;
  end: number;
}

const dateOnly = (text: string) => text.slice(0, 10);

/**
 * A date's windows: its weekday's, unless an available exception with times gives the date its
 * own; an unavailable exception without times closes the date, one with times takes that part out.
 */
export function windowsOfDate(
  schedule: WeeklySchedule,
  exceptions: DateException[],
  date: string,
): { open: { start: string; end: string }[]; blocked: { start: string; end: string }[] } {
  const open: { start: string; end: string }[] = [];
  const blocked: { start: string; end: string }[] = [];
  let replaced = false;
  for (const e of exceptions) {
    if (dateOnly(e.date) !== date) continue;
    const timed = !!e.startTime && !!e.endTime && minutesOfDay(e.endTime) > minutesOfDay(e.startTime);
    if (e.isAvailable && timed) {
      replaced = true;
      open.push({ start: e.startTime!, end: e.endTime! });
    } else if (!e.isAvailable && timed) blocked.push({ start: e.startTime!, end: e.endTime! });
    else if (!e.isAvailable) return { open: [], blocked: [] };
  }
  if (!replaced) {
    const day = schedule.find((d) => d.day === weekdayOf(date));
    if (day?.enabled) open.push(...day.timeRanges);
  }
  return { open, blocked };
}

/** Every slot from now to the horizon, in time order, that the service would accept. */
export function offeredSlots(offer: OfferSettings, now: number): OfferedSlot[] {
  if (offer.advisorCount < 1) return [];
  const window = bookingWindow(offer, now);
  const minute = 60_000;
  const busyByAdvisor = new Map<string, BusySpan[]>();
  for (const span of offer.busy) busyByAdvisor.set(span.advisor, [...(busyByAdvisor.get(span.advisor) ?? []), span]);
  // Advisors with nothing booked are free whatever the time.
  const someoneAlwaysFree = busyByAdvisor.size < offer.advisorCount;
  const isFree = (slot: OfferedSlot) => {
    if (someoneAlwaysFree) return true;
    const from = slot.start - offer.bufferBefore * minute;
    const to = slot.end + offer.bufferAfter * minute;
    for (const spans of busyByAdvisor.values()) if (spans.every((b) => b.end <= from || b.start >= to)) return true;
    return false;
  };

  const slots: OfferedSlot[] = [];
  for (let date = window.earliestDate; date <= window.latestDate; date = addDays(date, 1)) {
    const { open, blocked } = windowsOfDate(offer.schedule, offer.exceptions, date);
    if (open.length === 0) continue;
    // The date's own windows as its weekday's, so the preview's grid, notice and horizon apply.
    const schedule = emptyWeeklySchedule().map((d) =>
      d.day === weekdayOf(date) ? { ...d, enabled: true, timeRanges: open } : d,
    );
    for (const s of slotsForDate({ ...offer, schedule }, window, date)) {
      const start = minutesOfDay(s.start);
      const end = start + offer.duration;
      if (blocked.some((b) => start < minutesOfDay(b.end) && minutesOfDay(b.start) < end)) continue;
      const at = instantOfWallTime(date, s.start, offer.timeZone);
      const slot = { start: at, end: at + offer.duration * minute };
      if (slot.start >= now + offer.minimumNotice * minute && isFree(slot)) slots.push(slot);
    }
  }
  return slots;
}

/** Slots by the date they fall on in the visitor's zone ("yyyy-MM-dd"), each day in time order. */
export function slotsByVisitorDate(slots: OfferedSlot[], visitorZone: string): Map<string, OfferedSlot[]> {
  const byDate = new Map<string, OfferedSlot[]>();
  for (const slot of slots) {
    const date = wallTimeAt(slot.start, visitorZone).date;
    byDate.set(date, [...(byDate.get(date) ?? []), slot]);
  }
  return byDate;
}
