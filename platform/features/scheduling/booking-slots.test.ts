import { describe, expect, it } from "vitest";
import { defaultWeeklySchedule, emptyWeeklySchedule, type WeeklySchedule } from "@/components/weekly-schedule-editor";
import { bookingWindow, firstAvailable, slotLabel, slotsForDate, type SlotSettings } from "./booking-slots";

const ZONE = "America/Toronto";
// Monday 2 March 2026 in Toronto (UTC-5 until the 8th).
const at = (day: number, hour: number, minute = 0) => Date.UTC(2026, 2, day, hour + 5, minute);

const week = (ranges: Record<number, [string, string][]>): WeeklySchedule =>
  emptyWeeklySchedule().map((d) =>
    ranges[d.day] ? { ...d, enabled: true, timeRanges: ranges[d.day]!.map(([start, end]) => ({ start, end })) } : d,
  );

const settings = (over: Partial<SlotSettings>): SlotSettings => ({
  schedule: defaultWeeklySchedule(),
  duration: 30,
  slotInterval: null,
  minimumNotice: 0,
  maxAdvanceDays: 60,
  timeZone: ZONE,
  ...over,
});

const startsOn = (s: SlotSettings, now: number, date: string) =>
  slotsForDate(s, bookingWindow(s, now), date).map((slot) => slot.start);

describe("slots offered for a date", () => {
  it.each([
    ["a 45-minute type by its length", 45, null, ["09:00"]],
    ["a 45-minute type every 15 minutes", 45, 15, ["09:00", "09:15"]],
    ["a 30-minute type every 15 minutes", 30, 15, ["09:00", "09:15", "09:30"]],
    ["a type longer than the window", 90, null, []],
  ])("%s in 09:00–10:00", (_name, duration, slotInterval, starts) => {
    const s = settings({ schedule: week({ 2: [["09:00", "10:00"]] }), duration, slotInterval });
    expect(startsOn(s, at(2, 8), "2026-03-03")).toEqual(starts);
  });

  it("lists two windows of a day in time order with their ends", () => {
    const s = settings({
      schedule: week({
        3: [
          ["13:00", "14:00"],
          ["09:00", "10:00"],
        ],
      }),
      duration: 60,
    });
    expect(slotsForDate(s, bookingWindow(s, at(2, 8)), "2026-03-04")).toEqual([
      { start: "09:00", end: "10:00" },
      { start: "13:00", end: "14:00" },
    ]);
  });

  it("drops what the notice rules out today and offers nothing before today", () => {
    const s = settings({ minimumNotice: 90 });
    // 10:10 + 90 minutes = 11:40: the first start left is 12:00.
    expect(startsOn(s, at(3, 10, 10), "2026-03-03")[0]).toBe("12:00");
    expect(startsOn(s, at(3, 10, 10), "2026-03-02")).toEqual([]);
  });
});

describe("the first available date and slot", () => {
  it.each([
    [
      "notice of 2 hours at 16:30 with a day ending at 17:00 moves to the next enabled day",
      settings({ minimumNotice: 120, schedule: week({ 1: [["09:00", "17:00"]], 3: [["10:00", "12:00"]] }) }),
      at(2, 16, 30),
      { date: "2026-03-04", start: "10:00" },
    ],
    [
      "notice crossing midnight starts the next day at the time it reaches",
      settings({
        minimumNotice: 60,
        schedule: week({ 1: [["09:00", "23:59"]], 2: [["00:00", "03:00"]] }),
      }),
      at(2, 23, 30),
      { date: "2026-03-03", start: "00:30" },
    ],
    [
      "a horizon of 0 days keeps today when the notice leaves a slot",
      settings({ maxAdvanceDays: 0, minimumNotice: 60 }),
      at(2, 10),
      { date: "2026-03-02", start: "11:00" },
    ],
    [
      "a horizon of 0 days gives nothing once today is over",
      settings({ maxAdvanceDays: 0, minimumNotice: 60 }),
      at(2, 16, 30),
      null,
    ],
    [
      "enabled weekdays all beyond the horizon give nothing",
      settings({ maxAdvanceDays: 3, schedule: week({ 6: [["09:00", "17:00"]] }) }),
      at(2, 8),
      null,
    ],
    [
      "a negative horizon counts as 0",
      settings({ maxAdvanceDays: -4 }),
      at(2, 8),
      { date: "2026-03-02", start: "09:00" },
    ],
  ])("%s", (_name, s, now, expected) => {
    const first = firstAvailable(s, now);
    expect(first && { date: first.date, start: first.slot.start }).toEqual(expected);
  });

  it("does not offer a date past the horizon even when its weekday is enabled", () => {
    const s = settings({ maxAdvanceDays: 1 });
    const window = bookingWindow(s, at(2, 8));
    expect(window.latestDate).toBe("2026-03-03");
    expect(slotsForDate(s, window, "2026-03-04")).toEqual([]);
  });
});

describe("slot labels in the viewer's time zone", () => {
  it.each([
    ["the same zone, 12-hour", "2026-03-03", "13:00", ZONE, "12h", "1:00 PM"],
    ["the same zone, 24-hour", "2026-03-03", "00:15", ZONE, "24h", "00:15"],
    ["a viewer three hours behind", "2026-03-03", "09:00", "America/Los_Angeles", "12h", "6:00 AM"],
    ["a viewer in UTC before the clocks change", "2026-03-07", "09:00", "UTC", "24h", "14:00"],
    ["a viewer in UTC on the spring-forward day", "2026-03-08", "09:00", "UTC", "24h", "13:00"],
    ["a viewer ahead across midnight", "2026-03-03", "20:00", "Europe/Paris", "24h", "02:00"],
  ] as const)("%s", (_name, date, time, viewer, format, label) => {
    expect(slotLabel(date, time, ZONE, viewer, format)).toBe(label);
  });
});
