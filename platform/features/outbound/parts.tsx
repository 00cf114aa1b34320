import { Fragment, type ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { ChevronRight } from "lucide-react";
import { Badge } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import { statusBadge } from "./outbounds";

export function OutboundStatusBadge({ status, className }: { status: string | null | undefined; className?: string }) {
  const badge = statusBadge(status);
  return <Badge className={cn(badge.className, className)}>{badge.label}</Badge>;
}

/** "Outbound" (a link to the list) › the crumbs after it; the last one is the current page. */
export function OutboundBreadcrumb({ crumbs }: { crumbs: ReactNode[] }) {
  return (
    <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
      {crumbs.length === 0 ? (
        <span className="font-medium" aria-current="page">
          Outbound
        </span>
      ) : (
        <Link to="/outbound" className="text-muted-foreground hover:text-foreground">
          Outbound
        </Link>
      )}
      {crumbs.map((crumb, index) => (
        <Fragment key={index}>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <span
            className={cn("truncate", index === crumbs.length - 1 ? "font-medium" : "text-muted-foreground")}
            aria-current={index === crumbs.length - 1 ? "page" : undefined}
          >
            {crumb}
          </span>
        </Fragment>
      ))}
    </nav>
  );
}

/** One figure of a row of statistics: its label and its number. */
export function Figure({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div
      className="flex flex-col gap-1 rounded-lg border border-border bg-panel px-4 py-3"
      role="group"
      aria-label={label}
    >
      <span className="text-xs font-medium text-muted-foreground">{label}</span>
      <span className="text-2xl font-semibold tabular-nums">{value}</span>
    </div>
  );
}

export function Figures({ children }: { children: ReactNode }) {
  return <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-5">{children}</div>;
}
