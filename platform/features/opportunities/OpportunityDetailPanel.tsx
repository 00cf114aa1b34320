import { Link } from "@tanstack/react-router";
import { RecordDetailPanel } from "@/components/record-page/RecordDetailPanel";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { resolveOpportunityName } from "@/features/facets/record-names";
import { useOpportunity } from "./hooks";
import { OpportunityProperties, OpportunitySummary, OpportunityTasks } from "./OpportunitySections";

/** An opportunity in the right-hand panel: the page's sections in one column, with a way to the full page. */
export function OpportunityDetailPanel({ opportunityId, onClose }: { opportunityId: string; onClose: () => void }) {
  const opportunity = useOpportunity(opportunityId);
  const definitions = useFacetDefinitions("opportunity");

  return (
    <RecordDetailPanel
      title="Opportunity"
      record={opportunity}
      definitions={definitions}
      failedText="Failed to load opportunity."
      notFoundText="Opportunity not found"
      fullViewLink={(props) => <Link to="/opportunities/$opportunityId" params={{ opportunityId }} {...props} />}
      name={(record, list) => resolveOpportunityName(record.facetValues, list)}
      onClose={onClose}
    >
      {(record, list) => (
        <>
          <OpportunitySummary />
          <OpportunityProperties opportunity={record} definitions={list} idPrefix="opportunity-panel" />
          <OpportunityTasks opportunityId={record.id} />
          <ActivityTimeline entityType="opportunity" entityId={record.id} />
        </>
      )}
    </RecordDetailPanel>
  );
}
