// The contact import as the wizard and the history see it. The service parses the file, checks
// the values and runs the job; these functions only read its answers and shape what is sent.

export type ImportStatus = "pending_mapping" | "pending_review" | "processing" | "completed" | "failed" | "cancelled";
export type ColumnStatus = "unmapped" | "mapped" | "skipped";
export type DuplicateStrategy = "skip" | "update" | "create";

export interface ImportRecord {
  id: string;
  fileName?: string | null;
  fileSize?: number | null;
  targetObjectType?: string | null;
  status: string;
  duplicateStrategy?: DuplicateStrategy | null;
  createMissingSelectOptions?: boolean | null;
  totalRows?: number | null;
  processedRows?: number | null;
  succeededRows?: number | null;
  failedRows?: number | null;
  skippedRows?: number | null;
  failureReason?: string | null;
  createdAt?: string | null;
}

export interface ImportColumn {
  id: string;
  columnHeader: string;
  columnIndex: number;
  facetDefinitionId?: string | null;
  suggestedFacetDefinitionId?: string | null;
  status: ColumnStatus | string;
  totalCellCount?: number | null;
  validCellCount?: number | null;
  failedCellCount?: number | null;
}

export interface ImportDetail {
  import: ImportRecord;
  columns: ImportColumn[];
}

export interface ImportPreview {
  rows: { rowNumber?: number; cells: { importColumnId: string; rawValue: string | null }[] }[];
}

export interface ColumnValue {
  rawValue: string | null;
  status: string;
  errorMessage?: string | null;
  rowCount: number;
}

export interface ColumnValues {
  column: { id?: string; columnHeader: string };
  values: ColumnValue[];
}

export const STEPS = ["Upload", "Map columns", "Review values", "Confirm", "Import"] as const;
export type Step = 0 | 1 | 2 | 3 | 4;
export const UPLOAD: Step = 0;
export const MAP: Step = 1;
export const REVIEW: Step = 2;
export const CONFIRM: Step = 3;
export const PROGRESS: Step = 4;

const FINAL = new Set(["completed", "failed", "cancelled"]);
export const isFinalStatus = (status: string | null | undefined) => FINAL.has(status ?? "");

/** The step a stored import resumes at; anything the wizard does not know starts over. */
export function stepOfStatus(status: string | null | undefined): Step {
  switch (status) {
    case "pending_mapping":
      return MAP;
    case "pending_review":
      return REVIEW;
    case "processing":
    case "completed":
    case "failed":
    case "cancelled":
      return PROGRESS;
    default:
      return UPLOAD;
  }
}

/**
 * A CSV by its name or by the type the system reports. The extension is read as written: an
 * upper-case ".CSV" counts only when the system also calls it "text/csv".
 */
export const isCsvFile = (file: { name: string; type: string }) =>
  file.name.endsWith(".csv") || file.type === "text/csv";

/** Up to three distinct non-empty cells of a column, in the order the file has them. */
export function sampleValues(preview: ImportPreview | null | undefined, columnId: string, limit = 3): string[] {
  const samples: string[] = [];
  for (const row of preview?.rows ?? []) {
    for (const cell of row.cells ?? []) {
      if (cell.importColumnId !== columnId) continue;
      const value = cell.rawValue ?? "";
      if (value.trim() === "" || samples.includes(value)) continue;
      samples.push(value);
      if (samples.length === limit) return samples;
    }
  }
  return samples;
}

/** What the user chose for a column: a field, "skip", or nothing yet. */
export interface ColumnChoice {
  facetDefinitionId: string | null;
  skipped: boolean;
}
export type Mapping = Record<string, ColumnChoice>;

/**
 * The working mapping starts from what is stored. A column the user never touched takes the
 * service's suggestion, unless another column already has that field.
 */
export function initialMapping(columns: readonly ImportColumn[], knownFieldIds?: ReadonlySet<string>): Mapping {
  const mapping: Mapping = {};
  const taken = new Set<string>();
  for (const column of columns) {
    if (column.status === "mapped" && column.facetDefinitionId) taken.add(column.facetDefinitionId);
  }
  for (const column of [...columns].sort((a, b) => a.columnIndex - b.columnIndex)) {
    if (column.status === "skipped") mapping[column.id] = { facetDefinitionId: null, skipped: true };
    else if (column.status === "mapped" && column.facetDefinitionId)
      mapping[column.id] = { facetDefinitionId: column.facetDefinitionId, skipped: false };
    else {
      const suggestion = column.suggestedFacetDefinitionId;
      const usable =
        suggestion && !taken.has(suggestion) && (!knownFieldIds || knownFieldIds.has(suggestion)) ? suggestion : null;
      if (usable) taken.add(usable);
      mapping[column.id] = { facetDefinitionId: usable, skipped: false };
    }
  }
  return mapping;
}

/**
 * Fields a file can fill: the service keeps read-only fields itself and does not take references
 * (record ids) from a file, so offering them would only end in a refusal.
 */
export function importableFields<T extends { readOnly?: boolean; dataType: string }>(definitions: readonly T[]): T[] {
  return definitions.filter((definition) => !definition.readOnly && definition.dataType !== "reference");
}

/** The fields other columns have: a field feeds one column only. */
export function takenFields(mapping: Mapping, exceptColumnId: string): Set<string> {
  const taken = new Set<string>();
  for (const [columnId, choice] of Object.entries(mapping)) {
    if (columnId !== exceptColumnId && !choice.skipped && choice.facetDefinitionId) taken.add(choice.facetDefinitionId);
  }
  return taken;
}

/** One entry per column: mapped when it has a field, skipped when skipped, otherwise unmapped. */
export function mappingPayload(columns: readonly ImportColumn[], mapping: Mapping) {
  return columns.map((column) => {
    const choice = mapping[column.id];
    if (choice?.skipped) return { id: column.id, facetDefinitionId: null, status: "skipped" as const };
    if (choice?.facetDefinitionId)
      return { id: column.id, facetDefinitionId: choice.facetDefinitionId, status: "mapped" as const };
    return { id: column.id, facetDefinitionId: null, status: "unmapped" as const };
  });
}

/** The first definition the field dialog added: what a "+ Create new field" column gets. */
export function firstNewDefinition<T extends { id: string }>(
  before: ReadonlySet<string>,
  after: readonly T[],
): T | undefined {
  return after.find((definition) => !before.has(definition.id));
}

/** Columns that feed a field, in file order. */
export function mappedColumns(columns: readonly ImportColumn[]): ImportColumn[] {
  return columns
    .filter((column) => column.status === "mapped" && !!column.facetDefinitionId)
    .sort((a, b) => a.columnIndex - b.columnIndex);
}

export function confirmTotals(detail: ImportDetail) {
  const mapped = mappedColumns(detail.columns);
  return {
    totalRows: detail.import.totalRows ?? 0,
    mappedColumns: mapped.length,
    validCells: mapped.reduce((sum, column) => sum + (column.validCellCount ?? 0), 0),
    invalidCells: mapped.reduce((sum, column) => sum + (column.failedCellCount ?? 0), 0),
  };
}

/** A column's distinct values in order of their raw text. */
export function sortedValues(values: readonly ColumnValue[]): ColumnValue[] {
  return [...values].sort((a, b) => (a.rawValue ?? "").localeCompare(b.rawValue ?? ""));
}

/** processed / total as a whole percentage; an import without rows is at 0. */
export function progressPercent(record: Pick<ImportRecord, "processedRows" | "totalRows">): number {
  const total = record.totalRows ?? 0;
  if (total <= 0) return 0;
  return Math.min(100, Math.max(0, Math.round(((record.processedRows ?? 0) / total) * 100)));
}

const number = (n: number | null | undefined) => (n ?? 0).toLocaleString("en-US");

export function progressText(record: Pick<ImportRecord, "processedRows" | "totalRows">): string {
  return `${number(record.processedRows)} of ${number(record.totalRows)} rows processed (${progressPercent(record)}%)`;
}

export function progressTitle(status: string): string {
  switch (status) {
    case "completed":
      return "Import complete";
    case "failed":
      return "Import failed";
    case "cancelled":
      return "Import cancelled";
    default:
      return "Importing...";
  }
}

export const rowsText = (n: number) => `${number(n)} ${n === 1 ? "row" : "rows"}`;

const BADGES: Record<string, string> = {
  pending_mapping: "Mapping",
  pending_review: "Review",
  processing: "Processing",
  completed: "Completed",
  failed: "Failed",
  cancelled: "Cancelled",
};
export const statusBadgeText = (status: string) => BADGES[status] ?? status;

/** "contact" → "Contacts". */
export function objectTypeText(type: string | null | undefined): string {
  const plural = `${type ?? ""}s`;
  return plural.charAt(0).toUpperCase() + plural.slice(1);
}

/** What the history's row menu offers; finished imports have no menu. */
export function historyActions(status: string) {
  return {
    resume: status === "pending_mapping" || status === "pending_review",
    cancel: status === "pending_mapping" || status === "pending_review" || status === "processing",
  };
}

/** The text of a failed request, or the operation's own words when it has none. */
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message.trim() !== "") return error.message;
  if (error && typeof error === "object") {
    const message = (error as { message?: unknown }).message;
    if (typeof message === "string" && message.trim() !== "") return message;
  }
  return fallback;
}
