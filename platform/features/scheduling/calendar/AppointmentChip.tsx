import { memo } from "react";
import { cn } from "@/components/ui/cn";
import type { PaletteColor } from "@/components/color-picker/palette";
import { timeSpan, type CalendarItem } from "./calendar-model";

/** Tinted block with a coloured edge, legible in both themes. */
export const BLOCK_CLASS: Record<PaletteColor, string> = {
  gray: "border-gray-500 bg-gray-100 text-gray-900 dark:bg-gray-500/25 dark:text-gray-100",
  red: "border-red-500 bg-red-100 text-red-900 dark:bg-red-500/25 dark:text-red-100",
  orange: "border-orange-500 bg-orange-100 text-orange-900 dark:bg-orange-500/25 dark:text-orange-100",
  amber: "border-amber-500 bg-amber-100 text-amber-900 dark:bg-amber-500/25 dark:text-amber-100",
  green: "border-green-500 bg-green-100 text-green-900 dark:bg-green-500/25 dark:text-green-100",
  teal: "border-teal-500 bg-teal-100 text-teal-900 dark:bg-teal-500/25 dark:text-teal-100",
  blue: "border-blue-500 bg-blue-100 text-blue-900 dark:bg-blue-500/25 dark:text-blue-100",
  indigo: "border-indigo-500 bg-indigo-100 text-indigo-900 dark:bg-indigo-500/25 dark:text-indigo-100",
  purple: "border-purple-500 bg-purple-100 text-purple-900 dark:bg-purple-500/25 dark:text-purple-100",
  pink: "border-pink-500 bg-pink-100 text-pink-900 dark:bg-pink-500/25 dark:text-pink-100",
};

/** The name a screen reader and a test find an appointment by: its title and its time. */
export function appointmentLabel(item: CalendarItem, zone: string): string {
  const time = item.allDay ? "all day" : timeSpan(item.start, item.end, zone);
  return `${item.title}, ${time}${item.cancelled ? ", cancelled" : ""}`;
}

export const AppointmentChip = memo(function AppointmentChip(props: {
  item: CalendarItem;
  zone: string;
  className?: string;
  style?: React.CSSProperties;
  onOpen: (item: CalendarItem, event: React.MouseEvent) => void;
  children: React.ReactNode;
  /** Offer the top and bottom edges for resizing. */
  resizable?: { start: boolean; end: boolean };
}) {
  const { item, resizable } = props;
  return (
    <button
      type="button"
      data-appointment-id={item.id}
      aria-label={appointmentLabel(item, props.zone)}
      className={cn(
        "absolute overflow-hidden rounded-md border-l-4 px-1.5 text-left text-xs leading-tight shadow-sm select-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none",
        BLOCK_CLASS[item.color],
        item.cancelled && "line-through opacity-50",
        props.className,
      )}
      style={props.style}
      onClick={(event) => props.onOpen(item, event)}
    >
      {resizable?.start ? (
        <span aria-hidden data-edge="resize-start" className="absolute inset-x-0 top-0 h-1.5 cursor-ns-resize" />
      ) : null}
      {props.children}
      {resizable?.end ? (
        <span aria-hidden data-edge="resize-end" className="absolute inset-x-0 bottom-0 h-1.5 cursor-ns-resize" />
      ) : null}
    </button>
  );
});
