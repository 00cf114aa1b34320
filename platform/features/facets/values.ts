// Between stored field values, form values and write items.
import { referenceConfigOf } from "./definitions";
import type { FacetDefinition, FacetFormValues, FacetValue, FacetWriteItem, FormValue, WriteKey } from "./types";

type DefinitionShape = Pick<FacetDefinition, "id" | "dataType" | "configJson">;

/** The value column a field of the definition's type uses. */
export function valueKeyOf(definition: Pick<FacetDefinition, "dataType" | "configJson">): WriteKey {
  switch (definition.dataType) {
    case "number":
    case "currency":
      return "valueNumber";
    case "boolean":
      return "valueBoolean";
    case "date":
      return "valueDate";
    case "time":
    case "datetime":
      return "valueDateTime";
    case "multi_select":
      return "valueTextArray";
    case "reference":
      return referenceConfigOf(definition)?.relationMode === "multi" ? "valueTextArray" : "valueText";
    default:
      return "valueText";
  }
}

/** Absent, blank text and empty lists are empty; false and 0 are values. */
export function isEmptyValue(value: unknown): boolean {
  if (value === null || value === undefined) return true;
  if (typeof value === "string") return value.trim() === "";
  if (Array.isArray(value)) return value.length === 0;
  if (typeof value === "number") return Number.isNaN(value);
  return false;
}

export function toNumber(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value === "string" && value.trim() !== "") {
    const number = Number(value);
    return Number.isFinite(number) ? number : null;
  }
  return null;
}

const pad = (n: number) => String(n).padStart(2, "0");

/** A calendar day as "yyyy-MM-dd"; a Date stands for the UTC day it starts, as the service writes days. */
function dayText(value: unknown): string | undefined {
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return undefined;
    return `${value.getUTCFullYear()}-${pad(value.getUTCMonth() + 1)}-${pad(value.getUTCDate())}`;
  }
  return typeof value === "string" && value !== "" ? value : undefined;
}

/**
 * A time of day as "HH:mm". The service keeps times on the first day of the epoch
 * in UTC, so a full timestamp is read by its UTC clock, never shifted into the
 * browser's zone.
 */
export function timeOfDayText(value: unknown): string | null {
  if (value instanceof Date) {
    return Number.isNaN(value.getTime()) ? null : `${pad(value.getUTCHours())}:${pad(value.getUTCMinutes())}`;
  }
  if (typeof value !== "string") return null;
  const clock = /^(\d{1,2}):(\d{2})/.exec(value.trim());
  if (clock) return `${clock[1]!.padStart(2, "0")}:${clock[2]}`;
  const date = new Date(value);
  return /(?:Z|[+-]\d{2}:?\d{2})$/i.test(value) && !Number.isNaN(date.getTime()) ? timeOfDayText(date) : null;
}

/** The parts of an address value, in reading order. */
export function addressParts(json: unknown, withCountry = false): string[] {
  if (!json || typeof json !== "object") return [];
  const record = json as Record<string, unknown>;
  const keys = withCountry ? ["street", "city", "state", "zip", "country"] : ["street", "city", "state", "zip"];
  return keys
    .map((key) => record[key])
    .filter((part): part is string => typeof part === "string" && part.trim() !== "");
}

/** The form value of one stored value; undefined when there is none. */
export function formValueOf(definition: DefinitionShape, stored: FacetValue | undefined): FormValue {
  if (!stored) return undefined;
  const key = valueKeyOf(definition);
  const raw = stored[key];
  switch (definition.dataType) {
    case "number":
    case "currency":
      return toNumber(raw) ?? undefined;
    case "boolean":
      return typeof raw === "boolean" ? raw : undefined;
    case "date":
      return dayText(raw);
    case "time":
    case "datetime":
      if (raw instanceof Date) return Number.isNaN(raw.getTime()) ? undefined : raw.toISOString();
      return typeof raw === "string" && raw !== "" ? raw : undefined;
    case "address": {
      if (typeof raw === "string" && raw !== "") return raw;
      const parts = addressParts(stored.valueJson);
      return parts.length ? parts.join(", ") : undefined;
    }
    default:
      if (Array.isArray(raw)) return [...raw];
      return raw === null || raw === undefined ? undefined : (raw as FormValue);
  }
}

/** The form record of a record's stored values; fields without a value are left out. */
export function facetValuesToRecord(
  values: readonly FacetValue[] | null | undefined,
  definitions: readonly DefinitionShape[],
): FacetFormValues {
  const byDefinition = new Map((values ?? []).map((value) => [value.facetDefinitionId, value]));
  const record: FacetFormValues = {};
  for (const definition of definitions) {
    const value = formValueOf(definition, byDefinition.get(definition.id));
    if (value !== undefined) record[definition.id] = value;
  }
  return record;
}

function writeValue(definition: DefinitionShape, value: FormValue): FacetWriteItem[WriteKey] {
  const key = valueKeyOf(definition);
  if (key === "valueNumber") return toNumber(value);
  if (key === "valueTextArray") return Array.isArray(value) ? [...value] : [String(value)];
  if (key === "valueBoolean") return Boolean(value);
  return Array.isArray(value) ? value.join(", ") : (value as string | number);
}

/**
 * Write items for a form record. Every non-empty value is sent, changed or not; an
 * empty one is sent as null only when the previous record held a value, so that
 * clearing a field reaches the service and untouched empty fields cost nothing.
 */
export function mapFacetValuesToPayload(
  definitions: readonly DefinitionShape[],
  values: FacetFormValues,
  previous?: FacetFormValues,
): FacetWriteItem[] {
  const items: FacetWriteItem[] = [];
  for (const definition of definitions) {
    const key = valueKeyOf(definition);
    const value = values[definition.id];
    const usable = key === "valueNumber" ? toNumber(value) !== null : !isEmptyValue(value);
    if (usable) {
      items.push({ facetDefinitionId: definition.id, [key]: writeValue(definition, value) });
    } else if (previous && !isEmptyValue(previous[definition.id])) {
      items.push({ facetDefinitionId: definition.id, [key]: null });
    }
  }
  return items;
}

/** Form records compare by value; arrays element by element. */
export function sameFormValues(a: FacetFormValues, b: FacetFormValues): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys) {
    if (!sameValue(a[key], b[key])) return false;
  }
  return true;
}

export function sameValue(a: FormValue, b: FormValue): boolean {
  if (isEmptyValue(a) && isEmptyValue(b)) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((item, i) => item === b[i]);
  }
  return a === b;
}

export function cloneFormValues(values: FacetFormValues): FacetFormValues {
  return Object.fromEntries(
    Object.entries(values).map(([key, value]) => [key, Array.isArray(value) ? [...value] : value]),
  );
}
