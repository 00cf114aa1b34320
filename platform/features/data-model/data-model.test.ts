import { describe, expect, it } from "vitest";
import type { FacetDefinition } from "@/features/facets/types";
import {
  dataModelRows,
  editableByText,
  emptyFieldForm,
  formOfDefinition,
  planCreate,
  planUpdate,
  rowMenuState,
  validateFieldForm,
  type FieldForm,
} from "./data-model";

const def = (partial: Partial<FacetDefinition>): FacetDefinition => ({
  id: partial.key ?? "id",
  key: "key",
  label: "Label",
  dataType: "text",
  targetObjectType: "contact",
  storage: "facet_value",
  status: "active",
  ...partial,
});

const firstName = def({
  id: "fd_first",
  key: "first_name",
  label: "First Name",
  storage: "static_field",
  createdBySystem: true,
});
const type = def({ id: "fd_type", key: "type", label: "Type", dataType: "single_select", createdBySystem: true });
const budget = def({ id: "fd_budget", key: "budget", label: "budget", dataType: "currency" });
const archived = def({ id: "fd_old", key: "archived_note", label: "Archived note", status: "archived" });
const dealName = def({
  id: "fd_name",
  key: "name",
  label: "Name",
  targetObjectType: "opportunity",
  storage: "static_field",
});
const all = [archived, budget, type, firstName, dealName];

describe("Data model rows", () => {
  it("lists the tab's fields, active ones first, then by label", () => {
    expect(dataModelRows(all, "contact", "").map((d) => d.key)).toEqual([
      "budget",
      "first_name",
      "type",
      "archived_note",
    ]);
    expect(dataModelRows(all, "opportunity", "").map((d) => d.key)).toEqual(["name"]);
  });

  it("searches labels ignoring case", () => {
    expect(dataModelRows(all, "contact", "  NAME ").map((d) => d.key)).toEqual(["first_name"]);
  });

  it("a built-in stored in the record is editable by the system only, although users edit its values", () => {
    expect(editableByText(firstName)).toBe("System only");
    expect(editableByText(type)).toBe("Anyone");
  });

  it.each([
    ["a custom field", budget, false, { editDisabled: false, archiveDisabled: false, archiveLabel: "Archive" }],
    ["while archiving", budget, true, { archiveDisabled: true, archiveLabel: "Archiving..." }],
    ["an archived field", archived, false, { editDisabled: true, archiveDisabled: false, archiveLabel: "Unarchive" }],
    ["while unarchiving", archived, true, { archiveLabel: "Unarchiving..." }],
    ["a system field kept as a value", type, false, { editDisabled: false, archiveDisabled: true }],
    ["a static field", firstName, false, { editDisabled: true, archiveDisabled: true }],
  ])("row menu of %s", (_name, definition, pending, state) => {
    expect(rowMenuState(definition, pending)).toMatchObject(state);
  });
});

const form = (changes: Partial<FieldForm>): FieldForm => ({ ...emptyFieldForm(), ...changes });

describe("field form checks", () => {
  it.each([
    ["nothing filled", form({}), { label: "Field name is required", dataType: "Type is required" }],
    [
      "a type not in the list",
      form({ label: "X", dataType: "blob" }),
      { dataType: "Please select a valid type from the list." },
    ],
    [
      "a currency other than USD or CAD",
      form({ label: "X", dataType: "currency", currencyCode: "EUR" }),
      { currencyCode: "Please choose a valid currency (USD or CAD)." },
    ],
    [
      "a reference without its object",
      form({ label: "X", dataType: "reference" }),
      { relatedTargetObjectType: "Please select which object this field references." },
    ],
    [
      "a select without options",
      form({ label: "X", dataType: "multi_select" }),
      { options: "At least one option is required." },
    ],
    [
      "a select with duplicate options",
      form({
        label: "X",
        dataType: "single_select",
        options: [
          { id: "1", label: "Hot" },
          { id: "2", label: "HOT " },
        ],
      }),
      { options: 'Duplicate option name: "HOT".' },
    ],
    ["a complete text field", form({ label: "X", dataType: "text" }), {}],
  ])("%s", (_name, input, errors) => {
    expect(validateFieldForm(input)).toEqual(errors);
  });
});

describe("creating a field", () => {
  it("sends the derived key, the trimmed label and description, and never required or shown on forms", () => {
    const plan = planCreate(
      form({
        label: "  Lead temperature ",
        dataType: "single_select",
        description: "  How keen  ",
        options: [
          { id: "1", label: "Hot", color: "red" },
          { id: "2", label: "Cold", color: "blue" },
        ],
      }),
      "contact",
      all,
    );
    expect(plan).toEqual({
      ok: true,
      body: {
        configJson: {
          options: [
            { label: "Hot", color: "red", value: "hot" },
            { label: "Cold", color: "blue", value: "cold" },
          ],
        },
        dataType: "single_select",
        description: "How keen",
        key: "lead_temperature",
        label: "Lead temperature",
        required: false,
        showOnForm: false,
        targetObjectType: "contact",
      },
    });
  });

  it.each([
    [
      "a key taken by another field of the object, archived or not",
      form({ label: "Archived Note", dataType: "text" }),
      "contact",
      'A field with a similar name already exists. Try a different variation, for example "archived_note_2".',
    ],
    [
      "a label without letters or digits",
      form({ label: "***", dataType: "text" }),
      "contact",
      "Field name must include at least one letter or number.",
    ],
    [
      "a reference to its own object type",
      form({ label: "Partner", dataType: "reference", relatedTargetObjectType: "contact" }),
      "contact",
      "This object type cannot reference itself. Choose a different related type.",
    ],
    [
      "no object type",
      form({ label: "X", dataType: "text" }),
      undefined,
      "Field creation for accounts is not available yet.",
    ],
  ])("refuses %s with a toast", (_name, input, target, toast) => {
    expect(planCreate(input, target, all)).toEqual({ ok: false, toast });
  });

  it("the same key is free on another object type", () => {
    expect(planCreate(form({ label: "Name", dataType: "text" }), "contact", all)).toMatchObject({
      ok: true,
      body: { key: "name" },
    });
  });
});

describe("editing a field", () => {
  const stage = def({
    id: "fd_stage",
    syncVersion: 41,
    key: "stage",
    label: "Stage",
    dataType: "single_select",
    configJson: {
      options: [
        { label: "Hot", value: "hot", color: "red", order: 2 },
        { label: "Cold", value: "cold", color: "blue", order: 1 },
      ],
    },
  });

  it("sends the rebuilt options with their stored values kept, the description, the trimmed label and the version edited", () => {
    const editing = formOfDefinition(stage);
    expect(editing.options.map((o) => o.label)).toEqual(["Cold", "Hot"]);
    const renamed = {
      ...editing,
      label: " Temperature ",
      options: [
        { ...editing.options[1]!, label: "Boiling", color: "orange" },
        editing.options[0]!,
        { id: "new", label: "Hot", color: "gray" },
      ],
    };
    expect(planUpdate(renamed, stage)).toEqual({
      ok: true,
      body: {
        id: "fd_stage",
        label: "Temperature",
        description: "",
        syncVersion: 41,
        configJson: {
          options: [
            { label: "Boiling", color: "orange", value: "hot" },
            { label: "Cold", color: "blue", value: "cold" },
            { label: "Hot", color: "gray", value: "hot_2" },
          ],
        },
      },
    });
  });

  it("keeps the type and the referenced object whatever the form holds", () => {
    const partner = def({
      id: "fd_partner",
      dataType: "reference",
      configJson: { relatedTargetObjectType: "opportunity", relationMode: "multi" },
    });
    const plan = planUpdate(
      { ...formOfDefinition(partner), dataType: "text", relatedTargetObjectType: "contact" },
      partner,
    );
    expect(plan).toMatchObject({
      ok: true,
      body: { configJson: { relatedTargetObjectType: "opportunity", relationMode: "multi" } },
    });
  });

  it.each([
    ["an archived field", archived, "Unarchive this field before editing."],
    ["no field", null, "No field selected for editing."],
  ])("refuses %s", (_name, definition, toast) => {
    expect(planUpdate(form({ label: "X" }), definition)).toEqual({ ok: false, toast });
  });
});
