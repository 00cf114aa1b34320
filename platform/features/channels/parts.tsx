import type { ReactNode } from "react";
import { Tooltip } from "radix-ui";
import { MoreHorizontal } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Badge, Skeleton } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import { DropdownMenu, DropdownMenuContent, DropdownMenuTrigger } from "@/components/ui/dropdown-menu";

const TONES = {
  neutral: "bg-muted text-foreground",
  green: "bg-green-500/15 text-green-700 dark:text-green-400",
  amber: "bg-amber-500/15 text-amber-700 dark:text-amber-400",
  red: "bg-red-500/15 text-red-700 dark:text-red-400",
  blue: "bg-blue-500/15 text-blue-700 dark:text-blue-400",
} as const;

export function Tag(props: { tone?: keyof typeof TONES; children: ReactNode; className?: string }) {
  return <Badge className={cn(TONES[props.tone ?? "neutral"], props.className)}>{props.children}</Badge>;
}

/** A badge that explains itself on hover or focus. */
export function TagWithTip(props: { tone?: keyof typeof TONES; label: string; tip: string }) {
  return (
    <Tooltip.Provider delayDuration={200}>
      <Tooltip.Root>
        <Tooltip.Trigger asChild>
          <button type="button" className="rounded-full outline-none focus-visible:ring-2 focus-visible:ring-ring">
            <Tag tone={props.tone}>{props.label}</Tag>
          </button>
        </Tooltip.Trigger>
        <Tooltip.Portal>
          <Tooltip.Content
            sideOffset={4}
            className="z-50 max-w-xs rounded bg-foreground px-2 py-1 text-xs text-background shadow"
          >
            {props.tip}
          </Tooltip.Content>
        </Tooltip.Portal>
      </Tooltip.Root>
    </Tooltip.Provider>
  );
}

export function SectionCard(props: { title: string; action: ReactNode; children: ReactNode }) {
  return (
    <section aria-label={props.title} className="flex flex-col gap-3">
      <div className="flex items-center justify-between gap-3">
        <h2 className="text-sm font-semibold">{props.title}</h2>
        {props.action}
      </div>
      <div className="divide-y divide-border rounded-lg border border-border bg-panel">{props.children}</div>
    </section>
  );
}

export function LoadingRows() {
  return (
    <>
      {[0, 1].map((i) => (
        <div key={i} className="px-4 py-3">
          <Skeleton className="h-5 w-1/2" />
        </div>
      ))}
    </>
  );
}

export function EmptyRow(props: { children: ReactNode }) {
  return <p className="px-4 py-6 text-center text-sm text-muted-foreground">{props.children}</p>;
}

export function RowMenu(props: { label: string; children: ReactNode }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={props.label}>
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">{props.children}</DropdownMenuContent>
    </DropdownMenu>
  );
}
