import type { QueryClient } from "@tanstack/react-query";
import { queries } from "@/app/queries";

interface FacetDefinition {
  id: string;
  key: string;
}
interface FacetValue {
  facetDefinitionId: string;
  valueText?: string | null;
}
interface RecordRow {
  id: string;
  facetValues?: FacetValue[];
}
export interface RecordHit {
  id: string;
  label: string;
}
export interface RecordSearchResult {
  contacts: RecordHit[];
  opportunities: RecordHit[];
}

const itemsOf = (page: unknown): RecordRow[] =>
  Array.isArray(page)
    ? page
    : Array.isArray((page as { items?: unknown })?.items)
      ? (page as { items: RecordRow[] }).items
      : [];

export function labelOf(row: RecordRow, definitionId: string): string {
  const text = row.facetValues?.find((v) => v.facetDefinitionId === definitionId)?.valueText;
  return text && text.trim() ? text : row.id;
}

/**
 * Looks up at most five contacts by first name and five opportunities by name. A kind
 * without its field definition is not searched.
 */
export async function searchRecords(queryClient: QueryClient, input: string): Promise<RecordSearchResult> {
  const term = input.trim();
  const lookup = async (targetObjectType: "contact" | "opportunity", key: string) => {
    const definitions = (await queryClient.fetchQuery(queries.facets.get({ targetObjectType }))) as FacetDefinition[];
    const definition = definitions?.find((d) => d.key === key);
    if (!definition) return [];
    const params = {
      limit: 5,
      // The list endpoints take the filter array as one JSON text, not one parameter per filter.
      facetFilters: JSON.stringify([{ facetDefinitionId: definition.id, operator: "like", value: `%${term}%` }]),
      facetFilterLogic: "and",
    };
    const page =
      targetObjectType === "contact"
        ? await queryClient.fetchQuery(queries.contacts.get(params))
        : await queryClient.fetchQuery(queries.opportunities.get(params));
    return itemsOf(page)
      .slice(0, 5)
      .map((row) => ({ id: row.id, label: labelOf(row, definition.id) }));
  };
  const [contacts, opportunities] = await Promise.all([
    lookup("contact", "first_name").catch(() => []),
    lookup("opportunity", "name").catch(() => []),
  ]);
  return { contacts, opportunities };
}
