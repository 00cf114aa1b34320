import { useEffect, useMemo, useState } from "react";
import { keepPreviousData, useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { ChevronDown, ChevronLeft, ChevronRight, Plus } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { useShortcut } from "@/app/shortcuts";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Tooltip } from "@/components/ui/tooltip";
import { useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import { useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import { closeAppointmentPanel, openAppointmentPanel } from "@/features/scheduling/appointment-panel";
import type { Appointment } from "@/features/scheduling/appointment-panel/panel-model";
import { useLiveAppointments } from "@/features/scheduling/live-appointments";
import { formatIn, rescheduleText, toCalendarItems, withTimes, type CalendarItem } from "./calendar-model";
import { dayOf, dayStart, roundToHalfHour, stepAnchor, visibleRange, type CalendarView, type Day } from "./layout";
import { CalendarFilterMenu } from "./CalendarFilterMenu";
import { MonthGrid } from "./MonthGrid";
import { rangeQuery } from "./prefetch";
import { TimeGrid, type GridHandlers } from "./TimeGrid";

interface SchedulesSearch {
  view?: CalendarView;
  date?: string;
  create?: boolean;
  appointmentTypeIds?: string[];
  advisorIds?: string[];
  contactIds?: string[];
}

const VIEWS: { view: CalendarView; label: string; key: string }[] = [
  { view: "day", label: "Day", key: "D" },
  { view: "week", label: "Week", key: "W" },
  { view: "month", label: "Month", key: "M" },
];
const HOUR = 3_600_000;

/** Ticks every ten seconds, for the current-time line. */
function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 10_000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

export function SchedulesPage() {
  const search = useSearch({ strict: false }) as SchedulesSearch;
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  // A booking from the public page or another member shows up without a reload.
  useLiveAppointments();
  const zone = useWorkspaceTimezone();
  const now = useNow();
  const today = dayOf(now, zone);
  const view: CalendarView = search.view ?? "week";
  const anchor: Day = search.date ?? today;
  const range = useMemo(() => visibleRange(view, anchor, zone), [view, anchor, zone]);
  const params = useMemo(() => rangeQuery(range), [range]);

  const list = useQuery({ ...queries.appointments.get(params), placeholderData: keepPreviousData });
  const types = useQuery(queries.appointmentTypes.get());
  const typeColors = useMemo(
    () => new Map(((types.data ?? []) as { id: string; color?: unknown }[]).map((t) => [t.id, t.color])),
    [types.data],
  );
  const users = useWorkspaceUsers();
  const typeOptions = useMemo(
    () =>
      ((types.data ?? []) as { id: string; title?: string }[]).map((t) => ({ id: t.id, label: t.title || "Untitled" })),
    [types.data],
  );
  const advisorOptions = useMemo(
    () => (users.data ?? []).map((u) => ({ id: u.id, label: workspaceUserLabel(u) })),
    [users.data],
  );
  const { appointmentTypeIds, advisorIds, contactIds } = search;
  const items = useMemo(
    () =>
      toCalendarItems((list.data ?? []) as Appointment[], typeColors, { appointmentTypeIds, advisorIds, contactIds }),
    [list.data, typeColors, appointmentTypeIds, advisorIds, contactIds],
  );

  const setSearch = (next: Partial<SchedulesSearch>, replace = false) =>
    void navigate({ to: "/schedules", search: (prev: SchedulesSearch) => ({ ...prev, ...next }) as never, replace });
  const setView = (next: CalendarView) => setSearch({ view: next });
  const step = (direction: 1 | -1) => setSearch({ date: stepAnchor(view, anchor, direction) });
  const newAppointment = () => {
    const start = roundToHalfHour(Date.now(), "nearest");
    openAppointmentPanel({ mode: "create", start: new Date(start), end: new Date(start + HOUR) });
  };

  useShortcut({ key: "d" }, () => setView("day"));
  useShortcut({ key: "w" }, () => setView("week"));
  useShortcut({ key: "m" }, () => setView("month"));
  useShortcut({ key: "t" }, () => setSearch({ date: today }));
  useShortcut({ key: "ArrowLeft" }, () => step(-1));
  useShortcut({ key: "ArrowRight" }, () => step(1));
  useShortcut({ key: "c", mod: true }, newAppointment);

  // Opened from "New Appointment" elsewhere: the panel comes up once the screen has drawn, and the flag leaves the address.
  useEffect(() => {
    if (!search.create) return;
    const timer = window.setTimeout(() => {
      const start = roundToHalfHour(Date.now(), "up");
      openAppointmentPanel({ mode: "create", start: new Date(start), end: new Date(start + HOUR) });
      void navigate({
        to: "/schedules",
        search: (prev: SchedulesSearch) => ({ ...prev, create: undefined }) as never,
        replace: true,
      });
    }, 50);
    return () => window.clearTimeout(timer);
  }, [search.create, navigate]);

  const [pending, setPending] = useState<{ item: CalendarItem; start: number; end: number } | null>(null);

  const reschedule = (item: CalendarItem, start: number, end: number) => {
    const listKey = queryKeys.appointments.root;
    const previous = queryClient.getQueriesData({ queryKey: listKey });
    void queryClient.cancelQueries({ queryKey: listKey });
    queryClient.setQueriesData({ queryKey: listKey }, (data: unknown) => withTimes(data, item.id, start, end));
    mutations.appointments
      .update({ id: item.id, startTime: new Date(start).toISOString(), endTime: new Date(end).toISOString() })
      .then((saved: unknown) => {
        if (saved && typeof saved === "object") queryClient.setQueryData(queryKeys.appointments.detail(item.id), saved);
        void queryClient.invalidateQueries({ queryKey: listKey });
      })
      .catch(() => {
        for (const [key, data] of previous) queryClient.setQueryData(key, data);
        toast.error("Failed to reschedule appointment.");
      });
  };

  const handlers: GridHandlers = {
    onSelect: (span) =>
      openAppointmentPanel({
        mode: "create",
        start: new Date(span.start),
        end: new Date(span.end),
        allDay: span.allDay,
      }),
    onClearSelection: () => closeAppointmentPanel(),
    onOpen: (item) => {
      void queryClient.prefetchQuery(queries.appointments.detail(item.id));
      openAppointmentPanel({ mode: "edit", appointmentId: item.id });
    },
    onReschedule: (item, start, end) => setPending({ item, start, end }),
  };

  const viewLabel = VIEWS.find((v) => v.view === view)!.label;

  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex items-center gap-2 border-b border-border px-4 py-2">
        <nav aria-label="Breadcrumb">
          <h1 className="text-sm font-semibold">Schedules</h1>
        </nav>
        <div className="ml-auto flex items-center gap-2">
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="outline" size="sm" aria-label={`View: ${viewLabel}`}>
                {viewLabel}
                <ChevronDown />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              {VIEWS.map((v) => (
                <DropdownMenuItem key={v.view} onSelect={() => setView(v.view)}>
                  {v.label}
                  <kbd className="ml-auto pl-4 text-xs text-muted-foreground">{v.key}</kbd>
                </DropdownMenuItem>
              ))}
            </DropdownMenuContent>
          </DropdownMenu>
          <Tooltip content="Create new appointment">
            <Button size="sm" onClick={newAppointment}>
              <Plus />
              New appointment
            </Button>
          </Tooltip>
        </div>
      </header>
      <div className="flex items-center gap-2 border-b border-border px-4 py-1.5">
        <h2 className="text-sm font-medium">{formatIn(dayStart(anchor, zone), zone, "MMMM yyyy")}</h2>
        <div className="ml-auto flex items-center gap-1">
          <CalendarFilterMenu
            types={typeOptions}
            advisors={advisorOptions}
            appointmentTypeIds={appointmentTypeIds}
            advisorIds={advisorIds}
            onChange={(next) => setSearch(next, true)}
          />
          <Button variant="outline" size="sm" onClick={() => setSearch({ date: today })}>
            Today
          </Button>
          <Button variant="ghost" size="icon" aria-label="Previous" onClick={() => step(-1)}>
            <ChevronLeft />
          </Button>
          <Button variant="ghost" size="icon" aria-label="Next" onClick={() => step(1)}>
            <ChevronRight />
          </Button>
        </div>
      </div>
      {list.isError ? (
        <QueryErrorState error={list.error} onRetry={() => void list.refetch()} retrying={list.isFetching} />
      ) : view === "month" ? (
        <MonthGrid
          days={range.days}
          month={anchor.slice(0, 7)}
          today={today}
          zone={zone}
          items={items}
          handlers={handlers}
          onShowDay={(day) => setSearch({ view: "day", date: day })}
        />
      ) : (
        <TimeGrid days={range.days} today={today} zone={zone} items={items} now={now} handlers={handlers} />
      )}
      <ConfirmDialog
        open={pending !== null}
        onOpenChange={(open) => !open && setPending(null)}
        title="Reschedule appointment?"
        description={pending ? rescheduleText(pending.item.title, pending.start, zone) : ""}
        confirmLabel="Reschedule"
        busyLabel="Rescheduling…"
        confirmVariant="primary"
        onConfirm={async () => {
          if (pending) reschedule(pending.item, pending.start, pending.end);
        }}
      />
    </div>
  );
}
