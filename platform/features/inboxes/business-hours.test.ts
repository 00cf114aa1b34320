import { describe, expect, it } from "vitest";
import { isAgentActive, isWithinBusinessHours, timeToMinutes } from "./business-hours";

const weekdays9to5 = { schedule: [1, 2, 3, 4, 5].map((day) => ({ day, start: "09:00", end: "17:00" })) };

describe("timeToMinutes", () => {
  it.each([
    ["09:30", 570],
    ["9", 540],
    ["", 0],
    ["23:45", 1425],
    ["xx:15", 15],
  ])("%s is %i minutes", (text, minutes) => expect(timeToMinutes(text)).toBe(minutes));
});

describe("isWithinBusinessHours", () => {
  it.each([null, undefined, {}, { schedule: [] }, { schedule: null }])("%j places no restriction", (hours) => {
    expect(isWithinBusinessHours(hours, "America/Toronto", new Date("2026-12-13T03:00:00Z"))).toBe(true);
  });

  // 2026-12-14 is a Monday; Toronto is UTC-5, Tokyo UTC+9, Kolkata UTC+5:30 in December.
  it.each([
    { at: "2026-12-14T14:00:00Z", zone: "America/Toronto", open: true, why: "Monday 09:00, the opening minute" },
    { at: "2026-12-14T13:59:00Z", zone: "America/Toronto", open: false, why: "Monday 08:59" },
    { at: "2026-12-14T22:00:00Z", zone: "America/Toronto", open: true, why: "Monday 17:00, the closing minute" },
    { at: "2026-12-14T22:01:00Z", zone: "America/Toronto", open: false, why: "Monday 17:01" },
    { at: "2026-12-14T14:00:00Z", zone: "UTC", open: true, why: "Monday 14:00 in UTC" },
    { at: "2026-12-14T14:00:00Z", zone: "Asia/Tokyo", open: false, why: "already Monday 23:00 in Tokyo" },
    { at: "2026-12-14T00:30:00Z", zone: "Asia/Tokyo", open: true, why: "Monday 09:30 in Tokyo, Sunday in UTC" },
    { at: "2026-12-14T03:30:00Z", zone: "Asia/Kolkata", open: true, why: "Monday 09:00 on a half-hour offset" },
    { at: "2026-12-19T15:00:00Z", zone: "America/Toronto", open: false, why: "Saturday has no ranges" },
  ])("$why → $open", ({ at, zone, open }) => {
    expect(isWithinBusinessHours(weekdays9to5, zone, new Date(at))).toBe(open);
  });

  it("uses the workspace's weekday when the computer's clock is still on the day before", () => {
    // Monday 23:30 in Toronto is Tuesday 13:30 in Tokyo: Tuesday's range applies there.
    const tuesdayOnly = { schedule: [{ day: 2, start: "13:00", end: "14:00" }] };
    const at = new Date("2026-12-15T04:30:00Z");
    expect(isWithinBusinessHours(tuesdayOnly, "America/Toronto", at)).toBe(false);
    expect(isWithinBusinessHours(tuesdayOnly, "Asia/Tokyo", at)).toBe(true);
  });

  it.each([
    ["2026-12-14T03:00:00Z", "Monday 22:00"],
    ["2026-12-14T06:00:00Z", "Monday 01:00"],
    ["2026-12-14T12:00:00Z", "Monday 07:00"],
  ])("a range crossing midnight matches no minute (%s, %s in UTC-5)", (at) => {
    const night = { schedule: [{ day: 1, start: "22:00", end: "02:00" }] };
    expect(isWithinBusinessHours(night, "America/Toronto", new Date(at))).toBe(false);
  });

  it("a range ending at 23:45 covers 23:45 and not 23:46", () => {
    const late = { schedule: [{ day: 1, start: "20:00", end: "23:45" }] };
    expect(isWithinBusinessHours(late, "UTC", new Date("2026-12-14T23:45:00Z"))).toBe(true);
    expect(isWithinBusinessHours(late, "UTC", new Date("2026-12-14T23:46:00Z"))).toBe(false);
    expect(isWithinBusinessHours(late, "UTC", new Date("2026-12-14T23:59:00Z"))).toBe(false);
  });
});

describe("isAgentActive", () => {
  const sunday = new Date("2026-12-13T15:00:00Z");
  it.each([
    { inbox: { agentTrafficPercent: 0, businessHours: null }, active: false },
    { inbox: { agentTrafficPercent: 0, businessHours: weekdays9to5 }, active: false },
    { inbox: { agentTrafficPercent: 5, businessHours: null }, active: true },
    { inbox: { agentTrafficPercent: 100, businessHours: weekdays9to5 }, active: false },
    { inbox: { businessHours: null }, active: true },
  ])("$inbox.agentTrafficPercent % → $active", ({ inbox, active }) => {
    expect(isAgentActive(inbox, "America/Toronto", sunday)).toBe(active);
  });
});
