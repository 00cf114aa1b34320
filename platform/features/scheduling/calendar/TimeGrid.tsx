import { memo, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { cn } from "@/components/ui/cn";
import { AppointmentChip } from "./AppointmentChip";
import { formatIn, timeSpan, type CalendarItem } from "./calendar-model";
import {
  dayStart,
  dragResult,
  layoutDay,
  passedThreshold,
  selectionSpan,
  snapMinutes,
  splitIntoDays,
  wallMinutes,
  type Day,
  type DragMode,
  type PlacedPiece,
  type Slot,
} from "./layout";

const HOUR_PX = 60;
// One background for the hour lines instead of 24 elements in every column.
const HOUR_LINES = {
  backgroundImage: `repeating-linear-gradient(to bottom, var(--border) 0 1px, transparent 1px ${HOUR_PX}px)`,
};
const HOURS = Array.from({ length: 24 }, (_, h) => h);
const hourLabel = (h: number) => (h === 0 ? "" : `${h % 12 === 0 ? 12 : h % 12} ${h < 12 ? "AM" : "PM"}`);

export interface GridHandlers {
  onSelect: (span: { start: number; end: number; allDay?: boolean }) => void;
  onClearSelection: () => void;
  onOpen: (item: CalendarItem) => void;
  onReschedule: (item: CalendarItem, start: number, end: number) => void;
}

type Drag =
  | { kind: "select"; x: number; y: number; from: Slot; to: Slot; active: boolean }
  | {
      kind: "item";
      x: number;
      y: number;
      item: CalendarItem;
      mode: DragMode;
      from: Slot;
      to: Slot;
      active: boolean;
    };

interface Geometry {
  columns: { day: Day; left: number; right: number; top: number; height: number }[];
  scrollTop: number;
}

/** The day columns' places, read once when a drag starts so that moves never force a layout. */
function measure(grid: HTMLElement, scrollTop: number): Geometry {
  const columns = [...grid.querySelectorAll<HTMLElement>("[data-grid-day]")].map((el) => {
    const rect = el.getBoundingClientRect();
    return { day: el.dataset.gridDay!, left: rect.left, right: rect.right, top: rect.top, height: rect.height };
  });
  return { columns, scrollTop };
}

/** The day and wall-clock minute under the pointer; outside the columns, the nearest one. */
function slotAt(geometry: Geometry, scrollTop: number, clientX: number, clientY: number): Slot | null {
  const { columns } = geometry;
  if (columns.length === 0) return null;
  const column =
    columns.find((c) => clientX >= c.left && clientX < c.right) ??
    (clientX < columns[0].left ? columns[0] : columns[columns.length - 1]);
  const y = clientY - column.top + (scrollTop - geometry.scrollTop);
  const minutes = Math.min(Math.max((y / column.height) * 1440, 0), 1440);
  return { day: column.day, minutes };
}

const dayDistance = (a: Day, b: Day) => Math.round((Date.parse(b) - Date.parse(a)) / 86_400_000);

export function TimeGrid(props: {
  days: Day[];
  today: Day;
  zone: string;
  items: CalendarItem[];
  now: number;
  handlers: GridHandlers;
}) {
  const { days, zone, items, handlers } = props;
  const scroller = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  const geometry = useRef<Geometry>({ columns: [], scrollTop: 0 });
  // Kept from scroll events: reading scrollTop during a drag would force a layout on every move.
  const scrollTop = useRef(0);
  const suppressClick = useRef(false);

  useEffect(() => {
    if (scroller.current) scrollTop.current = scroller.current.scrollTop = 8 * HOUR_PX;
  }, []);

  const timed = useMemo(() => items.filter((i) => !i.allDay), [items]);
  const allDay = useMemo(() => items.filter((i) => i.allDay), [items]);
  const columns = useMemo(() => {
    const pieces = splitIntoDays(timed, days, zone);
    return days.map((_, index) => layoutDay(pieces.filter((p) => p.dayIndex === index)));
  }, [timed, days, zone]);
  const allDayByDay = useMemo(() => {
    const pieces = splitIntoDays(allDay, days, zone);
    return days.map((day) => pieces.filter((p) => p.day === day).map((p) => p.item));
  }, [allDay, days, zone]);

  const update = (next: Drag | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  const onPointerDown = (event: React.PointerEvent) => {
    if (event.button !== 0) return;
    suppressClick.current = false;
    const target = event.target as HTMLElement;
    geometry.current = measure(event.currentTarget as HTMLElement, scrollTop.current);
    const slot = slotAt(geometry.current, geometry.current.scrollTop, event.clientX, event.clientY);
    if (!slot) return;
    const chip = target.closest<HTMLElement>("[data-appointment-id]");
    if (chip) {
      const item = timed.find((i) => i.id === chip.dataset.appointmentId);
      if (!item) return;
      const edge = target.closest<HTMLElement>("[data-edge]")?.dataset.edge as DragMode | undefined;
      update({
        kind: "item",
        x: event.clientX,
        y: event.clientY,
        item,
        mode: edge ?? "move",
        from: slot,
        to: slot,
        active: false,
      });
    } else if (!target.closest("button, a, input, [role=button]")) {
      update({ kind: "select", x: event.clientX, y: event.clientY, from: slot, to: slot, active: false });
    } else return;
    // A press on an appointment takes the pointer only once it drags: held from the press, the
    // click would go to the grid and never open the appointment.
    if (!chip) (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
  };

  const onPointerMove = (event: React.PointerEvent) => {
    const current = dragRef.current;
    if (!current) return;
    const active = current.active || passedThreshold(event.clientX - current.x, event.clientY - current.y);
    if (!active) return;
    if (!current.active && current.kind === "item")
      (event.currentTarget as HTMLElement).setPointerCapture?.(event.pointerId);
    const slot = slotAt(geometry.current, scrollTop.current, event.clientX, event.clientY) ?? current.to;
    if (current.active && slot.day === current.to.day && snapMinutes(slot.minutes) === snapMinutes(current.to.minutes))
      return;
    update({ ...current, to: slot, active });
  };

  const onPointerUp = () => {
    const current = dragRef.current;
    update(null);
    if (!current) return;
    if (current.kind === "select") {
      if (current.active) handlers.onSelect(selectionSpan(current.from, current.to, zone));
      else handlers.onClearSelection();
      return;
    }
    if (!current.active) return;
    suppressClick.current = true;
    // Only the click of this release is swallowed; a drop that makes none must not eat the next.
    setTimeout(() => (suppressClick.current = false), 0);
    const moved = movedTimes(current, zone);
    if (moved.start !== current.item.start || moved.end !== current.item.end)
      handlers.onReschedule(current.item, moved.start, moved.end);
  };

  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  const onOpen = useCallback((item: CalendarItem, event: React.MouseEvent) => {
    event.stopPropagation();
    if (suppressClick.current) {
      suppressClick.current = false;
      return;
    }
    handlersRef.current.onOpen(item);
  }, []);

  const ghost = useMemo(() => {
    if (!drag?.active) return [];
    if (drag.kind === "select") {
      const span = selectionSpan(drag.from, drag.to, zone);
      return splitIntoDays([{ id: "selection", title: "", ...span }], days, zone);
    }
    const moved = movedTimes(drag, zone);
    return splitIntoDays([{ ...drag.item, ...moved }], days, zone);
  }, [drag, days, zone]);

  const nowMinutes = wallMinutes(props.now, zone);
  const todayIndex = days.indexOf(props.today);
  const template = { gridTemplateColumns: `3.5rem repeat(${days.length}, minmax(0, 1fr))` };

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="grid border-b border-border" style={template}>
        <div />
        {days.map((day) => {
          const isToday = day === props.today;
          return (
            <div key={day} className={cn("flex flex-col items-center py-1.5 text-xs", isToday && "bg-primary/5")}>
              <span className="text-muted-foreground">{formatIn(dayStart(day, zone), zone, "EEE")}</span>
              <span
                className={cn(
                  "grid size-7 place-items-center rounded-full text-sm font-medium",
                  isToday && "bg-primary text-primary-foreground",
                )}
              >
                {Number(day.slice(8))}
              </span>
            </div>
          );
        })}
      </div>
      <div className="grid border-b border-border" style={template} role="row" aria-label="All-day appointments">
        <div className="py-1 pr-2 text-right text-[11px] text-muted-foreground">all-day</div>
        {allDayByDay.map((list, index) => (
          <div key={days[index]} className="flex min-h-7 flex-col gap-0.5 border-l border-border p-0.5">
            {list.map((item) => (
              <AppointmentChip
                key={item.id}
                item={item}
                zone={zone}
                className="relative! truncate py-0.5"
                onOpen={(i, e) => {
                  e.stopPropagation();
                  handlers.onOpen(i);
                }}
              >
                {item.title}
              </AppointmentChip>
            ))}
          </div>
        ))}
      </div>
      <div
        ref={scroller}
        className="min-h-0 flex-1 overflow-y-auto"
        onScroll={(event) => (scrollTop.current = event.currentTarget.scrollTop)}
      >
        <div
          className="relative grid touch-none"
          style={{ ...template, height: 24 * HOUR_PX }}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={() => update(null)}
        >
          <div className="relative">
            {HOURS.map((h) => (
              <span
                key={h}
                className="absolute right-2 -translate-y-1/2 text-[11px] text-muted-foreground"
                style={{ top: h * HOUR_PX }}
              >
                {hourLabel(h)}
              </span>
            ))}
          </div>
          {days.map((day, index) => (
            <div
              key={day}
              data-grid-day={day}
              className={cn("relative border-l border-border", index === todayIndex && "bg-primary/5")}
              style={HOUR_LINES}
            >
              {/* Layers of their own, so that the outline moving under the pointer never lays out the day's blocks again. */}
              <div className="absolute inset-0" style={{ contain: "strict" }}>
                <DayPieces pieces={columns[index]} zone={zone} onOpen={onOpen} />
              </div>
              <div aria-hidden className="pointer-events-none absolute inset-0" style={{ contain: "strict" }}>
                {ghost
                  .filter((p) => p.day === day)
                  .map((p) => (
                    <div
                      key={`ghost-${p.startMinutes}`}
                      className="absolute inset-x-0.5 rounded-md border-2 border-dashed border-primary bg-primary/10"
                      style={{ top: p.startMinutes, height: Math.max(p.endMinutes - p.startMinutes, 15) }}
                    />
                  ))}
              </div>
              {index === todayIndex ? (
                <div
                  className="pointer-events-none absolute inset-x-0 z-10 border-t-2 border-red-500"
                  style={{ top: nowMinutes }}
                >
                  <span className="absolute -top-2.5 left-0 rounded bg-red-500 px-1 text-[10px] font-medium text-white">
                    {formatIn(props.now, zone, "h:mma").toUpperCase()}
                  </span>
                </div>
              ) : null}
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

function movedTimes(drag: Extract<Drag, { kind: "item" }>, zone: string) {
  const days = dayDistance(drag.from.day, drag.to.day);
  return dragResult(drag.item, drag.mode, days, drag.to.minutes - drag.from.minutes, zone);
}

/** A day's appointments; kept apart so that a drag redraws only its outline, not every block. */
const DayPieces = memo(function DayPieces(props: {
  pieces: PlacedPiece<CalendarItem>[];
  zone: string;
  onOpen: (item: CalendarItem, event: React.MouseEvent) => void;
}) {
  return props.pieces.map((p) => (
    <AppointmentChip
      key={p.item.id}
      item={p.item}
      zone={props.zone}
      onOpen={props.onOpen}
      resizable={{ start: p.isStart, end: p.isEnd }}
      style={{ top: p.top, height: p.height, left: `calc(${p.left}% + 2px)`, width: `calc(${p.width}% - 4px)` }}
    >
      <span className="block truncate font-medium">{p.item.title}</span>
      {p.height > 30 ? (
        <span className="block truncate opacity-80">{timeSpan(p.item.start, p.item.end, props.zone)}</span>
      ) : null}
    </AppointmentChip>
  ));
});
