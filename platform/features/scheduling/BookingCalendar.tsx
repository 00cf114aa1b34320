// The month calendar a customer picks a booking date from; only bookable dates can be chosen.
import { ChevronLeft, ChevronRight } from "lucide-react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { addDays, weekdayOf } from "./booking-slots";

export const MONTHS = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
];
export const DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];

export const dateParts = (date: string) => date.split("-").map(Number) as [number, number, number];
/** "Tuesday, March 3, 2026" */
export const longDate = (date: string) => {
  const [y, m, d] = dateParts(date);
  return `${DAYS[weekdayOf(date)]}, ${MONTHS[m - 1]} ${d}, ${y}`;
};
/** "Tue, Mar 3" */
export const shortDate = (date: string) => {
  const [, m, d] = dateParts(date);
  return `${DAYS[weekdayOf(date)]!.slice(0, 3)}, ${MONTHS[m - 1]!.slice(0, 3)} ${d}`;
};

/** A zone's long name on a date ("Eastern Standard Time"), which differs across a daylight-saving change. */
export function zoneLongName(timeZone: string, date: string): string {
  const [y, m, d] = dateParts(date);
  const parts = new Intl.DateTimeFormat("en-US", { timeZone, timeZoneName: "long" }).formatToParts(
    new Date(Date.UTC(y, m - 1, d, 12)),
  );
  return parts.find((p) => p.type === "timeZoneName")?.value ?? timeZone;
}

export function BookingCalendar(props: {
  /** "yyyy-MM" */
  month: string;
  onMonth: (month: string) => void;
  selected: string | null;
  bookable: (date: string) => boolean;
  onSelect: (date: string) => void;
}) {
  const [y, m] = props.month.split("-").map(Number) as [number, number];
  const first = `${props.month}-01`;
  const lead = weekdayOf(first);
  const daysInMonth = new Date(Date.UTC(y, m, 0)).getUTCDate();
  const shift = (delta: number) => {
    const d = new Date(Date.UTC(y, m - 1 + delta, 1));
    props.onMonth(`${d.getUTCFullYear()}-${String(d.getUTCMonth() + 1).padStart(2, "0")}`);
  };
  return (
    <div className="flex w-72 flex-col gap-2">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium" aria-live="polite">
          {MONTHS[m - 1]} {y}
        </span>
        <div className="flex gap-1">
          <Button variant="ghost" size="icon" aria-label="Previous month" onClick={() => shift(-1)}>
            <ChevronLeft />
          </Button>
          <Button variant="ghost" size="icon" aria-label="Next month" onClick={() => shift(1)}>
            <ChevronRight />
          </Button>
        </div>
      </div>
      <div role="grid" aria-label="Dates" className="grid grid-cols-7 gap-1 text-center text-sm">
        {DAYS.map((d) => (
          <span key={d} className="text-xs text-muted-foreground">
            {d.slice(0, 2)}
          </span>
        ))}
        {Array.from({ length: lead }, (_, i) => (
          <span key={`lead-${i}`} />
        ))}
        {Array.from({ length: daysInMonth }, (_, i) => {
          const date = addDays(first, i);
          const ok = props.bookable(date);
          return (
            <button
              key={date}
              type="button"
              disabled={!ok}
              aria-label={longDate(date)}
              aria-pressed={props.selected === date}
              onClick={() => props.onSelect(date)}
              className={cn(
                "rounded-md py-1 outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:text-muted-foreground disabled:opacity-40",
                ok && "bg-accent font-medium",
                props.selected === date && "bg-primary text-primary-foreground",
              )}
            >
              {i + 1}
            </button>
          );
        })}
      </div>
    </div>
  );
}
