import { useCallback, useMemo, useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import { DisplayMenu, type BuiltInColumn } from "@/components/display-menu/DisplayMenu";
import { ReferenceLink } from "@/components/facet-value/ReferenceLink";
import { OptionBadge } from "@/components/facet-value/OptionBadge";
import type { FilterLogic, StoredFilter } from "@/components/filter-bar";
import { RecordListPage, RecordListTable } from "@/components/record-page/RecordListPage";
import { columnsFromDisplay, type BuiltInColumns } from "@/components/table/columns";
import { DEFAULT_DISPLAYS, type Display, type SavedView } from "@/components/view-bar/views";
import { toFilterFields, withFilters, withLogic } from "@/features/contacts/contacts-list";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { textOfKey } from "@/features/facets/record-names";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { usePipelines, useStages } from "./hooks";
import { NewOpportunityButton } from "./NewOpportunityButton";
import {
  clearedOpportunities,
  displayWithLayout,
  layoutOf,
  opportunityListQuery,
  pipelineField,
  stagesQuery,
  toAddressFilters,
  withOpportunityView,
  withPipelineFilter,
  type OpportunitiesSearch,
} from "./opportunities-list";
import { OpportunityBoard } from "./OpportunityBoard";
import { StageIcon } from "./stages/StageIcon";
import type { OpportunityPage, OpportunityRecord } from "./types";

const DEFAULT_DISPLAY = DEFAULT_DISPLAYS.opportunity;
const BUILT_IN_COLUMNS: BuiltInColumn[] = [
  { id: "_id", label: "Opportunity", alwaysVisible: true },
  { id: "_stage", label: "Stage" },
  { id: "_contact", label: "Contact" },
  { id: "_createdAt", label: "Created" },
  { id: "_updatedAt", label: "Updated" },
];

export function OpportunitiesPage() {
  const search = useSearch({ strict: false }) as OpportunitiesSearch;
  const navigate = useNavigate();
  const definitions = useFacetDefinitions("opportunity");
  const pipelines = usePipelines();
  const stages = useStages(stagesQuery(search));
  const { formatRelative } = useFormatters();
  const [columnsDisplay, setColumnsDisplay] = useState<Display>(DEFAULT_DISPLAY);

  const layout = layoutOf(search);
  const display = useMemo(() => displayWithLayout(columnsDisplay, layout), [columnsDisplay, layout]);
  const stored: StoredFilter[] = useMemo(() => search.facetFilters ?? [], [search.facetFilters]);
  const logic: FilterLogic = search.facetFilterLogic ?? "and";

  const list = useQuery({
    ...queries.opportunities.get(opportunityListQuery(search)),
    placeholderData: keepPreviousData,
    enabled: layout === "table",
  });
  const count = useQuery({ ...queries.opportunities.count(), enabled: layout === "table" });
  const page = list.data as OpportunityPage | null | undefined;
  const pageInfo = page?.pageInfo ?? {};

  const setSearch = useCallback(
    (next: (previous: OpportunitiesSearch) => OpportunitiesSearch) =>
      void navigate({ to: "/opportunities", search: next as never }),
    [navigate],
  );
  const openPanel = useCallback(
    (opportunityId: string) =>
      void navigate({
        to: ".",
        search: (prev: Record<string, unknown>) => ({ ...prev, detailId: opportunityId, detailObject: "opportunity" }),
      } as never),
    [navigate],
  );

  // The bar always holds the pipeline filter; the address keeps it only when it names a pipeline.
  const barFilters = useMemo(() => withPipelineFilter(stored), [stored]);
  const onFiltersChange = useCallback(
    (filters: StoredFilter[]) => setSearch((s) => withFilters(s, toAddressFilters(filters))),
    [setSearch],
  );
  const onLogicChange = useCallback((next: FilterLogic) => setSearch((s) => withLogic(s, next)), [setSearch]);
  const onDisplayChange = (next: Display) => {
    setColumnsDisplay(next);
    if (next.layout !== layout) setSearch((s) => ({ ...s, view: next.layout }));
  };
  const selectView = (view: SavedView | null) => {
    setColumnsDisplay(view?.displayJson ?? DEFAULT_DISPLAY);
    setSearch((s) => withOpportunityView(s, view));
  };
  const clear = () => {
    setColumnsDisplay(DEFAULT_DISPLAY);
    setSearch(clearedOpportunities);
  };

  const definitionList = useMemo(() => definitions.data ?? [], [definitions.data]);
  const fields = useMemo(
    () => [pipelineField(pipelines.data ?? []), ...toFilterFields(definitionList)],
    [pipelines.data, definitionList],
  );
  const stageById = useMemo(() => new Map((stages.data ?? []).map((stage) => [stage.id, stage])), [stages.data]);
  const builtIns: BuiltInColumns<OpportunityRecord> = useMemo(
    () => ({
      _id: {
        header: "Opportunity",
        cell: ({ row }) => (
          <button
            type="button"
            className="max-w-72 truncate text-left font-medium hover:underline"
            onClick={(event) => {
              event.stopPropagation();
              openPanel(row.original.id);
            }}
          >
            {textOfKey(row.original.facetValues, definitionList, "name") || row.original.id}
          </button>
        ),
      },
      _stage: {
        header: "Stage",
        cell: ({ row }) => {
          const stage = stageById.get(row.original.opportunityStageId ?? "");
          return stage ? (
            <span className="inline-flex items-center gap-1.5">
              <StageIcon iconName={stage.iconName} iconColor={stage.iconColor} />
              <OptionBadge label={stage.name} color={stage.iconColor ?? undefined} />
            </span>
          ) : null;
        },
      },
      _contact: {
        header: "Contact",
        cell: ({ row }) =>
          row.original.contactId ? <ReferenceLink target="contact" id={row.original.contactId} /> : null,
      },
      _createdAt: {
        header: "Created",
        cell: ({ row }) => (
          <span className="text-muted-foreground">{formatRelative(row.original.createdAt ?? "")}</span>
        ),
      },
      _updatedAt: {
        header: "Updated",
        cell: ({ row }) => (
          <span className="text-muted-foreground">{formatRelative(row.original.updatedAt ?? "")}</span>
        ),
      },
    }),
    [definitionList, formatRelative, openPanel, stageById],
  );
  const columns = useMemo(
    () => columnsFromDisplay(display, builtIns, definitionList),
    [display, builtIns, definitionList],
  );

  const defaultDisplay = displayWithLayout(DEFAULT_DISPLAY, layout);

  return (
    <RecordListPage
      title="Opportunities"
      breadcrumb
      actions={<NewOpportunityButton />}
      targetObjectType="opportunity"
      activeViewId={search.viewId}
      fields={fields}
      filters={stored}
      barFilters={barFilters}
      onFiltersChange={onFiltersChange}
      logic={logic}
      onLogicChange={onLogicChange}
      display={display}
      defaultDisplay={defaultDisplay}
      onSelectView={selectView}
      onClear={clear}
      alwaysShowFilterRow
      displayMenu={
        <DisplayMenu
          builtInColumns={BUILT_IN_COLUMNS}
          defaultDisplay={defaultDisplay}
          display={display}
          onChange={onDisplayChange}
          offerLayout
          targetObjectType="opportunity"
        />
      }
    >
      {layout === "board" ? (
        <OpportunityBoard search={search} onOpen={openPanel} />
      ) : (
        <RecordListTable
          list={list}
          rows={page?.items ?? []}
          columns={columns}
          loading={list.isPending || definitions.isPending}
          emptyText="No opportunities yet. Create an opportunity to get started."
          onOpen={openPanel}
          search={search}
          pageInfo={pageInfo}
          total={Number((count.data as { count?: number } | null)?.count ?? 0)}
          onNavigate={setSearch}
        />
      )}
    </RecordListPage>
  );
}
