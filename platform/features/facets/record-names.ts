// Titles of records, read from their field values.
import type { FacetDefinition, FacetValue } from "./types";

type Definitions = readonly Pick<FacetDefinition, "id" | "key">[] | null | undefined;
type Values = readonly FacetValue[] | null | undefined;

export function textOfKey(values: Values, definitions: Definitions, key: string): string {
  const definition = definitions?.find((candidate) => candidate.key === key);
  if (!definition) return "";
  const text = values?.find((value) => value.facetDefinitionId === definition.id)?.valueText;
  return typeof text === "string" ? text.trim() : "";
}

/** First and last name, else e-mail, else phone, else the fallback. */
export function resolveContactLabel(values: Values, definitions: Definitions, fallback?: string): string {
  const name = [textOfKey(values, definitions, "first_name"), textOfKey(values, definitions, "last_name")]
    .filter(Boolean)
    .join(" ");
  return (
    name ||
    textOfKey(values, definitions, "email") ||
    textOfKey(values, definitions, "phone") ||
    fallback ||
    "Untitled Contact"
  );
}

export function resolveOpportunityName(values: Values, definitions: Definitions): string {
  return textOfKey(values, definitions, "name") || "Untitled Opportunity";
}
