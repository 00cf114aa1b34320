import { describe, expect, it } from "vitest";
import { formatDate, formatDateTime, formatRelative, formatTime, toDate } from "./formatting";
import { homeViewRoute } from "./preference-options";

// Built from local fields so the expectations hold in any zone the tests run in.
const afternoon = new Date(2026, 2, 5, 14, 7);

describe("formatDate", () => {
  it.each([
    ["MM/DD/YYYY", "03/05/2026"],
    ["DD/MM/YYYY", "05/03/2026"],
    ["YYYY-MM-DD", "2026-03-05"],
    ["DD-MM-YYYY", "05-03-2026"],
    ["YYYY/MM/DD", "2026/03/05"],
    ["MMM DD, YYYY", "Mar 05, 2026"],
    ["DD MMM YYYY", "05 Mar 2026"],
    ["dd.MM.yyyy", "03/05/2026"],
    [undefined, "03/05/2026"],
  ])("label %s gives %s", (dateFormat, expected) => {
    expect(formatDate(afternoon, { dateFormat })).toBe(expected);
  });
});

describe("formatTime", () => {
  it.each([
    ["12h", "2:07 PM"],
    ["24h", "14:07"],
    ["military", "2:07 PM"],
    [undefined, "2:07 PM"],
  ])("format %s gives %s", (timeFormat, expected) => {
    expect(formatTime(afternoon, { timeFormat })).toBe(expected);
  });

  it("shows midnight as 12 AM and 00 in the two formats", () => {
    const midnight = new Date(2026, 0, 1, 0, 0);
    expect(formatTime(midnight, { timeFormat: "12h" })).toBe("12:00 AM");
    expect(formatTime(midnight, { timeFormat: "24h" })).toBe("00:00");
  });
});

describe("formatDateTime across time zones", () => {
  // 03:30 UTC on 5 March is still the evening of 4 March in Toronto.
  const nearMidnightUtc = "2026-03-05T03:30:00Z";
  it.each([
    ["America/Toronto", {}, "03/04/2026 10:30 PM"],
    ["America/Toronto", { dateFormat: "DD MMM YYYY", timeFormat: "24h" }, "04 Mar 2026 22:30"],
    ["UTC", { dateFormat: "YYYY-MM-DD", timeFormat: "24h" }, "2026-03-05 03:30"],
    ["Asia/Kolkata", { dateFormat: "DD/MM/YYYY" }, "05/03/2026 9:00 AM"],
    ["Pacific/Honolulu", { dateFormat: "MMM DD, YYYY" }, "Mar 04, 2026 5:30 PM"],
    ["Pacific/Tongatapu", { timeFormat: "24h" }, "03/05/2026 16:30"],
  ])("in %s with %o", (timeZone, preferences, expected) => {
    expect(formatDateTime(nearMidnightUtc, preferences, { timeZone })).toBe(expected);
  });

  it("keeps the date of a zone that crossed midnight ahead of UTC", () => {
    expect(formatDate("2026-03-04T23:45:00Z", {}, { timeZone: "Europe/Paris" })).toBe("03/05/2026");
    expect(formatDate("2026-03-04T23:45:00Z", {}, { timeZone: "America/Los_Angeles" })).toBe("03/04/2026");
  });

  it("follows daylight saving time of the zone", () => {
    // Same UTC hour, either side of the change in New York (8 March 2026).
    expect(formatTime("2026-03-07T15:00:00Z", {}, { timeZone: "America/New_York" })).toBe("10:00 AM");
    expect(formatTime("2026-03-09T15:00:00Z", {}, { timeZone: "America/New_York" })).toBe("11:00 AM");
  });
});

describe("reading values", () => {
  it.each([
    ["an ISO text with zone", "2026-03-05T03:30:00Z", true],
    ["a bare day", "2026-03-05", true],
    ["a timestamp number", Date.UTC(2026, 2, 5), true],
    ["an empty text", "", false],
    ["words", "not a date", false],
    ["null", null, false],
  ])("%s", (_name, value, readable) => {
    expect(toDate(value) !== null).toBe(readable);
  });

  it("reads a bare day as that local day, not UTC midnight", () => {
    expect(formatDate("2026-03-05")).toBe("03/05/2026");
  });

  it("gives empty text rather than throwing for an unreadable value", () => {
    expect(formatDate("garbage")).toBe("");
    expect(formatDateTime(undefined)).toBe("");
    expect(formatRelative("garbage")).toBe("");
  });
});

describe("formatRelative", () => {
  const now = new Date("2026-03-05T12:00:00Z");
  it.each([
    ["2026-03-05T11:55:00Z", "5 minutes ago"],
    ["2026-03-07T12:00:00Z", "in 2 days"],
    ["2026-03-05T10:00:00Z", "about 2 hours ago"],
    [new Date("2026-03-05T11:59:50Z"), "less than a minute ago"],
  ])("%s is %s", (value, expected) => {
    expect(formatRelative(value, now)).toBe(expected);
  });
});

describe("homeViewRoute", () => {
  it.each([
    ["/up-next", "/up-next"],
    ["contacts", "/contacts"],
    ["opportunities", "/opportunities"],
    ["tasks", "/tasks"],
    ["schedules", "/schedules"],
    ["outbound", "/outbound"],
    ["analytics", "/up-next"],
    ["inbox", "/up-next"],
    ["/contacts", "/up-next"],
    [undefined, "/up-next"],
  ])("%s opens %s", (value, route) => {
    expect(homeViewRoute(value)).toBe(route);
  });
});
