import { describe, expect, it } from "vitest";
import {
  buildConfigJson,
  buildOptions,
  checkFieldKey,
  dataTypeText,
  keyErrorToast,
  optionValueOf,
  optionsOf,
  slugifyLabel,
  validateOptions,
} from "./definitions";
import { SYSTEM_FACET_DEFINITIONS, validateSystemFacetDefinitions } from "./system-definitions";

describe("field keys from labels", () => {
  it.each([
    ["spaces and case", "  Favourite Colour ", "favourite_colour"],
    ["runs of punctuation become one underscore", "Deal -- size (est.)", "deal_size_est"],
    ["leading and trailing punctuation is dropped", "__Score!!", "score"],
    ["a leading digit gets the field_ prefix", "2nd phone", "field_2nd_phone"],
    ["digits only", "2024", "field_2024"],
    ["accented letters split words", "Café crème", "caf_cr_me"],
    ["only punctuation gives nothing", "?!-- ...", ""],
    ["no Latin letters gives nothing", "日本語", ""],
  ])("%s", (_name, label, key) => {
    expect(slugifyLabel(label)).toBe(key);
  });

  it.each([
    ["a free key", "Budget", [], { ok: true, key: "budget" }],
    ["punctuation only", "!!!", [], { ok: false, message: "Field name must include at least one letter or number." }],
    [
      "taken, even by an archived field: _2",
      "Budget",
      ["budget"],
      { ok: false, message: "A field with a similar name already exists.", suggestion: "budget_2" },
    ],
    ["_2 taken too: _3", "Budget", ["budget", "budget_2"], { ok: false, suggestion: "budget_3" }],
    ["a gap is reused", "Budget", ["budget", "budget_3"], { ok: false, suggestion: "budget_2" }],
    [
      "up to _999",
      "Budget",
      ["budget", ...Array.from({ length: 997 }, (_, i) => `budget_${i + 2}`)],
      { ok: false, suggestion: "budget_999" },
    ],
    [
      "none once _999 is taken",
      "Budget",
      ["budget", ...Array.from({ length: 998 }, (_, i) => `budget_${i + 2}`)],
      { ok: false, suggestion: undefined },
    ],
  ])("%s", (_name, label, taken, expected) => {
    expect(checkFieldKey(label, taken)).toMatchObject(expected);
  });

  it("the submit toast names the suggestion when there is one", () => {
    const taken = checkFieldKey("Budget", ["budget"]);
    const exhausted = checkFieldKey("Budget", ["budget", ...Array.from({ length: 998 }, (_, i) => `budget_${i + 2}`)]);
    if (taken.ok || exhausted.ok) throw new Error("expected refusals");
    expect(keyErrorToast(taken)).toBe(
      'A field with a similar name already exists. Try a different variation, for example "budget_2".',
    );
    expect(keyErrorToast(exhausted)).toBe("A field with a similar name already exists.");
  });
});

describe("options", () => {
  it.each([
    ["no options", [], "At least one option is required."],
    ["a blank name", [{ label: "Hot" }, { label: "  " }], "All options must have a non-empty name."],
    ["names equal ignoring case and spaces", [{ label: "Hot" }, { label: " hot " }], 'Duplicate option name: "hot".'],
    ["distinct names", [{ label: "Hot" }, { label: "Cold" }], null],
  ])("%s", (_name, options, message) => {
    expect(validateOptions(options)).toBe(message);
  });

  it.each([
    ["a plain label", "Very Hot", "very_hot"],
    ["accented letters", "Élite Client", "lite_client"],
    ["no Latin letters or digits keeps the trimmed label", "  日本  ", "日本"],
  ])("value of %s", (_name, label, value) => {
    expect(optionValueOf(label)).toBe(value);
  });

  it("new options take values from labels; stored options keep theirs when renamed; colours outside the palette drop", () => {
    const options = buildOptions([
      { id: "a", label: " Prospect ", color: "amber", value: "lead" },
      { id: "b", label: "Lead", color: "chartreuse" },
      { id: "c", label: "Won", color: "green" },
    ]);
    expect(options).toEqual([
      { label: "Prospect", color: "amber", value: "lead" },
      { label: "Lead", value: "lead_2" },
      { label: "Won", color: "green", value: "won" },
    ]);
    expect(options.every((option) => !("order" in option))).toBe(true);
  });

  it("are presented by order, absent as 0, keeping array order on ties", () => {
    const definition = {
      configJson: {
        options: [
          { label: "C", value: "c", order: 2 },
          { label: "A", value: "a" },
          { label: "B", value: "b", order: 1 },
          { label: "Z", value: "z" },
          { label: "broken" },
        ],
      },
    };
    expect(optionsOf(definition).map((option) => option.value)).toEqual(["a", "z", "b", "c"]);
  });
});

describe("configuration on save", () => {
  it.each([
    [
      "select with options",
      "single_select",
      { options: [{ id: "x", label: "One" }] },
      { options: [{ label: "One", value: "one" }] },
    ],
    ["select without options", "multi_select", { options: [] }, undefined],
    ["currency", "currency", { currencyCode: "CAD" }, { currencyCode: "CAD" }],
    ["unknown currency", "currency", { currencyCode: "EUR" }, undefined],
    [
      "reference",
      "reference",
      { relatedTargetObjectType: "workspace_user" },
      { relatedTargetObjectType: "workspace_user", relationMode: "single" },
    ],
    ["reference without target", "reference", { relatedTargetObjectType: "" }, undefined],
    ["a simple type", "text", { currencyCode: "USD" }, undefined],
  ])("%s", (_name, dataType, draft, config) => {
    expect(buildConfigJson(dataType, draft)).toEqual(config);
  });

  it.each([
    [{ dataType: "single_select" }, "Single Select"],
    [{ dataType: "boolean" }, "Yes/No"],
    [{ dataType: "reference", configJson: { relatedTargetObjectType: "contact" } }, "Referenced Contact"],
    [{ dataType: "reference", configJson: { relatedTargetObjectType: "workspace_user" } }, "Referenced Member"],
    [{ dataType: "reference", configJson: { relatedTargetObjectType: "invoice" } }, "Referenced Object"],
    [{ dataType: "reference", configJson: null }, "Reference"],
    [{ dataType: "hologram" }, "hologram"],
  ])("type text of %o", (definition, text) => {
    expect(dataTypeText(definition)).toBe(text);
  });
});

describe("system definitions", () => {
  it("the built-in list has the thirteen fields and passes its own check", () => {
    expect(SYSTEM_FACET_DEFINITIONS).toHaveLength(13);
    expect(() => validateSystemFacetDefinitions(SYSTEM_FACET_DEFINITIONS)).not.toThrow();
  });

  it.each([
    [
      [{ key: "First", targetObjectType: "contact" }],
      'Invalid system facet key "First". Keys must match ^[a-z][a-z0-9_]*$.',
    ],
    [
      [
        { key: "source", targetObjectType: "contact" },
        { key: "source", targetObjectType: "opportunity" },
        { key: "source", targetObjectType: "contact" },
      ],
      'Duplicate system facet definition "contact:source".',
    ],
  ])("refuses %o", (list, message) => {
    expect(() => validateSystemFacetDefinitions(list)).toThrow(message);
  });
});
