import { describe, expect, it } from "vitest";
import { channelTypeLabel, filterSuppressions, limitToSave, reasonLabel, type Suppression } from "./compliance";

describe("contact limit field", () => {
  it.each([
    ["100", 3, 100],
    ["1", 3, 1],
    [" 7 ", 3, 7],
    ["0", 3, null],
    ["101", 3, null],
    ["3", 3, null],
    ["2.5", 3, null],
    ["", 3, null],
    ["-4", 3, null],
  ])("leaving %j with %d stored saves %j", (text, stored, saved) => {
    expect(limitToSave(text, stored)).toBe(saved);
  });
});

describe("block list", () => {
  const entry = (identifier: string): Suppression => ({
    id: identifier,
    channelType: identifier.startsWith("+") ? "phone" : "email",
    identifier,
    reason: "manual",
    suppressedAt: "2026-03-04T10:00:00Z",
  });
  const entries = [entry("pat@example.com"), entry("+14157650123")];

  it("finds lower-case identifiers from an upper-case search", () => {
    expect(filterSuppressions(entries, "PAT@").map((e) => e.identifier)).toEqual(["pat@example.com"]);
    expect(filterSuppressions(entries, "415").map((e) => e.identifier)).toEqual(["+14157650123"]);
    expect(filterSuppressions(entries, "  ")).toHaveLength(2);
  });

  it("names reasons and types, and shows an unknown reason as it is", () => {
    expect(["bounce", "complaint", "manual", "unsubscribe", "spam_trap"].map(reasonLabel)).toEqual([
      "Bounced",
      "Complaint",
      "Manual",
      "Unsubscribed",
      "spam_trap",
    ]);
    expect([channelTypeLabel("email"), channelTypeLabel("phone")]).toEqual(["Email", "Phone"]);
  });
});
