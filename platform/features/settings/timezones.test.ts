import { describe, expect, it } from "vitest";
import { TIMEZONE_NAMES, buildTimezoneOptions, describeTimezone, filterTimezones, timezoneLabel } from "./timezones";
import { locationChange, normalizeLocation } from "./location";

describe("time zone list", () => {
  it("holds 74 distinct zones the runtime knows, west to east", () => {
    expect(TIMEZONE_NAMES).toHaveLength(74);
    expect(new Set(TIMEZONE_NAMES).size).toBe(74);
    for (const zone of TIMEZONE_NAMES) {
      expect(() => new Intl.DateTimeFormat("en-US", { timeZone: zone })).not.toThrow();
    }
    expect(TIMEZONE_NAMES.slice(0, 3)).toEqual(["Pacific/Midway", "Pacific/Honolulu", "America/Anchorage"]);
    expect(TIMEZONE_NAMES.slice(-3)).toEqual(["Pacific/Auckland", "Pacific/Fiji", "Pacific/Tongatapu"]);
    for (const zone of ["America/Toronto", "Europe/London", "Asia/Kolkata", "Australia/Sydney"]) {
      expect(TIMEZONE_NAMES).toContain(zone);
    }
  });

  const january = new Date("2026-01-15T12:00:00Z");
  it.each([
    ["America/Toronto", "GMT-05:00 Eastern Standard Time — Toronto"],
    ["Europe/London", "GMT+00:00 Greenwich Mean Time — London"],
    ["Asia/Kolkata", "GMT+05:30 India Standard Time — Kolkata"],
    ["America/St_Johns", "GMT-03:30 Newfoundland Standard Time — St Johns"],
    ["America/Argentina/Buenos_Aires", "GMT-03:00 Argentina Standard Time — Buenos Aires"],
  ])("labels %s", (zone, label) => {
    expect(timezoneLabel(zone, january)).toBe(label);
  });

  it("labels with the offset in force at the time of loading", () => {
    expect(timezoneLabel("America/Toronto", new Date("2026-07-15T12:00:00Z"))).toMatch(/^GMT-04:00 /);
  });

  const options = buildTimezoneOptions(january);
  it.each([
    ["toronto", ["America/Toronto"]],
    ["INDIA", ["Asia/Kolkata"]],
    ["america/st_", ["America/St_Johns"]],
    ["gmt+05:45", ["Asia/Kathmandu"]],
    ["no such place", []],
  ])("search %s finds %o", (search, zones) => {
    expect(filterTimezones(search, options).map((option) => option.value)).toEqual(zones);
  });

  it("finds every zone with an empty search", () => {
    expect(filterTimezones("  ", options)).toHaveLength(74);
  });

  it("describes a zone outside the list by its IANA name", () => {
    expect(describeTimezone("America/Boise", options)).toBe("America/Boise");
    expect(describeTimezone("Asia/Tokyo", options)).toBe("GMT+09:00 Japan Standard Time — Tokyo");
  });
});

describe("location", () => {
  it.each([
    ["12 Main St\nSpringfield", "12 Main St Springfield"],
    ["12 Main St\r\n\r\n\nSpringfield", "12 Main St Springfield"],
    ["  padded \n", "padded"],
    ["\n\n", ""],
    ["one line", "one line"],
  ])("%j becomes %j", (input, output) => {
    expect(normalizeLocation(input)).toBe(output);
  });

  it.each([
    ["unchanged text sends nothing", "12 Main St", "12 Main St", null],
    ["only a trailing line break sends nothing", "12 Main St\n", "12 Main St", null],
    ["blank against nothing stored sends nothing", "  ", undefined, null],
    ["two lines save one", "12 Main St\nSpringfield", "12 Main St", "12 Main St Springfield"],
    ["clearing saves empty text", "", "12 Main St", ""],
  ])("%s", (_name, edited, stored, change) => {
    expect(locationChange(edited, stored)).toBe(change);
  });
});
