// How a value the AI proposes reads in the suggestion panel.
import { currencyCodeOf } from "./definitions";
import { formatCurrency, optionBadges, timeOfDay, type BadgeItem } from "./display";
import type { FacetDefinition, FacetSuggestion } from "./types";
import { addressParts, formValueOf, isEmptyValue, timeOfDayText, toNumber } from "./values";

export type SuggestedDisplay = { kind: "text"; text: string } | { kind: "badges"; badges: BadgeItem[] };

const EMPTY = "—";
const text = (t: string): SuggestedDisplay => ({ kind: "text", text: t || EMPTY });

const SHORT_DATE: Intl.DateTimeFormatOptions = { month: "short", day: "numeric", year: "numeric" };
const SHORT_DATE_TIME: Intl.DateTimeFormatOptions = { ...SHORT_DATE, hour: "numeric", minute: "2-digit" };

/** A short en-US date ("Mar 5, 2026"); a bare day reads as local midnight. */
export function shortDate(value: unknown): string {
  let date: Date | null = null;
  if (value instanceof Date) date = value;
  else if (typeof value === "string") {
    const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
    date = day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(value);
  }
  if (!date || Number.isNaN(date.getTime())) return typeof value === "string" ? value : "";
  return date.toLocaleDateString("en-US", SHORT_DATE);
}

function shortDateTime(value: string, timeOnly: boolean): string {
  const date = (timeOnly ? timeOfDay(timeOfDayText(value) ?? "") : null) ?? new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleString("en-US", SHORT_DATE_TIME);
}

export function suggestedValueDisplay(
  definition: FacetDefinition | null | undefined,
  suggestion: FacetSuggestion,
): SuggestedDisplay {
  if (!definition) return text("Unknown");
  if (definition.dataType === "address") {
    if (suggestion.valueJson && typeof suggestion.valueJson === "object") {
      const parts = addressParts(suggestion.valueJson, true);
      return text(parts.length ? parts.join(", ") : JSON.stringify(suggestion.valueJson));
    }
    return text(suggestion.valueText?.trim() ?? "");
  }
  const value = formValueOf(definition, suggestion);
  if (isEmptyValue(value)) return text("");
  switch (definition.dataType) {
    case "single_select":
    case "multi_select":
      return { kind: "badges", badges: optionBadges(definition, Array.isArray(value) ? value : [String(value)]) };
    case "boolean":
      return { kind: "badges", badges: [value ? { label: "Yes", color: "green" } : { label: "No", color: "red" }] };
    case "currency":
      return text(formatCurrency(toNumber(value)!, currencyCodeOf(definition)));
    case "number":
      return text(new Intl.NumberFormat("en-US").format(toNumber(value)!));
    case "date":
      return text(shortDate(value));
    case "datetime":
    case "time":
      return text(shortDateTime(String(value), definition.dataType === "time"));
    default:
      return text(Array.isArray(value) ? value.join(", ") : String(value));
  }
}

/** The field a suggestion is for: the loaded definitions first, then the one the service embedded. */
export function definitionOfSuggestion(
  suggestion: FacetSuggestion,
  definitions: readonly FacetDefinition[] | null | undefined,
): FacetDefinition | undefined {
  return definitions?.find((d) => d.id === suggestion.facetDefinitionId) ?? suggestion.facetDefinition ?? undefined;
}
