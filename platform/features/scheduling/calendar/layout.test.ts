import { describe, expect, it } from "vitest";
import {
  cellEntries,
  dayStart,
  dragResult,
  instantAt,
  layoutDay,
  layoutMonth,
  moveByDays,
  passedThreshold,
  selectionSpan,
  shiftDay,
  snapMinutes,
  splitIntoDays,
  visibleRange,
  type Piece,
  type Timed,
} from "./layout";

const ZONE = "America/Toronto";
const HOUR = 3_600_000;
const at = (iso: string) => new Date(iso).getTime();
const item = (id: string, start: string, end: string, extra: Partial<Timed> = {}): Timed => ({
  id,
  title: id,
  start: at(start),
  end: at(end),
  ...extra,
});
const piece = (id: string, startMinutes: number, endMinutes: number): Piece => ({
  item: { id, title: id, start: 0, end: 1 },
  day: "2026-06-01",
  dayIndex: 0,
  startMinutes,
  endMinutes,
  isStart: true,
  isEnd: true,
});

describe("visible range", () => {
  it.each([
    ["day", "2026-06-10", "2026-06-10", "2026-06-10", 1, "2026-06-10T04:00:00.000Z", "2026-06-11T03:59:59.999Z"],
    ["week", "2026-06-10", "2026-06-07", "2026-06-13", 7, "2026-06-07T04:00:00.000Z", "2026-06-14T03:59:59.999Z"],
    // The 1st is a Monday: the grid starts on the Sunday before and runs six weeks.
    ["month", "2026-06-20", "2026-05-31", "2026-07-11", 42, "2026-05-31T04:00:00.000Z", "2026-07-12T03:59:59.999Z"],
    // The week holding the spring change starts in standard time and ends in daylight time.
    ["week", "2026-03-10", "2026-03-08", "2026-03-14", 7, "2026-03-08T05:00:00.000Z", "2026-03-15T03:59:59.999Z"],
  ] as const)("%s of %s", (view, anchor, first, last, count, start, end) => {
    const range = visibleRange(view, anchor, ZONE);
    expect([range.days[0], range.days.at(-1), range.days.length]).toEqual([first, last, count]);
    expect([new Date(range.start).toISOString(), new Date(range.end).toISOString()]).toEqual([start, end]);
  });

  it.each([
    ["2026-03-08", 23],
    ["2026-11-01", 25],
    ["2026-06-01", 24],
  ])("%s lasts %i hours in Toronto", (day, hours) => {
    expect((dayStart(shiftDay(day, 1), ZONE) - dayStart(day, ZONE)) / HOUR).toBe(hours);
  });
});

describe("splitting at midnight", () => {
  const week = visibleRange("week", "2026-06-10", ZONE).days;
  const spans = (items: Timed[], days = week) =>
    splitIntoDays(items, days, ZONE).map((p) => [p.item.id, p.day, p.startMinutes, p.endMinutes]);

  it.each<[string, Timed[], unknown[]]>([
    [
      "23:00 to 01:00 becomes two pieces",
      [item("late", "2026-06-10T23:00:00-04:00", "2026-06-11T01:00:00-04:00")],
      [
        ["late", "2026-06-10", 1380, 1440],
        ["late", "2026-06-11", 0, 60],
      ],
    ],
    [
      "an end on midnight stays on its day",
      [item("eve", "2026-06-10T22:00:00-04:00", "2026-06-11T00:00:00-04:00")],
      [["eve", "2026-06-10", 1320, 1440]],
    ],
    [
      "a piece outside the week is cut away",
      [item("long", "2026-06-05T10:00:00-04:00", "2026-06-07T02:00:00-04:00")],
      [["long", "2026-06-07", 0, 120]],
    ],
    [
      "invalid times and an end not after the start are not drawn",
      [
        item("bad", "nonsense", "2026-06-10T10:00:00-04:00"),
        item("backwards", "2026-06-10T10:00:00-04:00", "2026-06-10T09:00:00-04:00"),
        item("empty", "2026-06-10T10:00:00-04:00", "2026-06-10T10:00:00-04:00"),
      ],
      [],
    ],
  ])("%s", (_, items, expected) => expect(spans(items)).toEqual(expected));

  it.each<[string, Timed, unknown[]]>([
    // 01:30 EST to 03:30 EDT is one real hour, drawn against the wall-clock labels.
    [
      "across the missing hour on 8 March",
      item("spring", "2026-03-08T01:30:00-05:00", "2026-03-08T03:30:00-04:00"),
      [["spring", "2026-03-08", 90, 210]],
    ],
    [
      "from 23:00 into the short day",
      item("into", "2026-03-07T23:00:00-05:00", "2026-03-08T04:00:00-04:00"),
      [
        ["into", "2026-03-07", 1380, 1440],
        ["into", "2026-03-08", 0, 240],
      ],
    ],
    [
      "the whole 25-hour day of 1 November",
      item("fall", "2026-11-01T00:00:00-04:00", "2026-11-02T00:00:00-05:00"),
      [["fall", "2026-11-01", 0, 1440]],
    ],
    [
      "late on the long day, after the clock went back",
      item("after", "2026-11-01T22:00:00-05:00", "2026-11-02T01:00:00-05:00"),
      [
        ["after", "2026-11-01", 1320, 1440],
        ["after", "2026-11-02", 0, 60],
      ],
    ],
  ])("%s", (_, it, expected) => {
    const days = ["2026-03-07", "2026-03-08", "2026-11-01", "2026-11-02"];
    expect(spans([it], days)).toEqual(expected);
  });
});

describe("overlap columns", () => {
  const place = (pieces: Piece[]) =>
    Object.fromEntries(layoutDay(pieces).map((p) => [p.item.id, [p.column, +p.left.toFixed(2), +p.width.toFixed(2)]]));

  it.each<[string, Piece[], Record<string, unknown>]>([
    ["one alone takes the whole day", [piece("a", 540, 600)], { a: [0, 0, 100] }],
    ["back to back share a column", [piece("a", 540, 600), piece("b", 600, 660)], { a: [0, 0, 100], b: [0, 0, 100] }],
    [
      "three mutual overlaps take thirds; a fourth overlapping only the first takes half",
      [piece("a", 540, 720), piece("b", 540, 600), piece("c", 570, 630), piece("d", 660, 720)],
      { a: [0, 0, 33.33], b: [1, 33.33, 33.33], c: [2, 66.67, 33.33], d: [1, 50, 50] },
    ],
    [
      "longer first when two start together, whatever the list order",
      [piece("short", 540, 570), piece("long", 540, 660)],
      { long: [0, 0, 50], short: [1, 50, 50] },
    ],
    [
      "a piece shorter than 15 minutes overlaps as 15",
      [piece("tiny", 540, 545), piece("next", 550, 600)],
      { tiny: [0, 0, 50], next: [1, 50, 50] },
    ],
  ])("%s", (_, pieces, expected) => expect(place(pieces)).toEqual(expected));

  it("draws at least 20 px and at least 15 minutes", () => {
    const [p] = layoutDay([piece("tiny", 600, 605)]);
    expect([p.top, p.height]).toEqual([600, 20]);
  });
});

describe("month layout", () => {
  const days = visibleRange("month", "2026-06-15", ZONE).days; // 2026-05-31 .. 2026-07-11
  const bars = (items: Timed[]) =>
    layoutMonth(items, days, ZONE).bars.map((b) => [
      b.item.id,
      b.week,
      b.startColumn,
      b.endColumn,
      b.lane,
      b.startsHere,
    ]);

  it.each<[string, Timed[], unknown[]]>([
    [
      "a meeting from 23:00 to 01:00 is a bar across both days",
      [item("late", "2026-06-10T23:00:00-04:00", "2026-06-11T01:00:00-04:00")],
      [["late", 1, 3, 4, 0, true]],
    ],
    [
      "a bar over a week's end continues in the next row without its start time",
      [item("trip", "2026-06-12T09:00:00-04:00", "2026-06-15T17:00:00-04:00")],
      [
        ["trip", 1, 5, 6, 0, true],
        ["trip", 2, 0, 1, 0, false],
      ],
    ],
    [
      "lanes: longer first, then the first lane free before the start",
      [
        item("b-short", "2026-06-07T09:00:00-04:00", "2026-06-08T09:00:00-04:00"),
        item("a-long", "2026-06-07T09:00:00-04:00", "2026-06-10T09:00:00-04:00"),
        item("c-after", "2026-06-09T09:00:00-04:00", "2026-06-10T09:00:00-04:00"),
        item("d-touching", "2026-06-10T09:00:00-04:00", "2026-06-12T09:00:00-04:00"),
      ],
      [
        ["a-long", 1, 0, 3, 0, true],
        ["b-short", 1, 0, 1, 1, true],
        ["c-after", 1, 2, 3, 1, true],
        ["d-touching", 1, 3, 5, 2, true],
      ],
    ],
    [
      "an all-day appointment of one day is not a bar",
      [item("holiday", "2026-06-10T00:00:00-04:00", "2026-06-10T23:59:59-04:00", { allDay: true })],
      [],
    ],
  ])("%s", (_, items, expected) => expect(bars(items)).toEqual(expected));

  it("lists a day's own entries timed first, then all-day, and folds the rest into more", () => {
    const list = [
      item("Zoo", "2026-06-10T15:00:00-04:00", "2026-06-10T16:00:00-04:00"),
      item("Holiday", "2026-06-10T00:00:00-04:00", "2026-06-10T23:59:59-04:00", { allDay: true }),
      item("Alpha", "2026-06-10T09:00:00-04:00", "2026-06-10T10:00:00-04:00"),
      item("Beta", "2026-06-10T09:00:00-04:00", "2026-06-10T09:30:00-04:00"),
      item("Away", "2026-06-10T00:00:00-04:00", "2026-06-10T23:59:59-04:00", { allDay: true }),
      item("Late", "2026-06-10T21:00:00-04:00", "2026-06-10T22:00:00-04:00"),
      item("Next month", "2026-07-02T10:00:00-04:00", "2026-07-02T11:00:00-04:00"),
      item("Out of grid", "2026-07-20T10:00:00-04:00", "2026-07-20T11:00:00-04:00"),
    ];
    const { cells } = layoutMonth(list, days, ZONE);
    expect(cells.get("2026-06-10")!.map((i) => i.id)).toEqual(["Alpha", "Beta", "Zoo", "Late", "Away", "Holiday"]);
    expect(cells.get("2026-07-02")!.map((i) => i.id)).toEqual(["Next month"]);
    expect([...cells.keys()].sort()).toEqual(["2026-06-10", "2026-07-02"]);
    const folded = cellEntries(cells.get("2026-06-10")!);
    expect([folded.shown.length, folded.more]).toEqual([5, 1]);
    expect(cellEntries([1, 2, 3, 4, 5])).toEqual({ shown: [1, 2, 3, 4, 5], more: 0 });
  });
});

describe("drag arithmetic", () => {
  it.each([
    [0, 0],
    [7, 0],
    [8, 15],
    [22, 15],
    [23, 30],
    [-8, -15],
  ])("%i minutes snap to %i", (minutes, snapped) => expect(snapMinutes(minutes)).toBe(snapped));

  it.each([
    [0, 0, false],
    [5, 0, false],
    [4, 4, false],
    [0, 6, true],
    [-6, 0, true],
    [5, 4, true],
  ])("moving %i,%i px passes the threshold: %s", (dx, dy, passed) => expect(passedThreshold(dx, dy)).toBe(passed));

  const meeting = { start: at("2026-06-10T10:00:00-04:00"), end: at("2026-06-10T11:00:00-04:00") };
  const iso = (r: { start: number; end: number } | null) =>
    r && [new Date(r.start).toISOString(), new Date(r.end).toISOString()];

  it.each([
    ["move 52 minutes later", "move", 0, 52, "2026-06-10T14:45:00.000Z", "2026-06-10T15:45:00.000Z"],
    ["move to the next day and earlier", "move", 1, -60, "2026-06-11T13:00:00.000Z", "2026-06-11T14:00:00.000Z"],
    ["top edge up", "resize-start", 0, -30, "2026-06-10T13:30:00.000Z", "2026-06-10T15:00:00.000Z"],
    // Past the end, the start stops 15 minutes before it.
    ["top edge below the bottom", "resize-start", 0, 120, "2026-06-10T14:45:00.000Z", "2026-06-10T15:00:00.000Z"],
    ["bottom edge down", "resize-end", 0, 45, "2026-06-10T14:00:00.000Z", "2026-06-10T15:45:00.000Z"],
    ["bottom edge above the top", "resize-end", 0, -120, "2026-06-10T14:00:00.000Z", "2026-06-10T14:15:00.000Z"],
    ["bottom edge onto the next day", "resize-end", 1, -600, "2026-06-10T14:00:00.000Z", "2026-06-11T05:00:00.000Z"],
  ] as const)("%s", (_, mode, days, minutes, start, end) => {
    expect(iso(dragResult(meeting, mode, days, minutes, ZONE))).toEqual([start, end]);
  });

  it("a move over the spring change keeps the wall-clock start", () => {
    const saturday = { start: at("2026-03-07T10:00:00-05:00"), end: at("2026-03-07T11:00:00-05:00") };
    expect(iso(dragResult(saturday, "move", 1, 0, ZONE))).toEqual([
      "2026-03-08T14:00:00.000Z",
      "2026-03-08T15:00:00.000Z",
    ]);
  });

  it.each([
    ["one day later", "2026-06-10", "2026-06-11", "2026-06-11T14:00:00.000Z", "2026-06-11T15:00:00.000Z"],
    ["a week earlier", "2026-06-10", "2026-06-03", "2026-06-03T14:00:00.000Z", "2026-06-03T15:00:00.000Z"],
  ])("month move %s keeps the time of day", (_, from, to, start, end) => {
    expect(iso(moveByDays(meeting, from, to, ZONE))).toEqual([start, end]);
  });

  it.each([
    // 10:00 EST on Saturday to Monday is 10:00 EDT: 47 hours later, not 48.
    ["into daylight time", "2026-03-07T10:00:00-05:00", "2026-03-07", "2026-03-09", "2026-03-09T14:00:00.000Z"],
    ["into standard time", "2026-10-31T10:00:00-04:00", "2026-10-31", "2026-11-02", "2026-11-02T15:00:00.000Z"],
  ])("month move %s keeps the wall time", (_, start, from, to, expected) => {
    const moved = moveByDays({ start: at(start), end: at(start) + HOUR }, from, to, ZONE)!;
    expect(new Date(moved.start).toISOString()).toBe(expected);
  });

  it("a month drop on its own day moves nothing", () => {
    expect(moveByDays(meeting, "2026-06-10", "2026-06-10", ZONE)).toBeNull();
  });

  it.each([
    ["downwards", { day: "2026-06-10", minutes: 544 }, { day: "2026-06-10", minutes: 661 }, "13:00", "15:00"],
    ["upwards", { day: "2026-06-10", minutes: 661 }, { day: "2026-06-10", minutes: 544 }, "13:00", "15:00"],
    [
      "too short grows to 15 minutes",
      { day: "2026-06-10", minutes: 600 },
      { day: "2026-06-10", minutes: 603 },
      "14:00",
      "14:15",
    ],
    [
      "across days backwards",
      { day: "2026-06-11", minutes: 60 },
      { day: "2026-06-09", minutes: 1380 },
      "03:00",
      "05:00",
    ],
  ])("selection %s", (_, from, to, start, end) => {
    const span = selectionSpan(from, to, ZONE);
    expect([new Date(span.start).toISOString().slice(11, 16), new Date(span.end).toISOString().slice(11, 16)]).toEqual([
      start,
      end,
    ]);
  });

  it("an instant on the missing hour falls after the change", () => {
    expect(new Date(instantAt("2026-03-08", 150, ZONE)).toISOString()).toBe("2026-03-08T07:30:00.000Z");
  });
});
