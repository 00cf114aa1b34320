// How the record picker asks the service for contacts and opportunities.
import type { FacetDefinition, RecordWithFacets } from "@/features/facets/types";

export const REFERENCE_SEARCH_LIMIT = 25;
export const REFERENCE_SEARCH_DEBOUNCE_MS = 300;

/** The field a record kind is searched and labelled by. */
export const searchKeyOf = (target: string) => (target === "opportunity" ? "name" : "first_name");

/**
 * List parameters for a search: the first records for blank text, else a `like`
 * filter on the kind's name field (sent as one JSON text, as the list endpoints take it).
 */
export function referenceSearchParams(definitionId: string | undefined, text: string): Record<string, unknown> {
  const term = text.trim();
  if (!term || !definitionId) return { limit: REFERENCE_SEARCH_LIMIT };
  return {
    limit: REFERENCE_SEARCH_LIMIT,
    facetFilters: JSON.stringify([{ facetDefinitionId: definitionId, operator: "like", value: `%${term}%` }]),
  };
}

export function recordsOf(page: unknown): RecordWithFacets[] {
  if (Array.isArray(page)) return page as RecordWithFacets[];
  const items = (page as { items?: unknown } | null)?.items;
  return Array.isArray(items) ? (items as RecordWithFacets[]) : [];
}

/** An option's label: the search field's text, or the record id. */
export function recordOptionLabel(record: RecordWithFacets, definition: Pick<FacetDefinition, "id"> | undefined) {
  const text = definition && record.facetValues?.find((v) => v.facetDefinitionId === definition.id)?.valueText;
  return typeof text === "string" && text.trim() ? text : record.id;
}
