// Saved views: their shapes, the default displays of the record types, and the
// rule that tells whether the list differs from its active view.
import type { FilterLogic, StoredFilter } from "@/components/filter-bar/filters";

export type ViewTarget = "contact" | "opportunity" | "task";

export interface Display {
  layout: "table" | "board";
  columns: { id: string }[];
  sortBy?: string;
  sortDirection?: string;
}

export interface SavedView {
  id: string;
  name: string;
  targetObjectType: ViewTarget | string;
  visibility: "private" | "workspace" | string;
  filtersJson?: StoredFilter[] | null;
  filterLogic?: FilterLogic | string | null;
  displayJson?: Display | null;
  createdByWorkspaceUserId?: string | null;
}

const table = (...ids: string[]): Display => ({ layout: "table", columns: ids.map((id) => ({ id })) });

export const DEFAULT_DISPLAYS: Record<ViewTarget, Display> = {
  contact: table("_id", "_createdAt", "_updatedAt"),
  opportunity: table("_id", "_stage", "_contact", "_createdAt"),
  task: table("_id", "_status", "_assignee", "_dueDate"),
};

export const PLURALS: Record<ViewTarget, string> = {
  contact: "Contacts",
  opportunity: "Opportunities",
  task: "Tasks",
};

export const pluralOf = (target: string) => PLURALS[target as ViewTarget] ?? target;

export interface ListState {
  filters: readonly StoredFilter[];
  logic: FilterLogic | string | undefined;
  display: Display;
}

const json = (value: unknown) => JSON.stringify(value);

function sameDisplay(a: Display | null | undefined, b: Display | null | undefined) {
  return (
    a?.layout === b?.layout &&
    a?.sortBy === b?.sortBy &&
    a?.sortDirection === b?.sortDirection &&
    json((a?.columns ?? []).map((c) => c.id)) === json((b?.columns ?? []).map((c) => c.id))
  );
}

function sameFilters(a: readonly StoredFilter[], b: readonly StoredFilter[]) {
  return (
    a.length === b.length &&
    a.every(
      (filter, i) =>
        filter.facetDefinitionId === b[i]!.facetDefinitionId &&
        filter.operator === b[i]!.operator &&
        json(filter.value) === json(b[i]!.value),
    )
  );
}

/** Whether the list differs from its active view, or, without one, from the plain list. */
export function isViewModified(
  state: ListState,
  activeView: SavedView | null | undefined,
  defaultDisplay: Display,
): boolean {
  const logic = state.logic ?? "and";
  if (activeView) {
    return (
      logic !== (activeView.filterLogic ?? "and") ||
      !sameFilters(state.filters, activeView.filtersJson ?? []) ||
      !sameDisplay(state.display, activeView.displayJson)
    );
  }
  return state.filters.length > 0 || logic !== "and" || json(state.display) !== json(defaultDisplay);
}
