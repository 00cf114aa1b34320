import { afterAll, describe, expect, it } from "vitest";
import { activityGrid, activityLevel, cellTooltip, dayKey, type ActivityCell } from "./activity-grid";

// East of UTC with summer time: a local midnight is the previous day in UTC, and the year
// holds a 23-hour and a 25-hour day. Set before the tables below make their dates.
const zone = process.env.TZ;
process.env.TZ = "Europe/Berlin";
afterAll(() => {
  process.env.TZ = zone;
});

const local = (y: number, m: number, d: number, h = 0) => new Date(y, m - 1, d, h);
const cells = (weeks: (ActivityCell | null)[][]) => weeks.flat().filter((c): c is ActivityCell => c !== null);

describe("the activity year's layout", () => {
  it.each([
    // today, first day, columns, cells in the last column
    ["a Wednesday", local(2026, 3, 4, 15), "2025-03-02", 53, 4],
    ["a Saturday", local(2026, 3, 7), "2025-03-02", 53, 7],
    ["a Sunday", local(2026, 3, 8, 23), "2025-03-09", 53, 1],
  ])("today %s starts on the Sunday on or before 364 days back", (_, today, first, columns, lastFilled) => {
    const { weeks } = activityGrid([], today);
    expect(weeks).toHaveLength(columns);
    expect(weeks[0][0]?.key).toBe(first);
    expect(weeks.every((w) => w.length === 7)).toBe(true);
    const last = weeks[weeks.length - 1];
    expect(last.filter(Boolean)).toHaveLength(lastFilled);
    expect(last[lastFilled - 1]?.key).toBe(dayKey(today));
    // Every column runs Sunday to Saturday.
    for (const week of weeks) week.forEach((cell, row) => cell && expect(cell.date.getDay()).toBe(row));
  });

  it("keeps one cell per local day through both clock changes, keyed by the local date", () => {
    const { weeks } = activityGrid(
      [
        { date: "2025-03-30", count: 2 },
        { date: "2025-10-26", count: 5 },
        { date: "2026-03-04", count: 1 },
      ],
      local(2026, 3, 4, 0),
    );
    const days = cells(weeks);
    expect(days).toHaveLength(368);
    days.forEach((cell, i) => {
      expect(cell.date.getHours()).toBe(0);
      if (i > 0) expect(cell.date.getDate()).not.toBe(days[i - 1].date.getDate());
    });
    expect(new Set(days.map((c) => c.key)).size).toBe(368);
    const byKey = Object.fromEntries(days.map((c) => [c.key, c.count]));
    expect(byKey["2025-03-30"]).toBe(2);
    expect(byKey["2025-10-26"]).toBe(5);
    expect(days[days.length - 1]).toMatchObject({ key: "2026-03-04", count: 1 });
  });

  it("letters the columns where a new month starts", () => {
    const { monthLabels } = activityGrid([], local(2026, 3, 4));
    expect(monthLabels.map((l) => l.letter).join("")).toBe("MAMJJASONDJFM");
    expect(monthLabels.slice(0, 3)).toEqual([
      { column: 0, letter: "M" },
      { column: 5, letter: "A" },
      { column: 9, letter: "M" },
    ]);
    // The last column starts on Sunday 1 March.
    expect(monthLabels[monthLabels.length - 1]).toEqual({ column: 52, letter: "M" });
  });

  it("a missing daily activity draws an empty year", () => {
    const days = cells(activityGrid(undefined, local(2026, 3, 4)).weeks);
    expect(days.every((c) => c.count === 0 && c.level === 0)).toBe(true);
  });
});

describe("a day's shade", () => {
  it.each([
    [3, 0, 0],
    [3, 1, 1],
    [3, 2, 2],
    [3, 3, 3],
    [4, 4, 4],
    [0, 0, 0],
    [100, 25, 1],
    [100, 26, 2],
    [100, 50, 2],
    [100, 75, 3],
    [100, 76, 4],
    [5, 5, 4],
    [5, 1, 1],
  ])("max %i, count %i → level %i", (max, count, level) => {
    expect(activityLevel(count, max)).toBe(level);
  });

  it("is measured against the busiest day shown", () => {
    const days = cells(
      activityGrid(
        [
          { date: "2026-03-01", count: 100 },
          { date: "2026-03-02", count: 50 },
          { date: "2026-03-03", count: 51 },
          // Outside the year: neither shown nor counted as the busiest day.
          { date: "2024-01-01", count: 1000 },
        ],
        local(2026, 3, 4),
      ).weeks,
    );
    expect(days.slice(-4).map((c) => c.level)).toEqual([4, 2, 3, 0]);
  });
});

describe("a day's tooltip", () => {
  it.each([
    [1, "1 contact reached on Mar 4, 2026"],
    [2, "2 contacts reached on Mar 4, 2026"],
    [0, "0 contacts reached on Mar 4, 2026"],
  ])("%i", (count, text) => {
    expect(cellTooltip({ count, date: local(2026, 3, 4) })).toBe(text);
  });
});
