import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { Maximize2, X } from "lucide-react";
import { Button, buttonVariants } from "@/components/ui/button";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { CopyLinkButton } from "@/features/activity/CopyLinkButton";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { resolveOpportunityName } from "@/features/facets/record-names";
import { useOpportunity } from "./hooks";
import { OpportunityProperties, OpportunitySummary, OpportunityTasks } from "./OpportunitySections";

/** An opportunity in the right-hand panel: the page's sections in one column, with a way to the full page. */
export function OpportunityDetailPanel({ opportunityId, onClose }: { opportunityId: string; onClose: () => void }) {
  const opportunity = useOpportunity(opportunityId);
  const definitions = useFacetDefinitions("opportunity");

  const header = (
    <div className="flex h-12 shrink-0 items-center gap-1 border-b border-border px-4">
      <h2 className="text-sm font-semibold">Opportunity</h2>
      <div className="ml-auto flex items-center gap-1">
        <CopyLinkButton />
        {opportunity.data && (
          <Link
            to="/opportunities/$opportunityId"
            params={{ opportunityId }}
            className={buttonVariants({ variant: "ghost", size: "sm" })}
          >
            <Maximize2 />
            Open in full view
          </Link>
        )}
        <Button variant="ghost" size="icon" aria-label="Close" title="Close" onClick={onClose}>
          <X />
        </Button>
      </div>
    </div>
  );

  let body: ReactNode;
  if (opportunity.isPending || definitions.isPending) {
    body = <Message>Loading...</Message>;
  } else if (opportunity.isError || definitions.isError) {
    const error = opportunity.error ?? definitions.error;
    body = (
      <Message>
        <span>{error?.message || "Failed to load opportunity."}</span>
        <Button
          variant="outline"
          size="sm"
          onClick={() => {
            if (opportunity.isError) void opportunity.refetch();
            if (definitions.isError) void definitions.refetch();
          }}
        >
          Try again
        </Button>
      </Message>
    );
  } else if (!opportunity.data) {
    body = <Message>Opportunity not found</Message>;
  } else {
    const record = opportunity.data;
    const list = definitions.data ?? [];
    body = (
      <div className="flex flex-col gap-6 p-4">
        <div>
          <p className="text-xs font-medium text-muted-foreground uppercase">Opportunity</p>
          <p className="truncate text-lg font-semibold">{resolveOpportunityName(record.facetValues, list)}</p>
        </div>
        <OpportunitySummary />
        <OpportunityProperties opportunity={record} definitions={list} idPrefix="opportunity-panel" />
        <OpportunityTasks />
        <ActivityTimeline entityType="opportunity" entityId={record.id} />
      </div>
    );
  }

  return (
    <div className="flex h-full min-h-0 flex-col">
      {header}
      <div className="min-h-0 flex-1 overflow-y-auto">{body}</div>
    </div>
  );
}

function Message({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-3 p-8 text-center text-sm text-muted-foreground">{children}</div>
  );
}
