import { Copy } from "lucide-react";
import { ReferenceLink } from "@/components/facet-value/ReferenceLink";
import { ReadOnlyRow, RecordProperties } from "@/components/record-page/RecordProperties";
import { SummarySection } from "@/components/record-page/SummarySection";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import type { FacetDefinition } from "@/features/facets/types";
import { TasksSection } from "@/features/tasks/TasksSection";
import { useStages } from "./hooks";
import { StageIcon } from "./stages/StageIcon";
import type { OpportunityRecord } from "./types";

/** "Opportunity summary": the service writes none yet, so the block holds its place. */
export function OpportunitySummary() {
  return (
    <SummarySection
      title="Opportunity summary"
      menu={
        <DropdownMenuItem disabled>
          <Copy />
          Copy
        </DropdownMenuItem>
      }
    >
      <p className="text-sm text-muted-foreground">No summary</p>
    </SummarySection>
  );
}

/** The opportunity's tasks, with a way to add one linked to it. */
export const OpportunityTasks = ({ opportunityId }: { opportunityId: string }) => (
  <TasksSection linkedType="opportunity" linkedId={opportunityId} />
);

/** "Properties": every field, saved as the user goes, then the stage, contact and who changed it when. */
export function OpportunityProperties(props: {
  opportunity: OpportunityRecord;
  definitions: readonly FacetDefinition[];
  idPrefix: string;
}) {
  const { opportunity } = props;
  const stages = useStages();
  const stage = stages.data?.find((candidate) => candidate.id === opportunity.opportunityStageId);

  return (
    <RecordProperties
      targetObjectType="opportunity"
      record={opportunity}
      definitions={props.definitions}
      idPrefix={props.idPrefix}
      rows={(audit) => (
        <>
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
          <ReadOnlyRow label="Created at">{audit.createdAt}</ReadOnlyRow>
          <ReadOnlyRow label="Created by">{audit.createdBy}</ReadOnlyRow>
          <ReadOnlyRow label="Updated at">{audit.updatedAt}</ReadOnlyRow>
          <ReadOnlyRow label="Updated by">{audit.updatedBy}</ReadOnlyRow>
        </>
      )}
    />
  );
}
