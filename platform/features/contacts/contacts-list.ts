// The contacts list's address: filters, logic, view and cursor paging live in its search parameters.
import type { FilterFieldDefinition, FilterLogic, StoredFilter } from "@/components/filter-bar/filters";
import type { FacetDefinition } from "@/features/facets/types";

export interface ContactsSearch {
  after?: string;
  before?: string;
  limit?: number;
  page?: number;
  facetFilters?: StoredFilter[];
  facetFilterLogic?: FilterLogic;
  viewId?: string;
}

/** The list request for an address: filters go as JSON text, and only when there are some. */
export function contactListQuery(s: ContactsSearch) {
  const filters = s.facetFilters ?? [];
  return {
    after: s.after,
    before: s.before,
    limit: s.limit ?? 25,
    facetFilters: filters.length ? JSON.stringify(filters) : undefined,
    facetFilterLogic: filters.length ? (s.facetFilterLogic ?? "and") : undefined,
  };
}

/**
 * The count request for an address: the same filters as the list, so the paginator's total
 * is the number of contacts the user is paging through, not of the whole workspace.
 */
export function contactCountQuery(s: ContactsSearch) {
  const { facetFilters, facetFilterLogic } = contactListQuery(s);
  return { facetFilters, facetFilterLogic };
}

/** Back to the first page, keeping the page size. */
export const firstPage = (s: ContactsSearch): ContactsSearch => ({
  ...s,
  after: undefined,
  before: undefined,
  page: undefined,
});

export const withFilters = (s: ContactsSearch, filters: StoredFilter[]): ContactsSearch => ({
  ...firstPage(s),
  facetFilters: filters.length ? filters : undefined,
});

export const withLogic = (s: ContactsSearch, logic: FilterLogic): ContactsSearch => ({
  ...firstPage(s),
  facetFilterLogic: logic,
});

/** A view's filters, logic and id, or none of them. */
export const withView = (
  s: ContactsSearch,
  view: { id: string; filtersJson?: StoredFilter[] | null; filterLogic?: string | null } | null,
): ContactsSearch =>
  view
    ? {
        limit: s.limit,
        facetFilters: view.filtersJson?.length ? view.filtersJson : undefined,
        facetFilterLogic: view.filterLogic === "or" ? "or" : "and",
        viewId: view.id,
      }
    : { limit: s.limit };

/** "Clear" keeps the active view's id. */
export const cleared = (s: ContactsSearch): ContactsSearch => ({ limit: s.limit, viewId: s.viewId });

export const withPageSize = (s: ContactsSearch, limit: number): ContactsSearch => ({ ...firstPage(s), limit });

/** The field definitions as the filter bar takes them. */
export const toFilterFields = (definitions: readonly FacetDefinition[]): FilterFieldDefinition[] =>
  definitions
    .filter((d) => (d.status ?? "active") === "active")
    .map((d) => ({
      id: d.id,
      label: d.label || d.key,
      dataType: d.dataType,
      configJson: (d.configJson as FilterFieldDefinition["configJson"]) ?? null,
    }));
