import { useId, useMemo } from "react";
import { Copy, MoreHorizontal, Sparkles } from "lucide-react";
import { FacetFormFields } from "@/components/facets/FacetFormFields";
import { ReferenceLink } from "@/components/facet-value/ReferenceLink";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { ReadOnlyRow } from "@/features/contacts/ContactProperties";
import { useRecordFacetSave, useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import type { FacetDefinition } from "@/features/facets/types";
import { facetValuesToRecord } from "@/features/facets/values";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { useStages } from "./hooks";
import { StageIcon } from "./stages/StageIcon";
import type { OpportunityRecord } from "./types";

/** "Opportunity summary": the service writes none yet, so the block holds its place. */
export function OpportunitySummary() {
  const headingId = useId();
  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <h2 id={headingId} className="flex items-center gap-1.5 text-sm font-semibold">
          <Sparkles className="size-4 text-muted-foreground" aria-hidden />
          Opportunity summary
        </h2>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="ghost" size="icon" aria-label="Summary actions">
              <MoreHorizontal />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem disabled>
              <Copy />
              Copy
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
      <div className="rounded-lg border border-border p-3">
        <p className="text-sm text-muted-foreground">No summary</p>
      </div>
    </section>
  );
}

/** Where the opportunity's tasks are listed; the tasks screens fill it. */
export function OpportunityTasks() {
  return (
    <section aria-label="Tasks" className="flex flex-col gap-2">
      <h2 className="text-sm font-semibold">Tasks</h2>
      <p className="text-sm text-muted-foreground">No tasks</p>
    </section>
  );
}

/** "Properties": every field, saved as the user goes, then the stage, contact and who changed it when. */
export function OpportunityProperties(props: {
  opportunity: OpportunityRecord;
  definitions: readonly FacetDefinition[];
  idPrefix: string;
}) {
  const { opportunity, definitions } = props;
  const save = useRecordFacetSave("opportunity", opportunity.id);
  const values = useMemo(
    () => facetValuesToRecord(opportunity.facetValues, definitions),
    [opportunity.facetValues, definitions],
  );
  const users = useWorkspaceUsers();
  const stages = useStages();
  const stage = stages.data?.find((candidate) => candidate.id === opportunity.opportunityStageId);
  const { formatRelative } = useFormatters();
  const nameOf = (id: string | null | undefined) => {
    const user = id ? users.data?.find((candidate) => candidate.id === id) : undefined;
    return user ? workspaceUserLabel(user) : null;
  };
  const when = (value: OpportunityRecord["createdAt"]) => (value ? formatRelative(value) || "—" : "—");

  return (
    <section aria-labelledby={`${props.idPrefix}-properties`} className="flex flex-col gap-2">
      <h2 id={`${props.idPrefix}-properties`} className="text-sm font-semibold">
        Properties
      </h2>
      {definitions.length === 0 ? (
        <p className="text-sm text-muted-foreground">No properties defined.</p>
      ) : (
        <FacetFormFields
          mode="inline"
          idPrefix={props.idPrefix}
          definitions={definitions}
          values={values}
          autoSave
          onAutoSave={(latest) => save(definitions, latest)}
        />
      )}
      <dl className="grid grid-cols-[minmax(7rem,11rem)_1fr] gap-x-3 gap-y-2 px-1 pt-2 text-sm">
        {stage && (
          <ReadOnlyRow label="Stage">
            <span className="inline-flex items-center gap-1.5">
              <StageIcon iconName={stage.iconName} iconColor={stage.iconColor} />
              {stage.name}
            </span>
          </ReadOnlyRow>
        )}
        {opportunity.contactId && (
          <ReadOnlyRow label="Contact">
            <ReferenceLink target="contact" id={opportunity.contactId} />
          </ReadOnlyRow>
        )}
        <ReadOnlyRow label="Created at">{when(opportunity.createdAt)}</ReadOnlyRow>
        <ReadOnlyRow label="Created by">{nameOf(opportunity.createdByWorkspaceUserId) ?? "Unknown"}</ReadOnlyRow>
        <ReadOnlyRow label="Updated at">{when(opportunity.updatedAt)}</ReadOnlyRow>
        <ReadOnlyRow label="Updated by">{nameOf(opportunity.updatedByWorkspaceUserId) ?? "—"}</ReadOnlyRow>
      </dl>
    </section>
  );
}
