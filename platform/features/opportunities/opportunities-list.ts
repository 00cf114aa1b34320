// The opportunities list's address. It pages and filters like the contacts list, and adds the
// layout (table or board) and the pipeline, which the filter bar shows as a filter that is always
// there and the service takes as a parameter of its own.
import type { FilterFieldDefinition, FilterLogic, StoredFilter } from "@/components/filter-bar/filters";
import type { Display, SavedView } from "@/components/view-bar/views";
import type { ContactsSearch } from "@/features/contacts/contacts-list";

export interface OpportunitiesSearch extends ContactsSearch {
  view?: "table" | "board";
}

export type Layout = "table" | "board";

export const PIPELINE_FIELD_ID = "_builtin_pipeline";
/** The option value of the pipeline of stages that belong to no named pipeline. */
export const DEFAULT_PIPELINE = "default";
/** How the service names that pipeline in a query. */
export const DEFAULT_PIPELINE_QUERY = "_null";
/** The board reads one page this large and no further. */
export const BOARD_LIMIT = 100;

export interface Pipeline {
  id: string;
  name: string;
}

/** The "Pipeline" filter: one of "Default" and the named pipelines, "is" only, never removed. */
export function pipelineField(pipelines: readonly Pipeline[]): FilterFieldDefinition {
  return {
    id: PIPELINE_FIELD_ID,
    label: "Pipeline",
    dataType: "single_select",
    configJson: {
      options: [
        { label: "Default", value: DEFAULT_PIPELINE, order: 0 },
        ...pipelines.map((pipeline, index) => ({ label: pipeline.name, value: pipeline.id, order: index + 1 })),
      ],
    },
    operators: [{ label: "is", value: "eq" }],
    singular: true,
    nonRemovable: true,
  };
}

const isPipelineFilter = (filter: StoredFilter) => filter.facetDefinitionId === PIPELINE_FIELD_ID;

/**
 * The pipeline a filter value names. The bar's option list may hand over a list (a second option
 * ticked) or nothing (the only one unticked): the filter takes one value, so the latest pick wins
 * and nothing at all means the Default pipeline.
 */
export function pipelineOf(value: unknown): string {
  const picked = Array.isArray(value) ? value.filter((v) => typeof v === "string" && v !== "").at(-1) : value;
  return typeof picked === "string" && picked !== "" ? picked : DEFAULT_PIPELINE;
}

/** The filters the bar shows: the address's, with the Default pipeline put first when none is chosen. */
export function withPipelineFilter(filters: readonly StoredFilter[] | undefined): StoredFilter[] {
  const list = filters ?? [];
  if (list.some(isPipelineFilter)) return [...list];
  return [{ facetDefinitionId: PIPELINE_FIELD_ID, operator: "eq", value: DEFAULT_PIPELINE }, ...list];
}

/**
 * The filters the address keeps after a change in the bar: the pipeline filter with its one value,
 * left out when it names the Default pipeline, so the plain list reads as unfiltered.
 */
export function toAddressFilters(filters: readonly StoredFilter[]): StoredFilter[] {
  return filters.flatMap((filter) => {
    if (!isPipelineFilter(filter)) return [filter];
    const pipeline = pipelineOf(filter.value);
    return pipeline === DEFAULT_PIPELINE
      ? []
      : [{ facetDefinitionId: PIPELINE_FIELD_ID, operator: "eq", value: pipeline }];
  });
}

/** The pipeline chosen by the address (`default` when none), and the filters that go to the service. */
export function splitPipeline(filters: readonly StoredFilter[] | undefined): {
  pipeline: string;
  facetFilters: StoredFilter[];
} {
  const list = filters ?? [];
  const chosen = list.find(isPipelineFilter);
  return { pipeline: pipelineOf(chosen?.value), facetFilters: list.filter((filter) => !isPipelineFilter(filter)) };
}

/** A pipeline as the service's `pipelineId` takes it. */
export const pipelineQueryValue = (pipeline: string) =>
  pipeline === DEFAULT_PIPELINE ? DEFAULT_PIPELINE_QUERY : pipeline;

function filterParams(s: OpportunitiesSearch) {
  const { pipeline, facetFilters } = splitPipeline(s.facetFilters);
  return {
    pipelineId: pipelineQueryValue(pipeline),
    facetFilters: facetFilters.length ? JSON.stringify(facetFilters) : undefined,
    facetFilterLogic: facetFilters.length ? (s.facetFilterLogic ?? "and") : undefined,
  };
}

/** The table's page request. */
export function opportunityListQuery(s: OpportunitiesSearch) {
  return { after: s.after, before: s.before, limit: s.limit ?? 25, ...filterParams(s) };
}

/** The board's request: the first hundred of the pipeline and filters, no cursor. */
export function opportunityBoardQuery(s: OpportunitiesSearch) {
  return { limit: BOARD_LIMIT, ...filterParams(s) };
}

/** The stages of the pipeline the address chose. */
export function stagesQuery(s: Pick<OpportunitiesSearch, "facetFilters">) {
  return { pipelineId: pipelineQueryValue(splitPipeline(s.facetFilters).pipeline) };
}

export const layoutOf = (s: Pick<OpportunitiesSearch, "view">): Layout => s.view ?? "table";

/** A view's filters, logic, id and layout; none of them keeps the layout shown. */
export function withOpportunityView(
  s: OpportunitiesSearch,
  view: Pick<SavedView, "id" | "filtersJson" | "filterLogic" | "displayJson"> | null,
): OpportunitiesSearch {
  if (!view) return { limit: s.limit, view: s.view };
  return {
    limit: s.limit,
    view: view.displayJson?.layout ?? "table",
    facetFilters: view.filtersJson?.length ? view.filtersJson : undefined,
    facetFilterLogic: view.filterLogic === "or" ? "or" : "and",
    viewId: view.id,
  };
}

/** "Clear" keeps the active view's id and the layout shown. */
export const clearedOpportunities = (s: OpportunitiesSearch): OpportunitiesSearch => ({
  limit: s.limit,
  viewId: s.viewId,
  view: s.view,
});

/** The display the screen shows: the kept columns with the address's layout. */
export const displayWithLayout = (display: Display, layout: Layout): Display => ({ ...display, layout });

export type { FilterLogic };
