import { useMemo } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { TessarindKanban, type KanbanColumn } from "@/components/kanban/TessarindKanban";
import { QueryErrorState } from "@/components/query-error-state";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { resolveContactLabel, resolveOpportunityName } from "@/features/facets/record-names";
import type { FacetDefinition } from "@/features/facets/types";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { buildBoardColumns, columnCountLabel } from "./board";
import { useStages } from "./hooks";
import { opportunityBoardQuery, stagesQuery, type OpportunitiesSearch } from "./opportunities-list";
import { StageIcon } from "./stages/StageIcon";
import type { OpportunityPage, OpportunityRecord, Stage } from "./types";

const pageOf = (data: unknown): OpportunityPage =>
  Array.isArray(data) ? { items: data as OpportunityRecord[] } : ((data as OpportunityPage | null) ?? {});

/** Changes an opportunity's stage; whatever the answer, the board is read again from the service. */
export async function moveToStage(
  opportunityId: string,
  stageId: string,
  invalidate: () => Promise<unknown> | void,
  update: (input: { id: string; opportunityStageId: string }) => Promise<unknown> = mutations.opportunities.update,
) {
  try {
    const updated = await update({ id: opportunityId, opportunityStageId: stageId });
    if (!updated) toast.error("Failed to update opportunity stage.");
  } catch {
    toast.error("Failed to update opportunity stage.");
  } finally {
    await invalidate();
  }
}

/** The first hundred opportunities of the pipeline and filters, in one column per stage. */
export function OpportunityBoard({
  search,
  onOpen,
}: {
  search: OpportunitiesSearch;
  onOpen: (opportunityId: string) => void;
}) {
  const queryClient = useQueryClient();
  const definitions = useFacetDefinitions("opportunity");
  const stages = useStages(stagesQuery(search));
  const board = useQuery({
    ...queries.opportunities.all(opportunityBoardQuery(search)),
    placeholderData: keepPreviousData,
  });
  const page = pageOf(board.data);
  const more = !!page.pageInfo?.hasNextPage;

  const columns = useMemo<KanbanColumn<OpportunityRecord>[]>(
    () =>
      buildBoardColumns(stages.data ?? [], page.items ?? []).map((column) => ({
        id: column.stage.id,
        label: column.stage.name || column.stage.id,
        items: column.items,
      })),
    // The board is rebuilt only when what the service answered changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [stages.data, board.data],
  );
  const stageById = useMemo(() => new Map((stages.data ?? []).map((s) => [s.id, s])), [stages.data]);
  const definitionList = definitions.data ?? [];

  if (board.isError || stages.isError) {
    const failed = board.isError ? board : stages;
    return <QueryErrorState error={failed.error} onRetry={() => void failed.refetch()} retrying={failed.isFetching} />;
  }
  if (board.isPending || stages.isPending) {
    return <p className="p-6 text-sm text-muted-foreground">Loading...</p>;
  }
  if (columns.length === 0) {
    return <p className="p-6 text-sm text-muted-foreground">This pipeline has no stages yet.</p>;
  }

  return (
    <TessarindKanban
      label="Opportunities board"
      columns={columns}
      getItemId={(item) => item.id}
      getItemLabel={(item) => resolveOpportunityName(item.facetValues, definitionList)}
      renderHeader={(column) => (
        <ColumnHeader
          stage={stageById.get(column.id)}
          name={column.label}
          count={columnCountLabel(column.items.length, more)}
        />
      )}
      renderCard={(item) => <OpportunityCard opportunity={item} definitions={definitionList} onOpen={onOpen} />}
      onMove={(item, _from, to) =>
        void moveToStage(item.id, to, () => queryClient.invalidateQueries({ queryKey: queryKeys.opportunities.root }))
      }
    />
  );
}

function ColumnHeader({ stage, name, count }: { stage?: Stage; name: string; count: string | null }) {
  return (
    <>
      <StageIcon iconName={stage?.iconName} iconColor={stage?.iconColor} />
      <h2 className="min-w-0 truncate">{name}</h2>
      {count && (
        <span className="ml-auto text-xs text-muted-foreground" aria-label={`${count} opportunities`}>
          {count}
        </span>
      )}
    </>
  );
}

/** The contact's name once its record is read; nothing while it is not known. */
function useContactName(contactId: string | null | undefined) {
  const contact = useQuery({ ...queries.contacts.detail(contactId ?? ""), enabled: !!contactId });
  const definitions = useFacetDefinitions(contactId ? "contact" : undefined);
  if (!contactId || !contact.data) return null;
  const label = resolveContactLabel((contact.data as OpportunityRecord).facetValues, definitions.data, contactId);
  return label === contactId ? null : label;
}

// A board of bare ids cannot be read, so a card leads with the opportunity's and its contact's
// names and keeps the ids and the creation time below them.
function OpportunityCard(props: {
  opportunity: OpportunityRecord;
  definitions: readonly FacetDefinition[];
  onOpen: (opportunityId: string) => void;
}) {
  const { opportunity } = props;
  const contactName = useContactName(opportunity.contactId);
  const { formatRelative } = useFormatters();
  return (
    <div className="flex flex-col gap-0.5 p-3 text-sm" onClick={() => props.onOpen(opportunity.id)}>
      <span className="truncate font-medium">{resolveOpportunityName(opportunity.facetValues, props.definitions)}</span>
      {contactName && <span className="truncate text-muted-foreground">{contactName}</span>}
      <span className="truncate font-mono text-xs text-muted-foreground">{opportunity.id}</span>
      {opportunity.contactId && (
        <span className="truncate font-mono text-xs text-muted-foreground">{opportunity.contactId}</span>
      )}
      <span className="text-xs text-muted-foreground">{formatRelative(opportunity.createdAt ?? "")}</span>
    </div>
  );
}
