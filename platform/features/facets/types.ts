// Shapes of field definitions, stored values, write items and AI suggestions as the
// service sends and takes them.

export const DATA_TYPES = [
  { value: "text", label: "Text" },
  { value: "number", label: "Number" },
  { value: "boolean", label: "Yes/No" },
  { value: "date", label: "Date" },
  { value: "time", label: "Time" },
  { value: "datetime", label: "Date & Time" },
  { value: "email", label: "Email" },
  { value: "telephone", label: "Telephone" },
  { value: "url", label: "URL" },
  { value: "address", label: "Address" },
  { value: "currency", label: "Currency" },
  { value: "single_select", label: "Single Select" },
  { value: "multi_select", label: "Multi Select" },
  { value: "reference", label: "Reference" },
] as const;

export type DataType = (typeof DATA_TYPES)[number]["value"];

export const isDataType = (value: unknown): value is DataType => DATA_TYPES.some((type) => type.value === value);

export type TargetObjectType = "contact" | "opportunity";
export type RelatedTargetObjectType = "workspace_user" | "contact" | "opportunity";
export type RelationMode = "single" | "multi";

export const CURRENCY_CODES = ["USD", "CAD"] as const;
export type CurrencyCode = (typeof CURRENCY_CODES)[number];

export interface FacetOption {
  color?: string;
  label: string;
  order?: number;
  value: string;
}

export interface FacetDefinition {
  id: string;
  key: string;
  label: string;
  description?: string | null;
  dataType: string;
  configJson?: unknown;
  targetObjectType: string;
  storage?: "facet_value" | "static_field" | string;
  columnName?: string | null;
  createdBySystem?: boolean;
  version?: number | null;
  readOnly?: boolean;
  required?: boolean;
  showOnForm?: boolean;
  status?: "active" | "archived" | string;
  /** The version the service gave the definition at its last change. */
  syncVersion?: number;
}

/** A stored value of one field of one record; `valueNumber` may arrive as text. */
export interface FacetValue {
  id?: string;
  facetDefinitionId: string;
  targetObjectType?: string;
  targetObjectId?: string;
  valueText?: string | null;
  valueTextArray?: string[] | null;
  valueNumber?: number | string | null;
  valueBoolean?: boolean | null;
  valueDate?: string | Date | null;
  valueDateTime?: string | Date | null;
  valueJson?: unknown;
}

export interface FacetSuggestion extends FacetValue {
  id: string;
  sourceType?: string;
  sourceId?: string | null;
  sourceDescription?: string | null;
  status?: string;
  createdAt?: string | Date;
  facetDefinition?: FacetDefinition | null;
}

export type WriteKey = "valueText" | "valueTextArray" | "valueNumber" | "valueBoolean" | "valueDate" | "valueDateTime";

/** One field's value to write; null in the value key clears it. */
export type FacetWriteItem = { facetDefinitionId: string } & Partial<
  Record<WriteKey, string | string[] | number | boolean | null>
>;

export type FormValue = string | number | boolean | string[] | null | undefined;

/** Form values keyed by definition id. */
export type FacetFormValues = Record<string, FormValue>;

/** A record payload (contact, opportunity) as far as fields are concerned. */
export interface RecordWithFacets {
  id: string;
  facetValues?: FacetValue[] | null;
}
