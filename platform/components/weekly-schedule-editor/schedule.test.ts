import { describe, expect, it } from "vitest";
import {
  QUARTER_HOURS,
  addRange,
  businessHoursToSchedule,
  copyDayTo,
  defaultWeeklySchedule,
  emptyWeeklySchedule,
  formatTimeOfDay,
  rulesToSchedule,
  scheduleProblem,
  scheduleToBusinessHours,
  scheduleToRules,
  setDayEnabled,
  type WeeklySchedule,
} from "./schedule";

const enabledDays = (schedule: WeeklySchedule) => schedule.filter((d) => d.enabled).map((d) => d.day);

describe("business hours and the editor's schedule", () => {
  it.each([
    ["null", null],
    ["no schedule", {}],
    ["an empty schedule", { schedule: [] }],
  ])("%s shows the default week", (_name, stored) => {
    expect(businessHoursToSchedule(stored)).toEqual(defaultWeeklySchedule());
  });

  it("enables every day with a range and lists its ranges by start time", () => {
    const schedule = businessHoursToSchedule({
      schedule: [
        { day: 3, start: "13:00", end: "17:00" },
        { day: 0, start: "10:00", end: "14:00" },
        { day: 3, start: "08:30", end: "12:00" },
        { day: 9, start: "09:00", end: "17:00" },
      ],
    });
    expect(enabledDays(schedule)).toEqual([0, 3]);
    expect(schedule[3]!.timeRanges).toEqual([
      { start: "08:30", end: "12:00" },
      { start: "13:00", end: "17:00" },
    ]);
    expect(schedule[1]).toEqual({ day: 1, enabled: false, timeRanges: [] });
  });

  it("saves enabled days only, day by day from Sunday, keeping hidden ranges out", () => {
    let schedule = defaultWeeklySchedule();
    schedule = setDayEnabled(schedule, 6, true);
    schedule = setDayEnabled(schedule, 2, false);
    schedule = addRange(schedule, 1);
    expect(scheduleToBusinessHours(schedule).schedule).toEqual([
      { day: 1, start: "09:00", end: "17:00" },
      { day: 1, start: "17:00", end: "18:00" },
      { day: 3, start: "09:00", end: "17:00" },
      { day: 4, start: "09:00", end: "17:00" },
      { day: 5, start: "09:00", end: "17:00" },
      { day: 6, start: "09:00", end: "17:00" },
    ]);
  });

  it("round-trips stored hours in canonical order", () => {
    const stored = {
      schedule: [
        { day: 0, start: "10:00", end: "12:00" },
        { day: 2, start: "08:00", end: "11:00" },
        { day: 2, start: "12:00", end: "18:15" },
        { day: 6, start: "22:00", end: "02:00" },
      ],
    };
    expect(scheduleToBusinessHours(businessHoursToSchedule(stored))).toEqual(stored);
  });

  it("gives an empty schedule when every day is off", () => {
    const allOff = defaultWeeklySchedule().map((d) => ({ ...d, enabled: false }));
    expect(scheduleToBusinessHours(allOff)).toEqual({ schedule: [] });
  });
});

describe("availability rules and the schedule", () => {
  it("merges windows shared by several days and splits a day with two windows", () => {
    let schedule = emptyWeeklySchedule();
    for (const day of [1, 3, 5]) schedule = setDayEnabled(schedule, day, true);
    schedule = schedule.map((d) => (d.enabled ? { ...d, timeRanges: [{ start: "09:00", end: "12:00" }] } : d));
    schedule[3] = { ...schedule[3]!, timeRanges: [...schedule[3]!.timeRanges, { start: "13:00", end: "17:00" }] };
    expect(scheduleToRules(schedule)).toEqual([
      { days: [1, 3, 5], startTime: "09:00", endTime: "12:00", isActive: true },
      { days: [3], startTime: "13:00", endTime: "17:00", isActive: true },
    ]);
  });

  it("ignores inactive rules and weekdays outside 0 to 6", () => {
    const schedule = rulesToSchedule([
      { days: [1, 7], startTime: "09:00", endTime: "17:00", isActive: true },
      { days: [2], startTime: "09:00", endTime: "17:00", isActive: false },
      { days: [1], startTime: "07:00", endTime: "08:00" },
    ]);
    expect(enabledDays(schedule)).toEqual([1]);
    expect(schedule[1]!.timeRanges.map((r) => r.start)).toEqual(["07:00", "09:00"]);
  });

  it("saves no rules when every day is off, and a reversed window as entered", () => {
    expect(scheduleToRules(emptyWeeklySchedule())).toEqual([]);
    const reversed = setDayEnabled(emptyWeeklySchedule(), 4, true).map((d) =>
      d.day === 4 ? { ...d, timeRanges: [{ start: "17:00", end: "09:00" }] } : d,
    );
    expect(scheduleToRules(reversed)).toEqual([{ days: [4], startTime: "17:00", endTime: "09:00", isActive: true }]);
  });
});

describe("editing the schedule", () => {
  it("restores a day's former windows when switched off and on again", () => {
    let schedule = addRange(defaultWeeklySchedule(), 2);
    const before = schedule[2]!.timeRanges;
    schedule = setDayEnabled(schedule, 2, false);
    expect(schedule[2]!.timeRanges).toEqual(before);
    schedule = setDayEnabled(schedule, 2, true);
    expect(schedule[2]).toEqual({ day: 2, enabled: true, timeRanges: before });
  });

  it("gives a day switched on without ranges 09:00 to 17:00", () => {
    expect(setDayEnabled(defaultWeeklySchedule(), 0, true)[0]!.timeRanges).toEqual([{ start: "09:00", end: "17:00" }]);
  });

  it.each([
    ["an hour after the last range", [{ start: "08:00", end: "12:30" }], { start: "12:30", end: "13:30" }],
    [
      "after a range ending at 17:00, never empty",
      [{ start: "09:00", end: "17:00" }],
      { start: "17:00", end: "18:00" },
    ],
    ["ending at 23:45 at the latest", [{ start: "20:00", end: "23:15" }], { start: "23:15", end: "23:45" }],
    ["at 09:00 when there is none", [], { start: "09:00", end: "17:00" }],
  ])("adds a range %s", (_name, ranges, added) => {
    const schedule = emptyWeeklySchedule().map((d) => (d.day === 1 ? { ...d, enabled: true, timeRanges: ranges } : d));
    expect(addRange(schedule, 1)[1]!.timeRanges.at(-1)).toEqual(added);
  });

  it("copies a day's flag and ranges to the ticked days without sharing them", () => {
    const source = addRange(defaultWeeklySchedule(), 1);
    const copied = copyDayTo(source, 1, [0, 6]);
    expect(copied[0]).toEqual({ ...source[1], day: 0 });
    expect(copied[6]).toEqual({ ...source[1], day: 6 });
    expect(copied[0]!.timeRanges[0]).not.toBe(source[1]!.timeRanges[0]);
    expect(copied[2]).toBe(source[2]);
    // Copying a switched-off day switches the targets off.
    expect(copyDayTo(source, 0, [3])[3]!.enabled).toBe(false);
  });
});

describe("time labels", () => {
  it("offers the 96 quarter hours of a day", () => {
    expect(QUARTER_HOURS).toHaveLength(96);
    expect([QUARTER_HOURS[0], QUARTER_HOURS[1], QUARTER_HOURS[95]]).toEqual(["00:00", "00:15", "23:45"]);
  });

  it.each([
    ["00:00", "12:00 AM", "00:00"],
    ["09:15", "9:15 AM", "09:15"],
    ["12:00", "12:00 PM", "12:00"],
    ["13:00", "1:00 PM", "13:00"],
    ["23:45", "11:45 PM", "23:45"],
  ])("%s reads %s and %s", (time, twelve, twentyFour) => {
    expect(formatTimeOfDay(time, "12h")).toBe(twelve);
    expect(formatTimeOfDay(time, "24h")).toBe(twentyFour);
  });
});

describe("refusing a schedule that cannot be saved", () => {
  const withMonday = (ranges: { start: string; end: string }[], enabled = true) =>
    emptyWeeklySchedule().map((d) => (d.day === 1 ? { ...d, enabled, timeRanges: ranges } : d));

  it.each([
    ["an empty range", [{ start: "17:00", end: "17:00" }], "Monday: the range 17:00–17:00 must end after it starts."],
    ["a reversed range", [{ start: "17:00", end: "09:00" }], "Monday: the range 17:00–09:00 must end after it starts."],
    [
      "overlapping ranges, whatever their order",
      [
        { start: "13:00", end: "17:00" },
        { start: "09:00", end: "13:30" },
      ],
      "Monday: the ranges 09:00–13:30 and 13:00–17:00 overlap.",
    ],
  ])("refuses %s", (_name, ranges, message) => {
    expect(scheduleProblem(withMonday(ranges))).toBe(message);
  });

  it("accepts touching ranges, the default week and faults hidden on a day switched off", () => {
    expect(
      scheduleProblem(
        withMonday([
          { start: "09:00", end: "12:00" },
          { start: "12:00", end: "13:00" },
        ]),
      ),
    ).toBeNull();
    expect(scheduleProblem(defaultWeeklySchedule())).toBeNull();
    expect(scheduleProblem(withMonday([{ start: "17:00", end: "09:00" }], false))).toBeNull();
  });
});
