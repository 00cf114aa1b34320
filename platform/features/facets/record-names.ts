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

export { resolveContactLabel } from "@/features/contacts/contact-label";

export function resolveOpportunityName(values: Values, definitions: Definitions): string {
  return textOfKey(values, definitions, "name") || "Untitled Opportunity";
}
