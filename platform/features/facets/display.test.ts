import { describe, expect, it } from "vitest";
import { createFormatters } from "@/features/settings/formatting";
import { describeFacetValue, displayText } from "./display";
import { definitionOfSuggestion, suggestedValueDisplay } from "./suggestions";
import type { FacetDefinition, FacetValue } from "./types";

const def = (dataType: string, configJson?: unknown): FacetDefinition => ({
  id: "f",
  key: "f",
  label: "Field",
  dataType,
  configJson,
  targetObjectType: "contact",
});
const stage = def("single_select", {
  options: [
    { label: "Hot", value: "hot", color: "red" },
    { label: "Cold", value: "cold", color: "blue" },
  ],
});
const tags = def("multi_select", stage.configJson);
const v = (value: Omit<FacetValue, "facetDefinitionId">): FacetValue => ({ facetDefinitionId: "f", ...value });

describe("value display", () => {
  const formatters = createFormatters({ dateFormat: "DD MMM YYYY", timeFormat: "24h" });

  it.each([
    ["text", def("text"), v({ valueText: "Hello" }), { kind: "text", text: "Hello" }],
    ["email", def("email"), v({ valueText: "a@b.co" }), { kind: "text", text: "a@b.co" }],
    ["number", def("number"), v({ valueNumber: "1234.500000" }), { kind: "text", text: "1234.5" }],
    ["currency, default USD", def("currency"), v({ valueNumber: 1234.5 }), { kind: "text", text: "$1,234.50" }],
    [
      "currency CAD",
      def("currency", { currencyCode: "CAD" }),
      v({ valueNumber: 10 }),
      { kind: "text", text: "CA$10.00" },
    ],
    ["boolean false", def("boolean"), v({ valueBoolean: false }), { kind: "text", text: "No" }],
    ["boolean true", def("boolean"), v({ valueBoolean: true }), { kind: "text", text: "Yes" }],
    ["date in the user's format", def("date"), v({ valueDate: "2026-03-05" }), { kind: "text", text: "05 Mar 2026" }],
    [
      "local date and time",
      def("datetime"),
      v({ valueDateTime: "2026-03-05T14:30" }),
      { kind: "text", text: "05 Mar 2026 14:30" },
    ],
    ["time of day", def("time"), v({ valueDateTime: "09:05" }), { kind: "text", text: "09:05" }],
    [
      "a time as the service returns it, on the epoch day in UTC, in any browser zone",
      def("time"),
      v({ valueDateTime: new Date("1970-01-01T09:05:00.000Z") }),
      { kind: "text", text: "09:05" },
    ],
    [
      "telephone with flag",
      def("telephone"),
      v({ valueText: "+442079460958" }),
      { kind: "phone", flag: "🇬🇧", text: "+44 20 7946 0958" },
    ],
    [
      "unparsable telephone as stored",
      def("telephone"),
      v({ valueText: "call me" }),
      { kind: "phone", text: "call me" },
    ],
    ["single select", stage, v({ valueText: "hot" }), { kind: "options", options: [{ label: "Hot", color: "red" }] }],
    [
      "unknown option shows its value",
      stage,
      v({ valueText: "warm" }),
      { kind: "options", options: [{ label: "warm" }] },
    ],
    [
      "multi select",
      tags,
      v({ valueTextArray: ["cold", "hot"] }),
      {
        kind: "options",
        options: [
          { label: "Cold", color: "blue" },
          { label: "Hot", color: "red" },
        ],
      },
    ],
    [
      "reference",
      def("reference", { relatedTargetObjectType: "contact", relationMode: "multi" }),
      v({ valueTextArray: ["con_1", "con_2"] }),
      { kind: "references", ids: ["con_1", "con_2"], target: "contact" },
    ],
    [
      "address parts",
      def("address"),
      v({
        valueText: "ignored",
        valueJson: { street: "1 Main St", city: "", state: "IL", zip: "62701", country: "US" },
      }),
      { kind: "text", text: "1 Main St, IL, 62701" },
    ],
    ["address typed without parts", def("address"), v({ valueText: "12 Elm Rd" }), { kind: "text", text: "12 Elm Rd" }],
  ])("%s", (_name, definition, value, expected) => {
    expect(describeFacetValue(definition, value, formatters)).toEqual(expected);
  });

  it.each([
    ["no value", undefined],
    ["blank text", v({ valueText: "  " })],
    ["empty list", v({ valueTextArray: [] })],
    ["null number", v({ valueNumber: null })],
  ])("shows nothing for %s", (_name, value) => {
    expect(describeFacetValue(def("text"), value, formatters)).toBeNull();
    expect(displayText(null)).toBe("");
  });
});

describe("suggested values", () => {
  it.each([
    [
      "a select option",
      stage,
      v({ valueText: "cold" }),
      { kind: "badges", badges: [{ label: "Cold", color: "blue" }] },
    ],
    [
      "yes in green",
      def("boolean"),
      v({ valueBoolean: true }),
      { kind: "badges", badges: [{ label: "Yes", color: "green" }] },
    ],
    [
      "no in red",
      def("boolean"),
      v({ valueBoolean: false }),
      { kind: "badges", badges: [{ label: "No", color: "red" }] },
    ],
    [
      "currency",
      def("currency", { currencyCode: "CAD" }),
      v({ valueNumber: "99" }),
      { kind: "text", text: "CA$99.00" },
    ],
    ["number with grouping", def("number"), v({ valueNumber: 1234567 }), { kind: "text", text: "1,234,567" }],
    ["a day at local midnight", def("date"), v({ valueDate: "2026-03-05" }), { kind: "text", text: "Mar 5, 2026" }],
    [
      "date and time",
      def("datetime"),
      v({ valueDateTime: "2026-03-05T14:30" }),
      { kind: "text", text: "Mar 5, 2026, 2:30 PM" },
    ],
    [
      "address with country",
      def("address"),
      v({ valueJson: { street: "1 Main St", country: "Canada" } }),
      { kind: "text", text: "1 Main St, Canada" },
    ],
    ["address without parts", def("address"), v({ valueJson: { note: "x" } }), { kind: "text", text: '{"note":"x"}' }],
    ["empty", def("text"), v({ valueText: "" }), { kind: "text", text: "—" }],
    ["missing definition", undefined, v({ valueText: "x" }), { kind: "text", text: "Unknown" }],
  ])("%s", (_name, definition, value, expected) => {
    expect(suggestedValueDisplay(definition, { id: "s", ...value })).toEqual(expected);
  });

  it("prefers the loaded definition over the embedded one, and has none when both are gone", () => {
    const loaded = { ...def("text"), label: "Loaded" };
    const suggestion = { id: "s", facetDefinitionId: "f", facetDefinition: { ...def("text"), label: "Embedded" } };
    expect(definitionOfSuggestion(suggestion, [loaded])?.label).toBe("Loaded");
    expect(definitionOfSuggestion(suggestion, [])?.label).toBe("Embedded");
    expect(definitionOfSuggestion({ ...suggestion, facetDefinition: null }, [])).toBeUndefined();
  });
});
