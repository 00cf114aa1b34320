import { describe, expect, it } from "vitest";
import {
  confirmTotals,
  firstNewDefinition,
  historyActions,
  importableFields,
  initialMapping,
  isCsvFile,
  mappingPayload,
  objectTypeText,
  progressPercent,
  progressText,
  sampleValues,
  sortedValues,
  statusBadgeText,
  stepOfStatus,
  STEPS,
  takenFields,
  type ImportColumn,
  type ImportPreview,
} from "./import-wizard";

const column = (id: string, index: number, extra: Partial<ImportColumn> = {}): ImportColumn => ({
  id,
  columnHeader: id.toUpperCase(),
  columnIndex: index,
  status: "unmapped",
  ...extra,
});

describe("resuming at the step of the stored status", () => {
  it.each([
    ["pending_mapping", "Map columns"],
    ["pending_review", "Review values"],
    ["processing", "Import"],
    ["completed", "Import"],
    ["failed", "Import"],
    ["cancelled", "Import"],
    ["archived", "Upload"],
    ["", "Upload"],
    [undefined, "Upload"],
  ])("%s opens %s", (status, step) => {
    expect(STEPS[stepOfStatus(status)]).toBe(step);
  });
});

describe("which files count as CSV", () => {
  it.each([
    { name: "contacts.csv", type: "", accepted: true },
    { name: "contacts.csv", type: "application/vnd.ms-excel", accepted: true },
    { name: "export", type: "text/csv", accepted: true },
    { name: "CONTACTS.CSV", type: "text/csv", accepted: true },
    { name: "CONTACTS.CSV", type: "", accepted: false },
    { name: "CONTACTS.CSV", type: "application/vnd.ms-excel", accepted: false },
    {
      name: "contacts.xlsx",
      type: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      accepted: false,
    },
    { name: "contacts.csv.txt", type: "text/plain", accepted: false },
  ])("$name ($type) → $accepted", ({ name, type, accepted }) => {
    expect(isCsvFile({ name, type })).toBe(accepted);
  });
});

describe("sample values of a column", () => {
  const preview: ImportPreview = {
    rows: [
      {
        cells: [
          { importColumnId: "a", rawValue: "Ann" },
          { importColumnId: "b", rawValue: "" },
        ],
      },
      {
        cells: [
          { importColumnId: "a", rawValue: "Ann" },
          { importColumnId: "b", rawValue: "   " },
        ],
      },
      {
        cells: [
          { importColumnId: "a", rawValue: "2024-01-05" },
          { importColumnId: "b", rawValue: null },
        ],
      },
      { cells: [{ importColumnId: "a", rawValue: " Bo " }] },
      { cells: [{ importColumnId: "a", rawValue: "Cy" }] },
    ],
  };

  it.each([
    ["three distinct values in file order, as written", "a", ["Ann", "2024-01-05", " Bo "]],
    ["none when every cell is empty or blank", "b", []],
    ["none for a column the preview lacks", "z", []],
  ])("%s", (_name, columnId, expected) => {
    expect(sampleValues(preview, columnId)).toEqual(expected);
  });

  it("copes with no preview", () => {
    expect(sampleValues(null, "a")).toEqual([]);
  });
});

describe("the mapping", () => {
  it("starts from what is stored and takes a free suggestion for an untouched column", () => {
    const mapping = initialMapping(
      [
        column("email", 0, { status: "mapped", facetDefinitionId: "fd_email" }),
        column("notes", 1, { status: "skipped", suggestedFacetDefinitionId: "fd_notes" }),
        column("mail2", 2, { suggestedFacetDefinitionId: "fd_email" }),
        column("first", 3, { suggestedFacetDefinitionId: "fd_first" }),
        column("gone", 4, { suggestedFacetDefinitionId: "fd_archived" }),
        column("extra", 5),
      ],
      new Set(["fd_email", "fd_notes", "fd_first"]),
    );
    expect(mapping).toEqual({
      email: { facetDefinitionId: "fd_email", skipped: false },
      notes: { facetDefinitionId: null, skipped: true },
      mail2: { facetDefinitionId: null, skipped: false },
      first: { facetDefinitionId: "fd_first", skipped: false },
      gone: { facetDefinitionId: null, skipped: false },
      extra: { facetDefinitionId: null, skipped: false },
    });
  });

  it("gives one suggestion to the first column only", () => {
    const mapping = initialMapping([
      column("second", 1, { suggestedFacetDefinitionId: "fd_phone" }),
      column("first", 0, { suggestedFacetDefinitionId: "fd_phone" }),
    ]);
    expect(mapping.first.facetDefinitionId).toBe("fd_phone");
    expect(mapping.second.facetDefinitionId).toBeNull();
  });

  it("sends every column: mapped with its field, skipped, or unmapped without one", () => {
    const columns = [column("a", 0), column("b", 1), column("c", 2), column("d", 3)];
    const payload = mappingPayload(columns, {
      a: { facetDefinitionId: "fd_email", skipped: false },
      b: { facetDefinitionId: null, skipped: true },
      c: { facetDefinitionId: null, skipped: false },
    });
    expect(payload).toEqual([
      { id: "a", facetDefinitionId: "fd_email", status: "mapped" },
      { id: "b", facetDefinitionId: null, status: "skipped" },
      { id: "c", facetDefinitionId: null, status: "unmapped" },
      { id: "d", facetDefinitionId: null, status: "unmapped" },
    ]);
  });

  it("disables for a column only the fields other columns hold", () => {
    const mapping = {
      a: { facetDefinitionId: "fd_email", skipped: false },
      b: { facetDefinitionId: "fd_phone", skipped: false },
      c: { facetDefinitionId: null, skipped: true },
    };
    expect([...takenFields(mapping, "a")]).toEqual(["fd_phone"]);
    expect([...takenFields(mapping, "c")].sort()).toEqual(["fd_email", "fd_phone"]);
  });

  it("offers only fields a file can fill", () => {
    const fields = importableFields([
      { id: "fd_first", dataType: "text" },
      { id: "fd_last_seen", dataType: "datetime", readOnly: true },
      { id: "fd_owner", dataType: "reference" },
      { id: "fd_type", dataType: "single_select", readOnly: false },
    ]);
    expect(fields.map((f) => f.id)).toEqual(["fd_first", "fd_type"]);
  });

  it("maps a created field: the first definition that was not there before", () => {
    const after = [{ id: "fd_1" }, { id: "fd_new" }, { id: "fd_2" }, { id: "fd_newer" }];
    expect(firstNewDefinition(new Set(["fd_1", "fd_2"]), after)?.id).toBe("fd_new");
    expect(firstNewDefinition(new Set(["fd_1", "fd_2", "fd_new", "fd_newer"]), after)).toBeUndefined();
  });
});

describe("review and summary", () => {
  it("counts cells over the mapped columns only", () => {
    const totals = confirmTotals({
      import: { id: "imp", status: "pending_review", totalRows: 12 },
      columns: [
        column("a", 0, { status: "mapped", facetDefinitionId: "fd_a", validCellCount: 10, failedCellCount: 2 }),
        column("b", 1, { status: "mapped", facetDefinitionId: "fd_b", validCellCount: 12, failedCellCount: 0 }),
        column("c", 2, { status: "skipped", validCellCount: 99, failedCellCount: 99 }),
        column("d", 3, { status: "mapped", facetDefinitionId: null, validCellCount: 50 }),
      ],
    });
    expect(totals).toEqual({ totalRows: 12, mappedColumns: 2, validCells: 22, invalidCells: 2 });
  });

  it("orders a column's values by their raw text", () => {
    const values = sortedValues([
      { rawValue: "carol@x.io", status: "valid", rowCount: 1 },
      { rawValue: "", status: "valid", rowCount: 3 },
      { rawValue: "ann@x.io", status: "valid", rowCount: 2 },
      { rawValue: "bob@", status: "failed", errorMessage: "Invalid email", rowCount: 1 },
    ]);
    expect(values.map((v) => v.rawValue)).toEqual(["", "ann@x.io", "bob@", "carol@x.io"]);
  });
});

describe("progress", () => {
  it.each([
    { processedRows: 0, totalRows: 0, percent: 0, text: "0 of 0 rows processed (0%)" },
    { processedRows: null, totalRows: null, percent: 0, text: "0 of 0 rows processed (0%)" },
    { processedRows: 1, totalRows: 3, percent: 33, text: "1 of 3 rows processed (33%)" },
    { processedRows: 2, totalRows: 3, percent: 67, text: "2 of 3 rows processed (67%)" },
    { processedRows: 1, totalRows: 200, percent: 1, text: "1 of 200 rows processed (1%)" },
    { processedRows: 995, totalRows: 1000, percent: 100, text: "995 of 1,000 rows processed (100%)" },
    { processedRows: 50000, totalRows: 100000, percent: 50, text: "50,000 of 100,000 rows processed (50%)" },
  ])("$processedRows of $totalRows is $percent%", ({ processedRows, totalRows, percent, text }) => {
    expect(progressPercent({ processedRows, totalRows })).toBe(percent);
    expect(progressText({ processedRows, totalRows })).toBe(text);
  });
});

describe("the history", () => {
  it.each([
    ["pending_mapping", "Mapping", { resume: true, cancel: true }],
    ["pending_review", "Review", { resume: true, cancel: true }],
    ["processing", "Processing", { resume: false, cancel: true }],
    ["completed", "Completed", { resume: false, cancel: false }],
    ["failed", "Failed", { resume: false, cancel: false }],
    ["cancelled", "Cancelled", { resume: false, cancel: false }],
    ["queued_elsewhere", "queued_elsewhere", { resume: false, cancel: false }],
  ])("%s shows %s", (status, badge, actions) => {
    expect(statusBadgeText(status)).toBe(badge);
    expect(historyActions(status)).toEqual(actions);
  });

  it("names the imported object type in the plural", () => {
    expect(objectTypeText("contact")).toBe("Contacts");
  });
});
