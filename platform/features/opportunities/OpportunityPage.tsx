import type { ReactNode } from "react";
import { Link, useParams } from "@tanstack/react-router";
import { Briefcase, ChevronRight } from "lucide-react";
import { ServiceError } from "@/app/api";
import { RightPanelToggle, useRightPanelVisible } from "@/app/layout/RightPanelToggle";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { CopyLinkButton } from "@/features/activity/CopyLinkButton";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { resolveOpportunityName } from "@/features/facets/record-names";
import type { FacetDefinition } from "@/features/facets/types";
import { useOpportunity } from "./hooks";
import { OpportunityProperties, OpportunitySummary, OpportunityTasks } from "./OpportunitySections";
import type { OpportunityRecord } from "./types";

const isNotFound = (error: unknown) => error instanceof ServiceError && error.status === 404;

/** The opportunity's own page: its timeline beside its properties, stage, contact and tasks. */
export function OpportunityPage() {
  const { opportunityId } = useParams({ strict: false }) as { opportunityId: string };
  const opportunity = useOpportunity(opportunityId);
  const definitions = useFacetDefinitions("opportunity");

  if (opportunity.isPending || definitions.isPending) return <OpportunitySkeleton />;
  if ((opportunity.isError && isNotFound(opportunity.error)) || (opportunity.isSuccess && !opportunity.data)) {
    return (
      <Centered>
        <Briefcase className="size-8 text-muted-foreground" aria-hidden />
        <h1 className="text-lg font-semibold">Opportunity not found</h1>
        <Link to="/opportunities" className="text-sm text-primary hover:underline">
          Back to opportunities
        </Link>
      </Centered>
    );
  }
  if (opportunity.isError || definitions.isError) {
    const error = opportunity.error ?? definitions.error;
    return (
      <Centered>
        <h1 className="text-lg font-semibold">Failed to load opportunity.</h1>
        <p className="text-sm text-muted-foreground">{error?.message}</p>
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
      </Centered>
    );
  }
  return <OpportunityView opportunity={opportunity.data as OpportunityRecord} definitions={definitions.data ?? []} />;
}

function OpportunityView(props: { opportunity: OpportunityRecord; definitions: FacetDefinition[] }) {
  const { opportunity, definitions } = props;
  const name = resolveOpportunityName(opportunity.facetValues, definitions);
  const rightPanelVisible = useRightPanelVisible();
  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
          <Link to="/opportunities" className="text-muted-foreground hover:text-foreground">
            Opportunities
          </Link>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <span className="truncate font-medium" aria-current="page">
            {name}
          </span>
        </nav>
        <div className="ml-auto flex items-center gap-1">
          <CopyLinkButton />
          <RightPanelToggle />
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1 overflow-y-auto">
          <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6">
            <div>
              <p className="text-xs font-medium text-muted-foreground uppercase">Opportunity</p>
              <h1 className="truncate text-xl font-semibold">{name}</h1>
            </div>
            <OpportunitySummary />
            <ActivityTimeline entityType="opportunity" entityId={opportunity.id} />
          </div>
        </div>
        <aside
          aria-label="Opportunity details"
          aria-hidden={!rightPanelVisible}
          inert={!rightPanelVisible}
          className="shrink-0 overflow-hidden border-l border-border transition-[width] duration-100 ease-drawer"
          style={{ width: rightPanelVisible ? "25rem" : 0, borderLeftWidth: rightPanelVisible ? undefined : 0 }}
        >
          <div className="flex h-full w-[25rem] flex-col gap-6 overflow-y-auto p-4">
            <OpportunityProperties opportunity={opportunity} definitions={definitions} idPrefix="opportunity" />
            <OpportunityTasks />
          </div>
        </aside>
      </div>
    </div>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex flex-1 flex-col items-center justify-center gap-2 p-10 text-center">{children}</div>;
}

function OpportunitySkeleton() {
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6" aria-busy="true">
      <Skeleton className="h-8 w-56" />
      <div className="flex flex-col gap-2">
        {[0, 1, 2, 3, 4].map((index) => (
          <Skeleton key={index} className="h-9 w-full" />
        ))}
      </div>
    </div>
  );
}
