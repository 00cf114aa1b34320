import { describe, expect, it } from "vitest";
import { barSegments, breakdownEntries, segmentTooltip } from "./breakdown";

describe("the status breakdown", () => {
  it("lists the six statuses in order with their shares, whatever order the service answers in", () => {
    const entries = breakdownEntries([
      { status: "skipped", count: 1 },
      { status: "completed", count: 3 },
      { status: "pending", count: 4 },
      { status: "bogus", count: 92 },
    ]);
    expect(entries.map((e) => [e.status, e.count, e.share])).toEqual([
      ["completed", 3, 37.5],
      ["in_progress", 0, 0],
      ["pending", 4, 50],
      ["unreachable", 0, 0],
      ["failed", 0, 0],
      ["skipped", 1, 12.5],
    ]);
    expect(barSegments(entries).map((e) => e.status)).toEqual(["completed", "pending", "skipped"]);
    expect(segmentTooltip(entries[5])).toBe("Skipped: 1 (12.5%)");
    expect(segmentTooltip(entries[0])).toBe("Completed: 3 (37.5%)");
  });

  it.each([
    ["only an unknown status", [{ status: "archived", count: 5 }]],
    ["all zeros", [{ status: "completed", count: 0 }]],
    ["nothing", null],
  ])("%s leaves the bar empty and every count 0", (_, rows) => {
    const entries = breakdownEntries(rows);
    expect(barSegments(entries)).toEqual([]);
    expect(entries.map((e) => [e.count, e.share])).toEqual(Array(6).fill([0, 0]));
  });

  it("rounds a share to one decimal in the tooltip", () => {
    const entries = breakdownEntries([
      { status: "completed", count: 1 },
      { status: "failed", count: 2 },
    ]);
    expect(segmentTooltip(entries[0])).toBe("Completed: 1 (33.3%)");
    expect(segmentTooltip(entries[4])).toBe("Failed: 2 (66.7%)");
  });
});
