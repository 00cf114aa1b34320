import { describe, expect, it } from "vitest";
import {
  addableFields,
  describeFilterValue,
  fromStoredFilters,
  newFilterId,
  noFieldsText,
  operatorLabel,
  pickOption,
  presetValue,
  switchOperator,
  textForEditing,
  toggleOptionInPill,
  toggleOptionWhenAdding,
  toStoredFilters,
  valueFromText,
  type BarFilter,
  type FilterFieldDefinition,
} from "./filters";

const filter = (operator: string, value: unknown): BarFilter => ({ id: "f", fieldId: "name", operator, value });
const tier: FilterFieldDefinition = {
  id: "tier",
  label: "Tier",
  dataType: "single_select",
  configJson: {
    options: [
      { label: "Silver", value: "silver", order: 2 },
      { label: "Gold", value: "gold", order: 1, color: "amber" },
      { label: "Odd", value: "odd", color: "chartreuse" },
    ],
  },
};
const dates = { formatDate: () => "DATE", formatDateTime: () => "DATETIME" };

describe("singular fields in the add-filter list", () => {
  const definitions: FilterFieldDefinition[] = [
    { id: "owner", label: "Owner", dataType: "text", singular: true },
    { id: "name", label: "First Name", dataType: "text" },
  ];
  it.each([
    { when: "without a filter", filters: [], search: "", offered: ["owner", "name"] },
    {
      when: "once it has a filter",
      filters: [filter("eq", "a")].map((f) => ({ ...f, fieldId: "owner" })),
      search: "",
      offered: ["name"],
    },
    {
      when: "other fields keep theirs",
      filters: [filter("eq", "a"), filter("eq", "b")],
      search: "",
      offered: ["owner", "name"],
    },
    { when: "searching ignores case", filters: [], search: "NAME", offered: ["name"] },
  ])("$when", ({ filters, search, offered }) => {
    expect(addableFields(definitions, filters, search).map((f) => f.id)).toEqual(offered);
  });
  it("says why nothing is listed", () => {
    expect(noFieldsText([])).toBe("No filters available");
    expect(noFieldsText(definitions)).toBe("No matching filters");
  });
});

describe("switching a pill's operator", () => {
  it.each([
    { from: filter("eq", "abc"), to: "in", value: ["abc"] },
    { from: filter("in", ["abc"]), to: "eq", value: "abc" },
    { from: filter("in", ["a", "b"]), to: "neq", value: "a" },
    { from: filter("in", []), to: "eq", value: null },
    { from: filter("eq", null), to: "in", value: [] },
    { from: filter("eq", ""), to: "in", value: [] },
    { from: filter("eq", "abc"), to: "like", value: "abc" },
    { from: filter("in", ["a"]), to: "in", value: ["a"] },
  ])("$from.operator $from.value → $to", ({ from, to, value }) => {
    expect(switchOperator(from, to)).toEqual({ ...from, operator: to, value });
  });
});

describe("the pill's text editor", () => {
  it("round-trips contains: stored between percent signs, shown without them", () => {
    const added = filter("eq", valueFromText("eq", "  abc "));
    expect(added.value).toBe("abc");
    const contains = switchOperator(added, "like");
    expect(contains.value).toBe("abc");
    const edited = { ...contains, value: valueFromText("like", textForEditing(contains)) };
    expect(edited.value).toBe("%abc%");
    expect(textForEditing(edited)).toBe("abc");
  });
  it.each([
    { operator: "in", text: "a, b,,c", value: ["a", "b", "c"] },
    { operator: "like", text: " 50%off ", value: "%50off%" },
    { operator: "eq", text: "  a b ", value: "a b" },
    { operator: "neq", text: "x", value: "x" },
  ])("$operator stores $text as $value", ({ operator, text, value }) => {
    expect(valueFromText(operator, text)).toEqual(value);
  });
  it.each([
    { value: ["a", "b"], operator: "in", text: "a, b" },
    { value: "%%x%%", operator: "like", text: "%x%" },
    { value: null, operator: "eq", text: "" },
    { value: 42, operator: "eq", text: "42" },
  ])("shows $value under $operator as $text", ({ value, operator, text }) => {
    expect(textForEditing({ operator, value })).toBe(text);
  });
});

describe("select options", () => {
  it.each([
    {
      what: "unchecking down to one turns is-any-of into is",
      from: filter("in", ["a", "b"]),
      toggle: "b",
      to: { operator: "eq", value: "a" },
    },
    {
      what: "unchecking the only value of is-any-of keeps an empty list",
      from: filter("in", ["a"]),
      toggle: "a",
      to: { operator: "in", value: [] },
    },
    {
      what: "unchecking the value of is leaves no value",
      from: filter("eq", "a"),
      toggle: "a",
      to: { operator: "eq", value: null },
    },
    {
      what: "unchecking the value of is-not leaves no value",
      from: filter("neq", "a"),
      toggle: "a",
      to: { operator: "neq", value: null },
    },
    {
      what: "checking a second value makes is-any-of",
      from: filter("eq", "a"),
      toggle: "b",
      to: { operator: "in", value: ["a", "b"] },
    },
    {
      what: "checking into an empty is-any-of gives is",
      from: filter("in", []),
      toggle: "a",
      to: { operator: "eq", value: "a" },
    },
  ])("in a pill: $what", ({ from, toggle, to }) => {
    expect(toggleOptionInPill(from, toggle)).toEqual(to);
  });

  it.each([
    { what: "a first row click applies is", selection: [], click: "a", to: { operator: "eq", value: "a" } },
    {
      what: "a row click adds to this opening's choice",
      selection: ["a"],
      click: "b",
      to: { operator: "in", value: ["a", "b"] },
    },
    {
      what: "a row click on a chosen value keeps it once",
      selection: ["a"],
      click: "a",
      to: { operator: "eq", value: "a" },
    },
  ])("adding: $what", ({ selection, click, to }) => {
    expect(pickOption(selection, click)).toEqual(to);
  });
  it.each([
    { selection: [], toggle: "a", to: { operator: "eq", value: "a" } },
    { selection: ["a"], toggle: "b", to: { operator: "in", value: ["a", "b"] } },
    { selection: ["a"], toggle: "a", to: { operator: "eq", value: null } },
  ])("adding: check box $toggle over $selection", ({ selection, toggle, to }) => {
    expect(toggleOptionWhenAdding(selection, toggle)).toEqual(to);
  });
});

describe("how a value reads in a pill", () => {
  it.each([
    { field: tier, value: "gold", text: "Gold", color: "amber" },
    { field: tier, value: "odd", text: "Odd", color: undefined },
    { field: tier, value: ["silver", "gold", "gone"], text: "Silver, Gold, gone", color: undefined },
    { field: { id: "b", label: "VIP", dataType: "boolean" }, value: "true", text: "Yes" },
    { field: { id: "b", label: "VIP", dataType: "boolean" }, value: false, text: "No" },
    { field: { id: "d", label: "Born", dataType: "date" }, value: "2024-02-03", text: "DATE" },
    { field: { id: "d", label: "Seen", dataType: "datetime" }, value: "2024-02-03T10:00", text: "DATETIME" },
    { field: { id: "d", label: "Seen", dataType: "datetime" }, value: "last week", text: "last week" },
    { field: { id: "t", label: "Name", dataType: "text" }, value: ["a", "b"], text: "a, b" },
    { field: { id: "t", label: "Name", dataType: "text" }, value: null, text: "" },
    { field: { id: "n", label: "Score", dataType: "number" }, value: 12, text: "12" },
  ] as { field: FilterFieldDefinition; value: unknown; text: string; color?: string }[])(
    "$field.dataType $value → $text",
    ({ field, value, text, color }) => {
      const shown = describeFilterValue(field, value, dates);
      expect(shown.text).toBe(text);
      if (field.dataType === "single_select") expect(shown.color).toBe(color);
    },
  );
  it("an operator the field does not offer reads as its raw value", () => {
    expect(operatorLabel(tier, "in")).toBe("is any of");
    expect(operatorLabel(tier, "gt")).toBe("gt");
    expect(operatorLabel({ dataType: "number" }, "gte")).toBe("≥");
  });
});

describe("date presets", () => {
  it.each([
    { preset: "1 day ago", dataType: "date", now: "2024-03-01T10:15:00", value: "2024-02-29" },
    { preset: "1 month ago", dataType: "date", now: "2024-03-31T10:15:00", value: "2024-02-29" },
    { preset: "1 year ago", dataType: "datetime", now: "2024-02-29T10:15:00", value: "2023-02-28T10:15" },
    { preset: "1 week ago", dataType: "time", now: "2024-01-05T23:59:00", value: "2023-12-29T23:59" },
    { preset: "6 months ago", dataType: "date", now: "2024-08-31T00:00:00", value: "2024-02-29" },
  ])("$preset on $now ($dataType)", ({ preset, dataType, now, value }) => {
    expect(presetValue(dataType, preset, new Date(now))).toBe(value);
  });
});

describe("ids and stored form", () => {
  it("gives every new filter its own id and keeps stored filters' order", () => {
    const a = newFilterId(1000);
    const b = newFilterId(1000);
    expect(a).toMatch(/^filter-1000-\d+$/);
    expect(a).not.toBe(b);
    const stored = [
      { facetDefinitionId: "x", operator: "eq", value: 1 },
      { facetDefinitionId: "y", operator: "in", value: ["a"] },
    ];
    const bar = fromStoredFilters(stored);
    expect(bar.map((f) => f.id)).toEqual(["filter-0", "filter-1"]);
    expect(toStoredFilters(bar)).toEqual(stored);
  });
});
