import { useParams } from "@tanstack/react-router";
import { Briefcase } from "lucide-react";
import { RecordPageLayout, RecordPageStates } from "@/components/record-page/RecordPage";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { resolveOpportunityName } from "@/features/facets/record-names";
import type { FacetDefinition } from "@/features/facets/types";
import { useOpportunity } from "./hooks";
import { OpportunityProperties, OpportunitySummary, OpportunityTasks } from "./OpportunitySections";
import type { OpportunityRecord } from "./types";

/** The opportunity's own page: its timeline beside its properties, stage, contact and tasks. */
export function OpportunityPage() {
  const { opportunityId } = useParams({ strict: false }) as { opportunityId: string };
  const opportunity = useOpportunity(opportunityId);
  const definitions = useFacetDefinitions("opportunity");

  return (
    <RecordPageStates
      record={opportunity}
      definitions={definitions}
      icon={Briefcase}
      notFoundText="Opportunity not found"
      listTo="/opportunities"
      backText="Back to opportunities"
      failedText="Failed to load opportunity."
      skeletonProps={{ "aria-busy": "true" }}
    >
      {(record, list) => <OpportunityView opportunity={record} definitions={list} />}
    </RecordPageStates>
  );
}

function OpportunityView(props: { opportunity: OpportunityRecord; definitions: FacetDefinition[] }) {
  const { opportunity, definitions } = props;
  const name = resolveOpportunityName(opportunity.facetValues, definitions);
  return (
    <RecordPageLayout
      listTo="/opportunities"
      listText="Opportunities"
      name={name}
      detailsLabel="Opportunity details"
      main={
        <>
          <div>
            <p className="text-xs font-medium text-muted-foreground uppercase">Opportunity</p>
            <h1 className="truncate text-xl font-semibold">{name}</h1>
          </div>
          <OpportunitySummary />
          <ActivityTimeline entityType="opportunity" entityId={opportunity.id} />
        </>
      }
      aside={
        <>
          <OpportunityProperties opportunity={opportunity} definitions={definitions} idPrefix="opportunity" />
          <OpportunityTasks opportunityId={opportunity.id} />
        </>
      }
    />
  );
}
