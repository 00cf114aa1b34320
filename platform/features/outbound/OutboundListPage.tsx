import { useQuery } from "@tanstack/react-query";
import { Link, useNavigate } from "@tanstack/react-router";
import { Plus } from "lucide-react";
import { queries } from "@/app/queries";
import { isMac, useShortcut } from "@/app/shortcuts";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Tooltip } from "@/components/ui/tooltip";
import { OUTBOUND_TEMPLATES, creatorLine, figure, outboundName } from "./outbounds";
import { Figure, Figures, OutboundBreadcrumb, OutboundStatusBadge } from "./parts";
import type { AggregateOutboundStats, Outbound } from "./types";

const cardClass =
  "flex flex-col gap-1 rounded-lg border border-border bg-panel p-4 text-left transition-colors hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring";

export function OutboundListPage() {
  const navigate = useNavigate();
  const list = useQuery(queries.outbounds.get({}));
  const stats = (useQuery(queries.outbounds.aggregateStats()).data ?? null) as Partial<AggregateOutboundStats> | null;
  const outbounds = (list.data ?? []) as Outbound[];
  const now = new Date();
  const create = () => void navigate({ to: "/outbound/new" });
  useShortcut({ key: "c", mod: true }, create);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <OutboundBreadcrumb crumbs={[]} />
        <Tooltip
          content={
            <>
              Create new outbound <kbd className="ml-1 opacity-70">{isMac ? "⌘C" : "Ctrl+C"}</kbd>
            </>
          }
        >
          <Button className="ml-auto" size="sm" onClick={create}>
            <Plus aria-hidden /> New outbound
          </Button>
        </Tooltip>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <div className="mx-auto flex max-w-5xl flex-col gap-8 p-6">
          <Figures>
            <Figure label="Total" value={figure(stats?.totalRecipients)} />
            <Figure label="Contacted" value={figure(stats?.contacted)} />
            <Figure label="Responded" value={figure(stats?.responded)} />
            <Figure label="Skipped" value={figure(stats?.skipped)} />
            <Figure label="Meetings" value={figure(stats?.meetingsBooked)} />
          </Figures>

          <section aria-labelledby="outbounds-heading" className="flex flex-col gap-3">
            <h2 id="outbounds-heading" className="text-sm font-semibold">
              Your outbounds
            </h2>
            {list.isError ? (
              <QueryErrorState error={list.error} onRetry={() => void list.refetch()} />
            ) : list.isPending ? null : outbounds.length === 0 ? (
              <p className="rounded-lg border border-dashed border-border p-6 text-center text-sm text-muted-foreground">
                No outbounds yet
              </p>
            ) : (
              <ul className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
                {outbounds.map((outbound) => (
                  <li key={outbound.id}>
                    <Link
                      to="/outbound/$outboundId"
                      params={{ outboundId: outbound.id }}
                      className={`${cardClass} h-full`}
                    >
                      <div className="flex items-start justify-between gap-2">
                        <span className="min-w-0 truncate text-sm font-medium">{outboundName(outbound)}</span>
                        <OutboundStatusBadge status={outbound.status} className="shrink-0" />
                      </div>
                      <span className="truncate text-xs text-muted-foreground">{creatorLine(outbound, now)}</span>
                    </Link>
                  </li>
                ))}
              </ul>
            )}
          </section>

          <section aria-labelledby="templates-heading" className="flex flex-col gap-3">
            <h2 id="templates-heading" className="text-sm font-semibold">
              Start with a template
            </h2>
            <ul className="grid gap-3 sm:grid-cols-2 lg:grid-cols-3">
              {OUTBOUND_TEMPLATES.map((template) => (
                <li key={template.id}>
                  <Link to="/outbound/new" search={{ prompt: template.prompt }} className={`${cardClass} h-full`}>
                    <span className="text-sm font-medium">{template.title}</span>
                    <span className="text-xs text-muted-foreground">{template.description}</span>
                  </Link>
                </li>
              ))}
            </ul>
          </section>
        </div>
      </div>
    </div>
  );
}
