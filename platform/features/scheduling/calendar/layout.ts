import { TZDate } from "@date-fns/tz";
import { addDays, addMonths, differenceInCalendarDays, format, startOfMonth, startOfWeek } from "date-fns";

/** Every date on the calendar is a wall-clock day of the workspace zone, written "yyyy-MM-dd". */
export type Day = string;
export type CalendarView = "day" | "week" | "month";

export const SNAP_MINUTES = 15;
export const MIN_MINUTES = 15;
export const DRAG_THRESHOLD_PX = 6;
export const MONTH_CELL_LIMIT = 5;

const MINUTE = 60_000;

function parts(day: Day): [number, number, number] {
  const [y, m, d] = day.split("-").map(Number);
  return [y, m - 1, d];
}

/** Midnight of `day` in `zone`, as a zoned date so date-fns arithmetic keeps wall time. */
export function zonedDay(day: Day, zone: string): TZDate {
  const [y, m, d] = parts(day);
  return new TZDate(y, m, d, zone);
}

export function dayStart(day: Day, zone: string): number {
  return zonedDay(day, zone).getTime();
}

export function shiftDay(day: Day, days: number): Day {
  const [y, m, d] = parts(day);
  return format(new Date(y, m, d + days), "yyyy-MM-dd");
}

export function dayOf(instant: number, zone: string): Day {
  return format(new TZDate(instant, zone), "yyyy-MM-dd");
}

/** Minutes on the wall clock, so that a meeting at 9 AM sits on the 9 AM row even on a 23- or 25-hour day. */
export function wallMinutes(instant: number, zone: string): number {
  const t = new TZDate(instant, zone);
  return t.getHours() * 60 + t.getMinutes() + t.getSeconds() / 60;
}

/** The instant at `minutes` past midnight of `day` on the wall clock (1440 is the next midnight). */
export function instantAt(day: Day, minutes: number, zone: string): number {
  const whole = Math.floor(minutes);
  const [y, m, d] = parts(day);
  return new TZDate(y, m, d, Math.floor(whole / 60), whole % 60, zone).getTime() + (minutes - whole) * MINUTE;
}

export interface VisibleRange {
  days: Day[];
  start: number;
  end: number;
}

/** Day, Sunday-to-Saturday week, or the six weeks that hold the month, with the last day's end. */
export function visibleRange(view: CalendarView, anchor: Day, zone: string): VisibleRange {
  const [y, m, d] = parts(anchor);
  const local = new Date(y, m, d);
  let first: Date;
  let count: number;
  if (view === "day") {
    first = local;
    count = 1;
  } else if (view === "week") {
    first = startOfWeek(local);
    count = 7;
  } else {
    first = startOfWeek(startOfMonth(local));
    count = 42;
  }
  const days = Array.from({ length: count }, (_, i) => format(addDays(first, i), "yyyy-MM-dd"));
  return { days, start: dayStart(days[0], zone), end: dayStart(shiftDay(days[count - 1], 1), zone) - 1 };
}

export function stepAnchor(view: CalendarView, anchor: Day, direction: 1 | -1): Day {
  const [y, m, d] = parts(anchor);
  const local = new Date(y, m, d);
  const next =
    view === "day"
      ? addDays(local, direction)
      : view === "week"
        ? addDays(local, 7 * direction)
        : addMonths(local, direction);
  return format(next, "yyyy-MM-dd");
}

export interface Timed {
  id: string;
  title: string;
  start: number;
  end: number;
  allDay?: boolean;
}

/** A fair test of an appointment's times: both readable and the end after the start. */
export function isDrawable(item: { start: number; end: number }): boolean {
  return Number.isFinite(item.start) && Number.isFinite(item.end) && item.end > item.start;
}

export interface Piece<T extends Timed = Timed> {
  item: T;
  day: Day;
  dayIndex: number;
  /** Wall-clock minutes from the day's midnight. */
  startMinutes: number;
  endMinutes: number;
  /** The appointment starts (ends) inside this piece rather than on another day. */
  isStart: boolean;
  isEnd: boolean;
}

/** Cuts timed appointments at each midnight of the zone into one piece per visible day. */
export function splitIntoDays<T extends Timed>(items: T[], days: Day[], zone: string): Piece<T>[] {
  const pieces: Piece<T>[] = [];
  const bounds = days.map((day) => [dayStart(day, zone), dayStart(shiftDay(day, 1), zone)] as const);
  for (const item of items) {
    if (!isDrawable(item)) continue;
    bounds.forEach(([from, to], dayIndex) => {
      if (item.end <= from || item.start >= to) return;
      const day = days[dayIndex];
      const isStart = item.start >= from;
      const isEnd = item.end <= to;
      pieces.push({
        item,
        day,
        dayIndex,
        startMinutes: isStart ? wallMinutes(item.start, zone) : 0,
        // A 25-hour day's clock runs back an hour, so the end is read as elapsed time when that is longer.
        endMinutes: isEnd ? Math.max(wallMinutes(item.end, zone), item.end === to ? 1440 : 0) : 1440,
        isStart,
        isEnd,
      });
    });
  }
  return pieces;
}

export interface PlacedPiece<T extends Timed = Timed> extends Piece<T> {
  column: number;
  /** Percent of the day column. */
  left: number;
  width: number;
  top: number;
  height: number;
}

const drawnEnd = (p: Piece) => Math.max(p.endMinutes, p.startMinutes + MIN_MINUTES);

/**
 * Places one day's pieces side by side: each takes the first column free at its start, and shares the day's
 * width only with the columns that hold something overlapping it.
 */
export function layoutDay<T extends Timed>(pieces: Piece<T>[]): PlacedPiece<T>[] {
  const order = pieces
    .map((piece, index) => ({ piece, index }))
    .sort(
      (a, b) =>
        a.piece.startMinutes - b.piece.startMinutes || drawnEnd(b.piece) - drawnEnd(a.piece) || a.index - b.index,
    );
  const columns: Piece<T>[][] = [];
  const columnOf = new Map<Piece<T>, number>();
  for (const { piece } of order) {
    let column = columns.findIndex((c) => drawnEnd(c[c.length - 1]) <= piece.startMinutes);
    if (column < 0) column = columns.push([]) - 1;
    columns[column].push(piece);
    columnOf.set(piece, column);
  }
  return order.map(({ piece }) => {
    const start = piece.startMinutes;
    const end = drawnEnd(piece);
    const sharing = columns.filter((c) => c.some((o) => o.startMinutes < end && start < drawnEnd(o))).length;
    const width = 100 / sharing;
    const column = columnOf.get(piece)!;
    return {
      ...piece,
      column,
      left: column * width,
      width,
      top: start,
      height: Math.max(end - start, 20),
    };
  });
}

export interface MonthBar<T extends Timed = Timed> {
  item: T;
  week: number;
  startColumn: number;
  endColumn: number;
  lane: number;
  /** The bar's row holds the appointment's first day, where its start time is shown. */
  startsHere: boolean;
}

export interface MonthLayout<T extends Timed = Timed> {
  bars: MonthBar<T>[];
  /** Appointments within one day, in the order the cell lists them. */
  cells: Map<Day, T[]>;
  /** Lanes of bars per week row. */
  lanes: number[];
}

/** The index of the visible day holding `instant` (its bounds are midnights), -1 before and length after. */
function dayIndexIn(bounds: number[], instant: number): number {
  if (instant < bounds[0]) return -1;
  let lo = 0;
  let hi = bounds.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (bounds[mid] <= instant) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/** Lays out the six-week grid: bars for what spans days, lanes per week row, and each day's own list. */
export function layoutMonth<T extends Timed>(items: T[], days: Day[], zone: string): MonthLayout<T> {
  // Midnights of every visible day and of the day after: each appointment is placed by comparing
  // instants, with no calendar arithmetic per appointment.
  const bounds = [...days.map((day) => dayStart(day, zone)), dayStart(shiftDay(days[days.length - 1], 1), zone)];
  const cells = new Map<Day, T[]>();
  const perWeek: Omit<MonthBar<T>, "lane">[][] = Array.from({ length: Math.ceil(days.length / 7) }, () => []);
  for (const item of items) {
    if (!isDrawable(item)) continue;
    // An end exactly at midnight belongs to the day before.
    const from = dayIndexIn(bounds, item.start);
    const to = dayIndexIn(bounds, item.end - 1);
    if (to < 0 || from >= days.length) continue;
    if (from === to) {
      const list = cells.get(days[from]) ?? [];
      list.push(item);
      cells.set(days[from], list);
      continue;
    }
    const a = Math.max(from, 0);
    const b = Math.min(to, days.length - 1);
    for (let week = Math.floor(a / 7); week <= Math.floor(b / 7); week++) {
      const startColumn = Math.max(a, week * 7) - week * 7;
      const endColumn = Math.min(b, week * 7 + 6) - week * 7;
      perWeek[week].push({ item, week, startColumn, endColumn, startsHere: from >= 0 && a >= week * 7 });
    }
  }
  const bars: MonthBar<T>[] = [];
  const lanes = perWeek.map((row) => {
    row.sort(
      (x, y) =>
        x.startColumn - y.startColumn ||
        y.endColumn - y.startColumn - (x.endColumn - x.startColumn) ||
        x.item.title.localeCompare(y.item.title),
    );
    const laneEnds: number[] = [];
    for (const bar of row) {
      let lane = laneEnds.findIndex((end) => end < bar.startColumn);
      if (lane < 0) lane = laneEnds.push(0) - 1;
      laneEnds[lane] = bar.endColumn;
      bars.push({ ...bar, lane });
    }
    return laneEnds.length;
  });
  for (const list of cells.values()) {
    list.sort(
      (x, y) =>
        Number(!!x.allDay) - Number(!!y.allDay) || (x.allDay ? 0 : x.start - y.start) || x.title.localeCompare(y.title),
    );
  }
  return { bars, cells, lanes };
}

/** The entries a month cell shows and how many fold into "+n more". */
export function cellEntries<T>(list: T[], limit = MONTH_CELL_LIMIT): { shown: T[]; more: number } {
  return list.length > limit ? { shown: list.slice(0, limit), more: list.length - limit } : { shown: list, more: 0 };
}

export function snapMinutes(minutes: number, step = SNAP_MINUTES): number {
  return Math.round(minutes / step) * step;
}

export function passedThreshold(dx: number, dy: number, threshold = DRAG_THRESHOLD_PX): boolean {
  return Math.hypot(dx, dy) >= threshold;
}

export interface Slot {
  day: Day;
  minutes: number;
}

const compareSlots = (a: Slot, b: Slot) => (a.day < b.day ? -1 : a.day > b.day ? 1 : a.minutes - b.minutes);

/** The span a drag over empty grid selects: earlier point to later point, at least 15 minutes. */
export function selectionSpan(from: Slot, to: Slot, zone: string): { start: number; end: number } {
  const [a, b] = compareSlots(from, to) <= 0 ? [from, to] : [to, from];
  const start = instantAt(a.day, snapMinutes(a.minutes), zone);
  const end = instantAt(b.day, snapMinutes(b.minutes), zone);
  return { start, end: Math.max(end, start + MIN_MINUTES * MINUTE) };
}

export type DragMode = "move" | "resize-start" | "resize-end";

/**
 * Where a dragged appointment lands. A move shifts its start by whole days and snapped wall-clock minutes and
 * keeps its length; a resize moves one edge, never leaving less than 15 minutes.
 */
export function dragResult(
  item: { start: number; end: number },
  mode: DragMode,
  dayDelta: number,
  minuteDelta: number,
  zone: string,
): { start: number; end: number } {
  const delta = snapMinutes(minuteDelta);
  if (mode === "move") {
    const day = shiftDay(dayOf(item.start, zone), dayDelta);
    const start = instantAt(day, wallMinutes(item.start, zone) + delta, zone);
    return { start, end: start + (item.end - item.start) };
  }
  if (mode === "resize-start") {
    const day = shiftDay(dayOf(item.start, zone), dayDelta);
    const start = instantAt(day, snapMinutes(wallMinutes(item.start, zone) + delta), zone);
    return { start: start >= item.end ? item.end - MIN_MINUTES * MINUTE : start, end: item.end };
  }
  const endDay = dayOf(item.end - 1, zone);
  const endMinutes = item.end === dayStart(shiftDay(endDay, 1), zone) ? 1440 : wallMinutes(item.end, zone);
  const end = instantAt(shiftDay(endDay, dayDelta), snapMinutes(endMinutes + delta), zone);
  return { start: item.start, end: end <= item.start ? item.start + MIN_MINUTES * MINUTE : end };
}

/** A month drop: whole calendar days from the day it was taken to the day it was dropped, wall times kept. */
export function moveByDays(item: { start: number; end: number }, from: Day, to: Day, zone: string) {
  const days = differenceInCalendarDays(zonedDay(to, zone), zonedDay(from, zone));
  if (days === 0) return null;
  return {
    start: addDays(new TZDate(item.start, zone), days).getTime(),
    end: addDays(new TZDate(item.end, zone), days).getTime(),
  };
}

/** Now rounded to the nearest half hour (or up to the next one), for a new appointment's hour. */
export function roundToHalfHour(now: number, mode: "nearest" | "up"): number {
  const step = 30 * MINUTE;
  return (mode === "nearest" ? Math.round(now / step) : Math.ceil(now / step)) * step;
}
