// A contact's display name, read from its field values so it follows whatever the fields hold.
import type { FacetDefinition, FacetValue } from "@/features/facets/types";

type Definitions = readonly Pick<FacetDefinition, "id" | "key">[] | null | undefined;
type Values = readonly FacetValue[] | null | undefined;

function textOf(values: Values, definitions: Definitions, key: string): string {
  const definition = definitions?.find((candidate) => candidate.key === key);
  if (!definition) return "";
  const text = values?.find((value) => value.facetDefinitionId === definition.id)?.valueText;
  return typeof text === "string" ? text.trim() : "";
}

/**
 * First and last name joined by one space, else the e-mail address, else the phone
 * number, else the fallback (lists, panels and pages pass the contact's id), else
 * "Untitled Contact".
 */
export function resolveContactLabel(values: Values, definitions: Definitions, fallback?: string): string {
  const name = [textOf(values, definitions, "first_name"), textOf(values, definitions, "last_name")]
    .filter(Boolean)
    .join(" ");
  return (
    name ||
    textOf(values, definitions, "email") ||
    textOf(values, definitions, "phone") ||
    fallback ||
    "Untitled Contact"
  );
}
