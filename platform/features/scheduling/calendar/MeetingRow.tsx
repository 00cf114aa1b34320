import type { ReactNode } from "react";
import { SWATCH_CLASS, isPaletteColor } from "@/components/color-picker/palette";
import { cn } from "@/components/ui/cn";
import { useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import { formatIn } from "./calendar-model";

const STATUS_CLASS = {
  confirmed: "bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-300",
  cancelled: "bg-red-100 text-red-800 dark:bg-red-500/20 dark:text-red-300",
  other: "bg-yellow-100 text-yellow-800 dark:bg-yellow-500/20 dark:text-yellow-300",
};

export interface MeetingRowProps {
  title: string;
  startTime: string;
  color?: string | null;
  status?: string | null;
  contactName?: string | null;
  advisor?: { initials: string; name?: string } | null;
  /** Rows spread over several days show the date before the time. */
  showDate?: boolean;
  /** Wraps the row, e.g. in a link that opens the appointment. */
  wrap?: (row: ReactNode) => ReactNode;
}

/** One meeting in a list: colour, title, status, contact, start time and advisor. */
export function MeetingRow(props: MeetingRowProps) {
  const zone = useWorkspaceTimezone();
  const start = Date.parse(props.startTime);
  const time = Number.isFinite(start) ? formatIn(start, zone, props.showDate ? "MMM d, h:mm a" : "h:mm a") : "";
  const color = isPaletteColor(props.color) ? props.color : "blue";
  const status = props.status;
  const row = (
    <div className="flex min-w-0 items-center gap-2 rounded-md px-2 py-1.5 text-sm hover:bg-muted">
      <span aria-hidden className={cn("size-2 shrink-0 rounded-full", SWATCH_CLASS[color])} />
      <span className={cn("min-w-0 truncate font-medium", status === "cancelled" && "line-through opacity-60")}>
        {props.title}
      </span>
      {status ? (
        <span
          className={cn(
            "shrink-0 rounded-full px-1.5 py-0.5 text-[11px] font-medium",
            status === "confirmed"
              ? STATUS_CLASS.confirmed
              : status === "cancelled"
                ? STATUS_CLASS.cancelled
                : STATUS_CLASS.other,
          )}
        >
          {status}
        </span>
      ) : null}
      {props.contactName ? <span className="min-w-0 truncate text-muted-foreground">{props.contactName}</span> : null}
      <span className="ml-auto shrink-0 text-muted-foreground tabular-nums">{time}</span>
      {props.advisor ? (
        <span
          title={props.advisor.name}
          className="grid size-6 shrink-0 place-items-center rounded-full bg-muted text-[10px] font-semibold"
        >
          {props.advisor.initials}
        </span>
      ) : null}
    </div>
  );
  return <>{props.wrap ? props.wrap(row) : row}</>;
}

/** "Dana Demo" → "DD"; a single name or an address gives its first two letters. */
export function initialsOf(name: string): string {
  const words = name
    .trim()
    .split(/[\s@._-]+/)
    .filter(Boolean);
  if (words.length === 0) return "?";
  if (words.length === 1 || name.includes("@")) return words[0].slice(0, 2).toUpperCase();
  return (words[0][0] + words[words.length - 1][0]).toUpperCase();
}
