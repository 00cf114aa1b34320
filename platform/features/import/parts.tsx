import type { ReactNode } from "react";
import { Check, ChevronRight } from "lucide-react";
import { Link } from "@tanstack/react-router";
import { cn } from "@/components/ui/cn";
import { Skeleton } from "@/components/ui/card";
import { STEPS, type Step } from "./import-wizard";

/** "Contacts" (a link to the list) › "Import". */
export function ImportBreadcrumb() {
  return (
    <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
      <Link to="/contacts" className="text-muted-foreground hover:text-foreground">
        Contacts
      </Link>
      <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
      <span className="font-medium" aria-current="page">
        Import
      </span>
    </nav>
  );
}

/** Where the user is: steps behind have a check mark, the current one its number highlighted. */
export function StepBar({ step }: { step: Step }) {
  return (
    <ol aria-label="Import steps" className="flex flex-wrap items-center gap-x-2 gap-y-2">
      {STEPS.map((label, index) => {
        const done = index < step;
        const current = index === step;
        return (
          <li
            key={label}
            aria-current={current ? "step" : undefined}
            className={cn("flex items-center gap-2 text-sm", !done && !current && "text-muted-foreground/70")}
          >
            {index > 0 && <span aria-hidden className="mr-1 h-px w-6 bg-border" />}
            <span
              aria-hidden
              className={cn(
                "flex size-6 shrink-0 items-center justify-center rounded-full border text-xs font-medium",
                done && "border-primary bg-primary/10 text-primary",
                current && "border-primary bg-primary text-primary-foreground",
                !done && !current && "border-border",
              )}
            >
              {done ? <Check className="size-3.5" /> : index + 1}
            </span>
            <span className={cn(current && "font-medium text-foreground")}>
              {label}
              {done && <span className="sr-only"> (done)</span>}
            </span>
          </li>
        );
      })}
    </ol>
  );
}

export function StepHeading(props: { title: string; description: ReactNode; children?: ReactNode }) {
  return (
    <header className="flex items-start justify-between gap-4">
      <div>
        <h2 className="text-lg font-semibold">{props.title}</h2>
        <p className="mt-1 text-sm text-muted-foreground">{props.description}</p>
      </div>
      {props.children}
    </header>
  );
}

export function StepActions({ children }: { children: ReactNode }) {
  return <div className="flex items-center justify-between gap-2 border-t border-border pt-4">{children}</div>;
}

/** A labelled figure: the summary and the progress tiles. */
export function Tile(props: { label: string; value: number; tone?: "success" | "failure" | "muted" }) {
  return (
    <div className="rounded-lg border border-border bg-panel px-4 py-3">
      <dt className="text-xs text-muted-foreground">{props.label}</dt>
      <dd
        className={cn(
          "mt-1 text-xl font-semibold tabular-nums",
          props.tone === "success" && "text-green-700 dark:text-green-400",
          props.tone === "failure" && "text-destructive",
          props.tone === "muted" && "text-muted-foreground",
        )}
      >
        {props.value.toLocaleString("en-US")}
      </dd>
    </div>
  );
}

export function StepLoading() {
  return (
    <div className="flex flex-col gap-3" aria-busy="true" aria-label="Loading">
      {[0, 1, 2].map((index) => (
        <Skeleton key={index} className="h-10 w-full" />
      ))}
    </div>
  );
}

/** "<n> valid" and "<n> invalid", each only when it is not zero. */
export function CellCounts(props: { valid?: number | null; invalid?: number | null }) {
  return (
    <span className="flex shrink-0 items-center gap-2 text-xs">
      {/* The spaces keep the counts apart in the name a screen reader hears. */}
      {!!props.valid && <span className="text-green-700 dark:text-green-400">{` ${props.valid} valid`}</span>}
      {!!props.invalid && <span className="text-destructive">{` ${props.invalid} invalid`}</span>}
    </span>
  );
}
