import { useMemo, useState, type MouseEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { useParams } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import { cn } from "@/components/ui/cn";
import { Tooltip } from "@/components/ui/tooltip";
import { WEEKDAY_LETTERS, activityGrid, cellTooltip, type ActivityLevel } from "./activity-grid";
import { barSegments, breakdownEntries, segmentTooltip } from "./breakdown";
import { figure, responseRate } from "./outbounds";
import { Figure, Figures } from "./parts";
import type { DailyActivity, OutboundStats, StatusCount } from "./types";

export const LEVEL_COLORS: Record<ActivityLevel, string> = {
  0: "bg-muted",
  1: "bg-emerald-200 dark:bg-emerald-900",
  2: "bg-emerald-400 dark:bg-emerald-700",
  3: "bg-emerald-600 dark:bg-emerald-500",
  4: "bg-emerald-800 dark:bg-emerald-300",
};

const CELL = "size-3 rounded-[2px]";

/**
 * One tooltip for the whole year, placed over the cell under the pointer or focus: 371 cells
 * with a tooltip each would be slow to draw. Each cell also carries its text as its name.
 */
function ActivityCalendar({ daily }: { daily: readonly DailyActivity[] | undefined }) {
  const grid = useMemo(() => activityGrid(daily, new Date()), [daily]);
  const [tip, setTip] = useState<{ text: string; left: number; top: number } | null>(null);
  const show = (event: MouseEvent<HTMLElement> | React.FocusEvent<HTMLElement>) => {
    const cell = event.target as HTMLElement;
    const text = cell.getAttribute("aria-label");
    const frame = event.currentTarget.getBoundingClientRect();
    const box = cell.getBoundingClientRect();
    if (!text || cell.getAttribute("role") !== "img") return setTip(null);
    setTip({ text, left: box.left - frame.left + box.width / 2, top: box.top - frame.top });
  };
  return (
    <div
      className="relative w-fit max-w-full overflow-x-auto"
      onMouseOver={show}
      onFocus={show}
      onMouseLeave={() => setTip(null)}
      onBlur={() => setTip(null)}
    >
      <div className="flex gap-1 pl-4 text-[10px] leading-3 text-muted-foreground" aria-hidden>
        {grid.weeks.map((_, column) => (
          <span key={column} className="w-3 shrink-0">
            {grid.monthLabels.find((l) => l.column === column)?.letter ?? ""}
          </span>
        ))}
      </div>
      <div className="mt-1 flex gap-1">
        <div className="flex w-3 flex-col gap-1 text-[10px] leading-3 text-muted-foreground" aria-hidden>
          {WEEKDAY_LETTERS.map((letter, row) => (
            <span key={row} className="h-3">
              {letter}
            </span>
          ))}
        </div>
        {grid.weeks.map((week, column) => (
          <div key={column} className="flex flex-col gap-1">
            {week.map((cell, row) =>
              cell ? (
                <span
                  key={cell.key}
                  role="img"
                  aria-label={cellTooltip(cell)}
                  data-level={cell.level}
                  className={cn(CELL, LEVEL_COLORS[cell.level])}
                />
              ) : (
                <span key={`pad-${row}`} className={CELL} aria-hidden />
              ),
            )}
          </div>
        ))}
      </div>
      {tip && (
        <div
          role="tooltip"
          className="pointer-events-none absolute z-10 -translate-x-1/2 -translate-y-full rounded bg-foreground px-2 py-1 text-xs whitespace-nowrap text-background shadow"
          style={{ left: tip.left, top: tip.top - 4 }}
        >
          {tip.text}
        </div>
      )}
    </div>
  );
}

function ActivityLegend() {
  return (
    <div className="flex items-center gap-1 text-xs text-muted-foreground">
      <span className="mr-1">Less</span>
      {([0, 1, 2, 3, 4] as const).map((level) => (
        <span key={level} className={cn(CELL, LEVEL_COLORS[level])} aria-hidden />
      ))}
      <span className="ml-1">More</span>
    </div>
  );
}

function StatusBreakdown({ rows }: { rows: readonly StatusCount[] | null | undefined }) {
  const entries = breakdownEntries(rows);
  return (
    <div className="flex flex-col gap-3">
      <div
        className="flex h-3 w-full overflow-hidden rounded-full bg-muted"
        role="list"
        aria-label="Recipients by status"
      >
        {barSegments(entries).map((entry) => (
          <Tooltip key={entry.status} content={segmentTooltip(entry)}>
            <span
              role="listitem"
              aria-label={segmentTooltip(entry)}
              className={cn("h-full", entry.color)}
              style={{ width: `${entry.share}%` }}
            />
          </Tooltip>
        ))}
      </div>
      <ul className="flex flex-wrap gap-x-5 gap-y-2 text-sm" aria-label="Status legend">
        {entries.map((entry) => (
          <li key={entry.status} className="flex items-center gap-2">
            <span className={cn("size-2.5 rounded-full", entry.color)} aria-hidden />
            <span className="text-muted-foreground">{entry.label}</span>
            <span className="font-medium tabular-nums">{entry.count}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function Panel({ title, children }: { title: string; children: React.ReactNode }) {
  const id = `overview-${title.toLowerCase().replace(/\W+/g, "-")}`;
  return (
    <section aria-labelledby={id} className="flex flex-col gap-4 rounded-lg border border-border bg-panel p-4">
      <h2 id={id} className="text-sm font-semibold">
        {title}
      </h2>
      {children}
    </section>
  );
}

export function OutboundOverviewPage() {
  const outboundId = useParams({ strict: false, select: (p) => (p as { outboundId?: string }).outboundId ?? "" });
  const stats = useQuery(queries.outbounds.stats(outboundId)).data as Partial<OutboundStats> | null | undefined;
  const daily = useQuery(queries.outbounds.dailyActivity(outboundId)).data as DailyActivity[] | undefined;
  const breakdown = useQuery(queries.outbounds.statusBreakdown(outboundId)).data as StatusCount[] | null | undefined;
  return (
    <div className="mx-auto flex max-w-5xl flex-col gap-6 p-6">
      <Figures>
        <Figure label="Total" value={figure(stats?.totalRecipients)} />
        <Figure label="Contacted" value={figure(stats?.contacted)} />
        <Figure label="Responded" value={figure(stats?.responded)} />
        <Figure label="Response rate" value={responseRate(stats?.responded, stats?.contacted)} />
        <Figure label="Meetings" value={figure(stats?.meetingsBooked)} />
      </Figures>
      <Panel title="Activity">
        <ActivityCalendar daily={daily} />
        <ActivityLegend />
      </Panel>
      <Panel title="Breakdown by status">
        <StatusBreakdown rows={breakdown} />
      </Panel>
    </div>
  );
}
