import { describe, expect, it } from "vitest";
import {
  addCalendarDays,
  dueDateFromPicked,
  dueDayOf,
  formatDueDate,
  isOverdue,
  todayInZone,
  utcDayBounds,
} from "./due-date";

describe("reading a stored due date", () => {
  const cases: {
    name: string;
    value: Date | string | null | undefined;
    day: string | null;
    short: string;
    long: string;
  }[] = [
    {
      name: "midnight UTC as a Date",
      value: new Date("2026-03-01T00:00:00.000Z"),
      day: "2026-03-01",
      short: "Mar 1",
      long: "Mar 1, 2026",
    },
    {
      name: "midnight UTC as ISO text",
      value: "2026-11-01T00:00:00.000Z",
      day: "2026-11-01",
      short: "Nov 1",
      long: "Nov 1, 2026",
    },
    { name: "a bare day", value: "2026-01-01", day: "2026-01-01", short: "Jan 1", long: "Jan 1, 2026" },
    {
      name: "late on the day in UTC",
      value: "2026-12-31T23:59:59.999Z",
      day: "2026-12-31",
      short: "Dec 31",
      long: "Dec 31, 2026",
    },
    { name: "null", value: null, day: null, short: "", long: "" },
    { name: "empty text", value: "", day: null, short: "", long: "" },
    { name: "not a date", value: "soon", day: null, short: "", long: "" },
  ];
  it.each(cases)("$name", ({ value, day, short, long }) => {
    expect(dueDayOf(value)).toBe(day);
    expect(formatDueDate(value)).toBe(short);
    expect(formatDueDate(value, "long")).toBe(long);
  });

  // The process zone is whatever the machine has; these pin it so a local-midnight reading would show.
  it.each(["Pacific/Auckland", "America/Los_Angeles"])("the 1st of a month reads as the 1st in %s", (zone) => {
    const previous = process.env.TZ;
    process.env.TZ = zone;
    try {
      const stored = new Date("2026-05-01T00:00:00.000Z");
      expect(stored.getDate() === 1 && stored.getHours() === 0).toBe(zone === "UTC");
      expect(dueDayOf(stored)).toBe("2026-05-01");
      expect(formatDueDate(stored)).toBe("May 1");
      // A picker hands back its local midnight of the day clicked; the service is sent that day.
      expect(dueDateFromPicked(new Date(2026, 4, 1))).toBe("2026-05-01");
    } finally {
      process.env.TZ = previous;
    }
  });
});

describe("overdue against today in the user's zone", () => {
  const cases: { zone: string; at: string; today: string; due: string; status: string; overdue: boolean }[] = [
    // Berlin moves to summer time on 29 Mar 2026 (UTC+1 → +2) and back on 25 Oct (UTC+2 → +1).
    {
      zone: "Europe/Berlin",
      at: "2026-03-29T21:59:00Z",
      today: "2026-03-29",
      due: "2026-03-29",
      status: "todo",
      overdue: false,
    },
    {
      zone: "Europe/Berlin",
      at: "2026-03-29T22:00:00Z",
      today: "2026-03-30",
      due: "2026-03-29",
      status: "todo",
      overdue: true,
    },
    {
      zone: "Europe/Berlin",
      at: "2026-10-25T22:59:00Z",
      today: "2026-10-25",
      due: "2026-10-25",
      status: "todo",
      overdue: false,
    },
    {
      zone: "Europe/Berlin",
      at: "2026-10-25T23:00:00Z",
      today: "2026-10-26",
      due: "2026-10-25",
      status: "todo",
      overdue: true,
    },
    // New York on 8 Mar 2026 (UTC-5 → -4) and 1 Nov (UTC-4 → -5).
    {
      zone: "America/New_York",
      at: "2026-03-09T03:59:00Z",
      today: "2026-03-08",
      due: "2026-03-08",
      status: "todo",
      overdue: false,
    },
    {
      zone: "America/New_York",
      at: "2026-03-09T04:00:00Z",
      today: "2026-03-09",
      due: "2026-03-08",
      status: "todo",
      overdue: true,
    },
    {
      zone: "America/New_York",
      at: "2026-11-02T04:59:00Z",
      today: "2026-11-01",
      due: "2026-11-01",
      status: "todo",
      overdue: false,
    },
    {
      zone: "America/New_York",
      at: "2026-11-02T05:00:00Z",
      today: "2026-11-02",
      due: "2026-11-01",
      status: "todo",
      overdue: true,
    },
    {
      zone: "America/New_York",
      at: "2026-11-02T05:00:00Z",
      today: "2026-11-02",
      due: "2026-11-01",
      status: "completed",
      overdue: false,
    },
    {
      zone: "America/New_York",
      at: "2026-11-02T05:00:00Z",
      today: "2026-11-02",
      due: "2026-11-01",
      status: "in_progress",
      overdue: true,
    },
  ];
  it.each(cases)("$zone at $at, due $due ($status)", ({ zone, at, today, due, status, overdue }) => {
    const day = todayInZone(zone, new Date(at));
    expect(day).toBe(today);
    expect(isOverdue(new Date(`${due}T00:00:00.000Z`), status, day)).toBe(overdue);
  });

  it("an undated task is never overdue", () => {
    expect(isOverdue(null, "todo", "2026-06-01")).toBe(false);
  });
});

describe("adding calendar days", () => {
  const cases: { from: string; days: number; to: string }[] = [
    { from: "2026-03-28", days: 2, to: "2026-03-30" }, // over Berlin's spring change
    { from: "2026-03-07", days: 2, to: "2026-03-09" }, // over New York's
    { from: "2026-10-24", days: 7, to: "2026-10-31" },
    { from: "2026-10-31", days: 2, to: "2026-11-02" },
    { from: "2026-12-30", days: 7, to: "2027-01-06" },
    { from: "2028-02-28", days: 1, to: "2028-02-29" },
    { from: "2026-03-01", days: -1, to: "2026-02-28" },
    { from: "2026-06-15", days: 0, to: "2026-06-15" },
  ];
  it.each(cases)("$from + $days = $to", ({ from, days, to }) => {
    expect(addCalendarDays(from, days)).toBe(to);
  });

  it("a day's bounds in UTC cover it whole", () => {
    expect(utcDayBounds("2026-03-29")).toEqual({ start: "2026-03-29T00:00:00.000Z", end: "2026-03-29T23:59:59.999Z" });
  });
});
