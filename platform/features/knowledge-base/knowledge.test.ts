import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  dayToLocalDate,
  entryErrors,
  entryPayload,
  expiryDay,
  filterEntries,
  formatExpiryDay,
  localDateToDay,
  updatedLine,
  type KnowledgeEntry,
} from "./knowledge";

// West of Greenwich a UTC midnight is the evening before: the zone where a day shift shows.
const savedZone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "America/Los_Angeles";
});
afterAll(() => {
  process.env.TZ = savedZone;
});

const entry = (over: Partial<KnowledgeEntry>): KnowledgeEntry => ({
  id: "kb_1",
  title: "Parking",
  content: "Free Parking behind the clinic.",
  expiresAt: null,
  status: "active",
  updatedAt: new Date(2026, 2, 4, 15, 7),
  updatedByWorkspaceUserId: "wu_1",
  ...over,
});

describe("expiry dates", () => {
  it("reads the stored day without moving it through the local zone", () => {
    expect(new Date("2026-03-04T00:00:00.000Z").getDate()).toBe(3); // the premise: local reading shifts
    const cases: [Date | string | null, string][] = [
      [new Date("2026-03-04T00:00:00.000Z"), "2026-03-04"],
      ["2026-03-04T00:00:00.000Z", "2026-03-04"],
      ["2026-03-04", "2026-03-04"],
      [new Date("2026-01-01T00:00:00.000Z"), "2026-01-01"],
      [null, ""],
      ["not a date", ""],
    ];
    for (const [stored, day] of cases) expect(expiryDay(stored)).toBe(day);
    expect(formatExpiryDay(expiryDay(new Date("2026-03-04T00:00:00.000Z")))).toBe("Mar 4, 2026");
  });

  it("turns a picked calendar day into the same day and back", () => {
    const picked = new Date(2026, 11, 31);
    expect(localDateToDay(picked)).toBe("2026-12-31");
    expect(dayToLocalDate("2026-12-31")?.getDate()).toBe(31);
    expect(dayToLocalDate("")).toBeUndefined();
  });

  it("leaves an empty expiry out of a new entry and clears it with null on a change", () => {
    const form = { title: " Parking ", content: " Free. ", expiryDay: "" };
    expect(entryPayload(form, "create")).toEqual({ title: "Parking", content: "Free." });
    expect(entryPayload(form, "update")).toEqual({ title: "Parking", content: "Free.", expiresAt: null });
    expect(entryPayload({ ...form, expiryDay: "2026-03-04" }, "create")).toEqual({
      title: "Parking",
      content: "Free.",
      expiresAt: "2026-03-04",
    });
  });
});

describe("entry form and list", () => {
  it("requires both fields but lets blank text through for the service to judge", () => {
    expect(entryErrors({ title: "", content: "", expiryDay: "" })).toEqual({
      title: "Topic is required",
      content: "Content is required",
    });
    expect(entryErrors({ title: "   ", content: "x", expiryDay: "" })).toEqual({});
  });

  it("finds a word in the content whatever its case, even when the topic lacks it", () => {
    const entries = [entry({ id: "a" }), entry({ id: "b", title: "Hours", content: "Open 9 to 5" })];
    expect(filterEntries(entries, "parking").map((e) => e.id)).toEqual(["a"]);
    expect(filterEntries(entries, "HOURS").map((e) => e.id)).toEqual(["b"]);
    expect(filterEntries(entries, "  ")).toHaveLength(2);
    expect(filterEntries(entries, "valet")).toEqual([]);
  });

  it("names the last editor, or Unknown when the workspace no longer lists him", () => {
    const users = [{ id: "wu_1", displayName: "Dana Demo" }];
    expect(updatedLine(entry({}), users)).toBe("Updated Mar 4, 3:07 PM by Dana Demo");
    expect(updatedLine(entry({ updatedByWorkspaceUserId: "wu_gone" }), users)).toBe(
      "Updated Mar 4, 3:07 PM by Unknown",
    );
  });
});
