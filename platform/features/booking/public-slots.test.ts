import { describe, expect, it } from "vitest";
import { emptyWeeklySchedule } from "@/components/weekly-schedule-editor";
import { offeredSlots, slotsByVisitorDate, windowsOfDate, type OfferSettings } from "./public-slots";

// Monday 2 March 2026, 08:00 in Toronto (UTC-5 until the 8th).
const NOW = Date.UTC(2026, 2, 2, 13, 0);
const at = (day: number, hour: number, minute = 0) => Date.UTC(2026, 2, day, hour + 5, minute);
const hhmm = (ms: number) => new Date(ms - 5 * 3_600_000).toISOString().slice(11, 16);
const tuesdayNineToEleven = emptyWeeklySchedule().map((d) =>
  d.day === 2 ? { ...d, enabled: true, timeRanges: [{ start: "09:00", end: "11:00" }] } : d,
);

const offer = (over: Partial<OfferSettings> = {}): OfferSettings => ({
  schedule: tuesdayNineToEleven,
  duration: 30,
  slotInterval: null,
  minimumNotice: 0,
  maxAdvanceDays: 2,
  timeZone: "America/Toronto",
  bufferBefore: 0,
  bufferAfter: 0,
  exceptions: [],
  busy: [],
  advisorCount: 1,
  ...over,
});

const startsOn3March = (settings: OfferSettings) =>
  offeredSlots(settings, NOW)
    .filter((s) => s.start >= at(3, 0) && s.start < at(4, 0))
    .map((s) => hhmm(s.start));

describe("offered slots", () => {
  it("offers the weekday's grid within notice and horizon, as instants of the workspace zone", () => {
    const slots = offeredSlots(offer(), NOW);
    expect(slots.map((s) => [s.start, s.end])).toEqual([
      [at(3, 9), at(3, 9, 30)],
      [at(3, 9, 30), at(3, 10)],
      [at(3, 10), at(3, 10, 30)],
      [at(3, 10, 30), at(3, 11)],
    ]);
    // A horizon ending on Monday leaves Tuesday out; a notice reaching past Tuesday's window too.
    expect(offeredSlots(offer({ maxAdvanceDays: 0 }), NOW)).toEqual([]);
    expect(startsOn3March(offer({ minimumNotice: 26 * 60 + 30 }))).toEqual(["10:30"]);
  });

  type Case = [name: string, over: Partial<OfferSettings>, expected: string[]];
  it.each<Case>([
    ["an unavailable date without times is closed", { exceptions: [{ date: "2026-03-03", isAvailable: false }] }, []],
    [
      "an unavailable part takes out the slots it touches",
      { exceptions: [{ date: "2026-03-03", isAvailable: false, startTime: "09:15", endTime: "10:00" }] },
      ["10:00", "10:30"],
    ],
    [
      "an available date with times has only its own window",
      { exceptions: [{ date: "2026-03-03", isAvailable: true, startTime: "14:00", endTime: "15:00" }] },
      ["14:00", "14:30"],
    ],
    [
      "an exception of another date changes nothing",
      { exceptions: [{ date: "2026-03-04", isAvailable: false }] },
      ["09:00", "09:30", "10:00", "10:30"],
    ],
    [
      "an advisor's meeting takes its slot; one that ends as a slot starts does not",
      { busy: [{ start: at(3, 9, 10), end: at(3, 9, 30), advisor: "a" }] },
      ["09:30", "10:00", "10:30"],
    ],
    [
      "buffers keep the free time around a meeting",
      { busy: [{ start: at(3, 10), end: at(3, 10, 30), advisor: "a" }], bufferBefore: 15, bufferAfter: 5 },
      ["09:00"],
    ],
    [
      "a slot stays open while one advisor is free",
      {
        advisorCount: 2,
        busy: [
          { start: at(3, 9), end: at(3, 10), advisor: "a" },
          { start: at(3, 9, 30), end: at(3, 11), advisor: "b" },
        ],
      },
      ["09:00", "10:00", "10:30"],
    ],
    ["with no advisor to take it nothing is offered", { advisorCount: 0 }, []],
    [
      "an advisor with nothing booked is always free",
      { advisorCount: 2, busy: [{ start: at(3, 9), end: at(3, 11), advisor: "a" }] },
      ["09:00", "09:30", "10:00", "10:30"],
    ],
  ])("%s", (_name, over, expected) => {
    expect(startsOn3March(offer(over))).toEqual(expected);
  });

  it("spells the same rules for the date's windows as the service", () => {
    const exceptions = [
      { date: "2026-03-03", isAvailable: true, startTime: "08:00", endTime: "09:00" },
      { date: "2026-03-03", isAvailable: true, startTime: "13:00", endTime: "14:00" },
      // Without times an available exception leaves the weekday's windows as they are.
      { date: "2026-03-10", isAvailable: true },
    ];
    expect(windowsOfDate(tuesdayNineToEleven, exceptions, "2026-03-03").open).toEqual([
      { start: "08:00", end: "09:00" },
      { start: "13:00", end: "14:00" },
    ]);
    expect(windowsOfDate(tuesdayNineToEleven, exceptions, "2026-03-10").open).toEqual([
      { start: "09:00", end: "11:00" },
    ]);
  });
});

describe("slots by the visitor's dates", () => {
  it("puts a slot on the date it falls on where the visitor is", () => {
    const late = emptyWeeklySchedule().map((d) =>
      d.day === 2
        ? {
            ...d,
            enabled: true,
            timeRanges: [
              { start: "09:00", end: "09:30" },
              { start: "20:00", end: "20:30" },
            ],
          }
        : d,
    );
    const slots = offeredSlots(offer({ schedule: late }), NOW);
    // 09:00 in Toronto is 23:00 in Tokyo on the same day; 20:00 is 10:00 the next morning.
    const tokyo = slotsByVisitorDate(slots, "Asia/Tokyo");
    expect([...tokyo.keys()]).toEqual(["2026-03-03", "2026-03-04"]);
    expect(tokyo.get("2026-03-04")!.map((s) => s.start)).toEqual([at(3, 20)]);
    expect([...slotsByVisitorDate(slots, "America/Toronto").keys()]).toEqual(["2026-03-03"]);
  });
});
