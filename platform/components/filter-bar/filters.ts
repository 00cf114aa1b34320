// The filter formats of the record lists and the rules of the filter bar: which
// operators a field offers, how a filter changes when its operator or value is
// edited, and how a value reads in a pill.
import { format, isValid, parseISO, subDays, subMonths, subWeeks, subYears } from "date-fns";
import type { ComponentType, ReactNode } from "react";
import { isPaletteColor, type PaletteColor } from "@/components/color-picker/palette";

export type FilterOperator = "eq" | "neq" | "in" | "gt" | "gte" | "lt" | "lte" | "like";
export type FilterLogic = "and" | "or";

export interface FilterOption {
  label: string;
  value: string;
  order?: number;
  color?: string;
}

export interface OperatorOption {
  label: string;
  value: string;
}

/** What a screen gives the filter bar for each field users may filter by. */
export interface FilterFieldDefinition {
  id: string;
  label: string;
  dataType: string;
  configJson?: { options?: FilterOption[] } | null;
  icon?: ComponentType<{ className?: string }> | ReactNode;
  operators?: OperatorOption[];
  singular?: boolean;
  nonRemovable?: boolean;
}

/** A filter as the bar holds it. */
export interface BarFilter {
  id: string;
  fieldId: string;
  operator: string;
  value: unknown;
}

/** A filter as views, list addresses and list requests keep it. */
export interface StoredFilter {
  facetDefinitionId: string;
  operator: string;
  value: unknown;
}

const TEXT_OPERATORS: OperatorOption[] = [
  { label: "is", value: "eq" },
  { label: "is not", value: "neq" },
  { label: "contains", value: "like" },
  { label: "is any of", value: "in" },
];
const NUMBER_OPERATORS: OperatorOption[] = [
  { label: "=", value: "eq" },
  { label: "≠", value: "neq" },
  { label: ">", value: "gt" },
  { label: "≥", value: "gte" },
  { label: "<", value: "lt" },
  { label: "≤", value: "lte" },
];
const SELECT_OPERATORS: OperatorOption[] = [
  { label: "is", value: "eq" },
  { label: "is not", value: "neq" },
  { label: "is any of", value: "in" },
];
const BOOLEAN_OPERATORS: OperatorOption[] = [{ label: "is", value: "eq" }];
const DATE_OPERATORS: OperatorOption[] = [
  { label: "after", value: "gt" },
  { label: "before", value: "lt" },
  { label: "is", value: "eq" },
];

export const isSelectType = (dataType: string) => dataType === "single_select" || dataType === "multi_select";
export const isDateType = (dataType: string) => dataType === "date" || dataType === "datetime" || dataType === "time";
export const isNumberType = (dataType: string) => dataType === "number" || dataType === "currency";
/** The types whose pill value is edited as text. */
export const isTextEditedType = (dataType: string) =>
  ["text", "email", "telephone", "url", "address"].includes(dataType);

export function operatorsFor(field: Pick<FilterFieldDefinition, "dataType" | "operators">): OperatorOption[] {
  if (field.operators) return field.operators;
  if (isNumberType(field.dataType)) return NUMBER_OPERATORS;
  if (isSelectType(field.dataType)) return SELECT_OPERATORS;
  if (field.dataType === "boolean") return BOOLEAN_OPERATORS;
  if (isDateType(field.dataType)) return DATE_OPERATORS;
  return TEXT_OPERATORS;
}

/** An operator the field does not offer reads as its raw value. */
export function operatorLabel(field: Pick<FilterFieldDefinition, "dataType" | "operators">, operator: string): string {
  return operatorsFor(field).find((option) => option.value === operator)?.label ?? operator;
}

let filterCounter = 0;
/** Ids of filters added in the bar: unique for the life of the page. */
export function newFilterId(now: number = Date.now()): string {
  filterCounter += 1;
  return `filter-${now}-${filterCounter}`;
}

export const toStoredFilters = (filters: readonly BarFilter[]): StoredFilter[] =>
  filters.map((filter) => ({ facetDefinitionId: filter.fieldId, operator: filter.operator, value: filter.value }));

export const fromStoredFilters = (filters: readonly StoredFilter[] | null | undefined): BarFilter[] =>
  (filters ?? []).map((filter, index) => ({
    id: `filter-${index}`,
    fieldId: filter.facetDefinitionId,
    operator: filter.operator,
    value: filter.value,
  }));

/** A new operator keeps what it can of the value: lists for "in", a single value otherwise. */
export function switchOperator(filter: BarFilter, operator: string): BarFilter {
  let value = filter.value;
  if (operator === "in" && !Array.isArray(value)) value = value == null || value === "" ? [] : [value];
  else if (operator !== "in" && Array.isArray(value)) value = value.length ? value[0] : null;
  return { ...filter, operator, value };
}

export function sortOptions(options: readonly FilterOption[] | null | undefined): FilterOption[] {
  return [...(options ?? [])].sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
}

export const optionsOf = (field: Pick<FilterFieldDefinition, "configJson">) => sortOptions(field.configJson?.options);

export function matchingOptions(field: Pick<FilterFieldDefinition, "configJson">, search: string): FilterOption[] {
  const needle = search.trim().toLowerCase();
  return optionsOf(field).filter((option) => option.label.toLowerCase().includes(needle));
}

/** The values a select filter holds: a list without empty texts, one text, or none. */
export function selectionOf(value: unknown): string[] {
  if (Array.isArray(value)) return value.filter((item): item is string => typeof item === "string" && item !== "");
  if (typeof value === "string" && value !== "") return [value];
  return [];
}

export interface FilterChange {
  operator: string;
  value: unknown;
}

const fromValues = (values: string[]): FilterChange =>
  values.length === 0
    ? { operator: "eq", value: null }
    : values.length === 1
      ? { operator: "eq", value: values[0] }
      : { operator: "in", value: values };

/** Adding: a click on an option's row adds it to what this opening already chose. */
export function pickOption(selection: string[], optionValue: string): FilterChange {
  if (selection.length === 0) return { operator: "eq", value: optionValue };
  return fromValues(selection.includes(optionValue) ? selection : [...selection, optionValue]);
}

const toggled = (selection: string[], optionValue: string) =>
  selection.includes(optionValue) ? selection.filter((v) => v !== optionValue) : [...selection, optionValue];

/** Adding: a click on an option's check box toggles it. */
export const toggleOptionWhenAdding = (selection: string[], optionValue: string): FilterChange =>
  fromValues(toggled(selection, optionValue));

/** Editing a pill: toggling an option keeps "in" with an empty list, and any other operator with no value. */
export function toggleOptionInPill(filter: Pick<BarFilter, "operator" | "value">, optionValue: string): FilterChange {
  const current = filter.operator === "in" ? selectionOf(filter.value) : selectionOf(filter.value).slice(0, 1);
  const next = toggled(current, optionValue);
  if (next.length === 0) return { operator: filter.operator, value: filter.operator === "in" ? [] : null };
  return fromValues(next);
}

/** What the pill's text editor shows for a value. */
export function textForEditing(filter: Pick<BarFilter, "operator" | "value">): string {
  const { operator, value } = filter;
  if (Array.isArray(value)) return value.join(", ");
  if (value == null) return "";
  let text = String(value);
  if (operator === "like") {
    if (text.startsWith("%")) text = text.slice(1);
    if (text.endsWith("%")) text = text.slice(0, -1);
  }
  return text;
}

/** The value the pill's text editor stores, for the filter's operator. */
export function valueFromText(operator: string, text: string): unknown {
  const trimmed = text.trim();
  if (operator === "like") return `%${trimmed.replaceAll("%", "")}%`;
  if (operator === "in")
    return text
      .split(",")
      .map((part) => part.trim())
      .filter(Boolean);
  return trimmed;
}

export const DATE_PRESETS = [
  { label: "1 day ago", step: (d: Date) => subDays(d, 1) },
  { label: "3 days ago", step: (d: Date) => subDays(d, 3) },
  { label: "1 week ago", step: (d: Date) => subWeeks(d, 1) },
  { label: "1 month ago", step: (d: Date) => subMonths(d, 1) },
  { label: "3 months ago", step: (d: Date) => subMonths(d, 3) },
  { label: "6 months ago", step: (d: Date) => subMonths(d, 6) },
  { label: "1 year ago", step: (d: Date) => subYears(d, 1) },
] as const;

/** A day (and time) as a date filter stores it, in local time. */
export const formatDateValue = (dataType: string, date: Date) =>
  format(date, dataType === "date" ? "yyyy-MM-dd" : "yyyy-MM-dd'T'HH:mm");

export function presetValue(dataType: string, label: string, now: Date = new Date()): string {
  const preset = DATE_PRESETS.find((p) => p.label === label);
  if (!preset) throw new Error(`Unknown date preset ${label}`);
  return formatDateValue(dataType, preset.step(now));
}

/** The fields the add-filter list offers for a search. */
export function addableFields(
  definitions: readonly FilterFieldDefinition[],
  filters: readonly BarFilter[],
  search: string,
): FilterFieldDefinition[] {
  const needle = search.toLowerCase();
  return definitions.filter(
    (field) =>
      !(field.singular && filters.some((filter) => filter.fieldId === field.id)) &&
      field.label.toLowerCase().includes(needle),
  );
}

export const noFieldsText = (definitions: readonly FilterFieldDefinition[]) =>
  definitions.length === 0 ? "No filters available" : "No matching filters";

export interface DateFormatting {
  formatDate: (value: Date) => string;
  formatDateTime: (value: Date) => string;
}

export interface ValueText {
  text: string;
  color?: PaletteColor;
}

/** How a filter's value reads in its pill. */
export function describeFilterValue(field: FilterFieldDefinition, value: unknown, dates: DateFormatting): ValueText {
  if (value == null) return { text: "" };
  if (isSelectType(field.dataType)) {
    const options = optionsOf(field);
    const labelOf = (v: unknown) => options.find((option) => option.value === v)?.label ?? String(v);
    if (Array.isArray(value)) return { text: value.map(labelOf).join(", ") };
    const option = options.find((o) => o.value === value);
    return { text: labelOf(value), color: isPaletteColor(option?.color) ? option.color : undefined };
  }
  if (field.dataType === "boolean") return { text: value === true || value === "true" ? "Yes" : "No" };
  if (isDateType(field.dataType) && typeof value === "string") {
    const date = parseISO(value);
    if (!isValid(date)) return { text: value };
    return { text: field.dataType === "date" ? dates.formatDate(date) : dates.formatDateTime(date) };
  }
  if (Array.isArray(value)) return { text: value.map(String).join(", ") };
  return { text: String(value) };
}
