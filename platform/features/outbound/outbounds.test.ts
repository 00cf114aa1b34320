import { describe, expect, it } from "vitest";
import { creatorLine, outboundName, responseRate, statusBadge } from "./outbounds";

describe("outbound figures and labels", () => {
  it.each([
    [3, 8, "37.5%"],
    [0, 0, "0.0%"],
    [5, 0, "0.0%"],
    [1, 3, "33.3%"],
    [8, 8, "100.0%"],
    [undefined, undefined, "0.0%"],
  ])("%s responded of %s contacted reads %s", (responded, contacted, text) => {
    expect(responseRate(responded, contacted)).toBe(text);
  });

  it.each([
    ["draft", "Draft"],
    ["published", "Live"],
    ["archived", "Archived"],
  ])("status %s shows %s", (status, label) => expect(statusBadge(status).label).toBe(label));

  it("names an outbound without a name", () => {
    expect(outboundName({ name: null })).toBe("Untitled Outbound");
    expect(outboundName({ name: "" })).toBe("Untitled Outbound");
    expect(outboundName({ name: "Spring renewals" })).toBe("Spring renewals");
  });

  it("credits the creator by name, else by e-mail, with the time since creation", () => {
    const now = new Date("2026-03-04T12:00:00Z");
    const createdAt = "2026-03-01T12:00:00Z";
    expect(
      creatorLine({ createdAt, createdByWorkspaceUser: { displayName: "Dana Demo", email: "demo@example.com" } }, now),
    ).toBe("Dana Demo · 3 days ago");
    expect(
      creatorLine({ createdAt, createdByWorkspaceUser: { displayName: "", email: "demo@example.com" } }, now),
    ).toBe("demo@example.com · 3 days ago");
  });
});
