import { useCallback, useMemo, useRef, useState } from "react";
import { cn } from "@/components/ui/cn";
import { AppointmentChip } from "./AppointmentChip";
import { formatIn, type CalendarItem } from "./calendar-model";
import { cellEntries, dayStart, layoutMonth, moveByDays, passedThreshold, shiftDay, type Day } from "./layout";
import type { GridHandlers } from "./TimeGrid";

const WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const BAR_PX = 20;

type Drag =
  | { kind: "select"; x: number; y: number; from: Day; to: Day; active: boolean }
  | { kind: "item"; x: number; y: number; item: CalendarItem; from: Day; to: Day; active: boolean };

function dayAt(clientX: number, clientY: number): Day | null {
  const cell = document
    .elementsFromPoint(clientX, clientY)
    .map((el) => el.closest<HTMLElement>("[data-month-day]"))
    .find(Boolean);
  return cell?.dataset.monthDay ?? null;
}

export function MonthGrid(props: {
  days: Day[];
  month: string;
  today: Day;
  zone: string;
  items: CalendarItem[];
  handlers: GridHandlers;
  onShowDay: (day: Day) => void;
}) {
  const { days, zone, handlers } = props;
  const layout = useMemo(() => layoutMonth(props.items, days, zone), [props.items, days, zone]);
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  const suppressClick = useRef(false);
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;

  const update = (next: Drag | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  const onPointerDown = (event: React.PointerEvent) => {
    if (event.button !== 0) return;
    suppressClick.current = false;
    const target = event.target as HTMLElement;
    const day = dayAt(event.clientX, event.clientY);
    if (!day) return;
    const chip = target.closest<HTMLElement>("[data-appointment-id]");
    if (chip) {
      const item = props.items.find((i) => i.id === chip.dataset.appointmentId);
      if (!item) return;
      // A bar is taken from the day under the pointer, so it moves by the days it is dragged across.
      update({ kind: "item", x: event.clientX, y: event.clientY, item, from: day, to: day, active: false });
    } else if (!target.closest("button, a, input")) {
      update({ kind: "select", x: event.clientX, y: event.clientY, from: day, to: day, active: false });
    } else return;
    // A press on an appointment takes the pointer only once it drags: held from the press, the
    // click would go to the grid and never open the appointment.
    if (!chip) (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
  };

  const onPointerMove = (event: React.PointerEvent) => {
    const current = dragRef.current;
    if (!current) return;
    const active = current.active || passedThreshold(event.clientX - current.x, event.clientY - current.y);
    const to = dayAt(event.clientX, event.clientY) ?? current.to;
    if (active && !current.active && current.kind === "item")
      (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    if (active !== current.active || to !== current.to) update({ ...current, active, to });
  };

  const onPointerUp = () => {
    const current = dragRef.current;
    update(null);
    if (!current) return;
    if (current.kind === "select") {
      const [a, b] = current.from <= current.to ? [current.from, current.to] : [current.to, current.from];
      // An all-day appointment runs from the first day's midnight to the last second of the last day.
      handlers.onSelect({ start: dayStart(a, zone), end: dayStart(shiftDay(b, 1), zone) - 1000, allDay: true });
      return;
    }
    if (!current.active) return;
    suppressClick.current = true;
    // Only the click of this release is swallowed; a drop that makes none must not eat the next.
    setTimeout(() => (suppressClick.current = false), 0);
    const moved = moveByDays(current.item, current.from, current.to, zone);
    if (moved) handlers.onReschedule(current.item, moved.start, moved.end);
  };

  const onOpen = useCallback((item: CalendarItem, event: React.MouseEvent) => {
    event.stopPropagation();
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    handlersRef.current.onOpen(item);
  }, []);

  const highlighted = useMemo(() => {
    if (!drag?.active && drag?.kind !== "select") return new Set<Day>();
    if (drag.kind === "select") {
      const [a, b] = drag.from <= drag.to ? [drag.from, drag.to] : [drag.to, drag.from];
      return new Set(days.filter((d) => d >= a && d <= b));
    }
    return new Set([drag.to]);
  }, [drag, days]);

  const weeks = Array.from({ length: days.length / 7 }, (_, w) => days.slice(w * 7, w * 7 + 7));

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="grid grid-cols-7 border-b border-border">
        {WEEKDAYS.map((name) => (
          <div key={name} className="py-1.5 text-center text-xs text-muted-foreground">
            {name}
          </div>
        ))}
      </div>
      <div
        className="grid min-h-0 flex-1 touch-none grid-rows-6 overflow-y-auto select-none"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={() => update(null)}
      >
        {weeks.map((week, w) => {
          const lanes = layout.lanes[w];
          return (
            <div key={week[0]} className="relative grid min-h-28 grid-cols-7 border-b border-border">
              {week.map((day) => {
                const { shown, more } = cellEntries(layout.cells.get(day) ?? []);
                return (
                  <div
                    key={day}
                    data-month-day={day}
                    className={cn(
                      "flex min-w-0 flex-col gap-0.5 border-l border-border p-1 first:border-l-0",
                      day.slice(0, 7) !== props.month && "bg-muted/40 text-muted-foreground",
                      highlighted.has(day) && "bg-primary/10",
                    )}
                  >
                    <span
                      className={cn(
                        "grid size-6 place-items-center self-end rounded-full text-xs",
                        day === props.today && "bg-primary font-medium text-primary-foreground",
                      )}
                    >
                      {Number(day.slice(8))}
                    </span>
                    <div style={{ height: lanes * BAR_PX }} />
                    {shown.map((item) => (
                      <AppointmentChip
                        key={item.id}
                        item={item}
                        zone={zone}
                        onOpen={onOpen}
                        className="relative! truncate border-l-2 py-0.5"
                      >
                        {item.allDay ? "" : `${formatIn(item.start, zone, "h:mm a")} `}
                        {item.title}
                      </AppointmentChip>
                    ))}
                    {more > 0 ? (
                      <button
                        type="button"
                        className="self-start px-1 text-xs text-muted-foreground hover:text-foreground"
                        onClick={() => props.onShowDay(day)}
                      >
                        +{more} more
                      </button>
                    ) : null}
                  </div>
                );
              })}
              {layout.bars
                .filter((bar) => bar.week === w)
                .map((bar) => (
                  <AppointmentChip
                    key={`${bar.item.id}-${w}`}
                    item={bar.item}
                    zone={zone}
                    onOpen={onOpen}
                    className="truncate py-0.5"
                    style={{
                      top: 30 + bar.lane * BAR_PX,
                      height: BAR_PX - 2,
                      left: `calc(${(bar.startColumn / 7) * 100}% + 2px)`,
                      width: `calc(${((bar.endColumn - bar.startColumn + 1) / 7) * 100}% - 4px)`,
                    }}
                  >
                    {bar.startsHere && !bar.item.allDay ? `${formatIn(bar.item.start, zone, "h:mm a")} ` : ""}
                    {bar.item.title}
                  </AppointmentChip>
                ))}
            </div>
          );
        })}
      </div>
    </div>
  );
}
