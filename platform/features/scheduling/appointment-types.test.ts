import { describe, expect, it } from "vitest";
import {
  bookingLink,
  formatDuration,
  noticeToValueAndUnit,
  slugForSave,
  slugify,
  uniqueIdentifier,
  uniqueSlug,
} from "./appointment-types";

describe("slugs of new appointment types", () => {
  it.each([
    ["Sales consultation", [], "sales-consultation"],
    ["  Évaluation gratuite à Montréal ", [], "evaluation-gratuite-a-montreal"],
    ["Café & crème!!", [], "cafe-creme"],
    ["***", [], "appointment-type"],
    ["!!!", ["appointment-type"], "appointment-type-2"],
    ["Intro", ["intro", "intro-2", "intro-4"], "intro-3"],
    ["Intro", ["intro-2"], "intro"],
  ])("%j with %j taken gives %s", (title, taken, slug) => {
    expect(uniqueSlug(title, taken)).toBe(slug);
  });

  it("sends the stored slug back, or derives a blank one again without the fallback", () => {
    expect(slugForSave("kept-slug", "New title")).toBe("kept-slug");
    expect(slugForSave("  ", "New Title")).toBe("new-title");
    expect(slugForSave(null, "???")).toBe("");
  });
});

describe("question identifiers", () => {
  it.each([
    ["Email", [], "email"],
    ["Email", ["email"], "email_2"],
    ["Email", ["EMAIL", "email_2"], "email_3"],
    ["Vehicle VIN / plate", [], "vehicle_vin_plate"],
    ["Numéro d'été", [], "numero_d_ete"],
    ["¿?", [], ""],
  ])("%j among %j is %j", (label, others, identifier) => {
    expect(uniqueIdentifier(label, others)).toBe(identifier);
  });

  it("slugs option values with underscores", () => {
    expect(slugify("Follow-up visit", "_")).toBe("follow_up_visit");
  });
});

describe("minimum notice, durations and the booking link", () => {
  it.each([
    [2880, { value: 2, unit: "days" }],
    [120, { value: 2, unit: "hours" }],
    [90, { value: 90, unit: "minutes" }],
    [0, { value: 0, unit: "minutes" }],
  ])("%i minutes of notice show as %j", (minutes, shown) => {
    expect(noticeToValueAndUnit(minutes)).toEqual(shown);
  });

  it.each([
    [60, "1h"],
    [120, "2h"],
    [45, "45m"],
    [90, "90m"],
  ])("a duration of %i minutes reads %s", (minutes, text) => {
    expect(formatDuration(minutes)).toBe(text);
  });

  it("builds the link from the base, the workspace slug and the type slug, or none", () => {
    expect(bookingLink("http://127.0.0.1:4000/", "demo ws", "intro")).toBe(
      "http://127.0.0.1:4000/book/demo%20ws/intro",
    );
    expect(bookingLink("", "demo", "intro")).toBeNull();
    expect(bookingLink("http://x", "", "intro")).toBeNull();
    expect(bookingLink("http://x", "demo", "")).toBeNull();
  });
});
