import { useMemo, useState, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link, useParams, useSearch } from "@tanstack/react-router";
import { TZDate } from "@date-fns/tz";
import { format } from "date-fns";
import { ChevronDown } from "lucide-react";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { NewRecordButton } from "@/components/record-page/NewRecordButton";
import { ListPageHeader } from "@/components/record-page/RecordListPage";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { useCurrentWorkspaceUserId } from "@/components/view-bar/hooks";
import { useWorkspaceUsers, type WorkspaceUser } from "@/features/facets/hooks";
import type { Appointment } from "@/features/scheduling/appointment-panel/panel-model";
import { contactNameOf } from "@/features/scheduling/calendar/ContactMeetings";
import { MeetingRow } from "@/features/scheduling/calendar/MeetingRow";
import { useWorkspacePreferences } from "@/features/settings/useWorkspacePreferences";
import { todayInZone, useTaskZone, type CalendarDay } from "@/features/tasks/due-date";
import { useOpenTaskPanel } from "@/features/tasks/hooks";
import { upNextInitials, upNextName } from "@/features/tasks/initials";
import { TessarindNewTaskDialog } from "@/features/tasks/NewTaskDialog";
import { SuggestedTasks } from "@/features/tasks/SuggestedTasks";
import { TaskRow } from "@/features/tasks/TaskRow";
import type { Task } from "@/features/tasks/types";
import {
  groupMeetings,
  groupTasks,
  HORIZONS,
  horizonOf,
  horizonPreferenceKey,
  meetingRequest,
  meetingsFor,
  taskRequest,
  upNextTab,
  type Group,
  type Horizon,
  type UpNextList,
  type UpNextTab,
} from "./up-next";

/** The horizon of one of the four lists: the stored preference, or what the user just chose. */
function useHorizon(tab: UpNextTab, list: UpNextList): [Horizon, (h: Horizon) => void] {
  const { get, set } = useWorkspacePreferences("effective", { toast: false });
  const key = horizonPreferenceKey(tab, list);
  // The choice shows at once and stays for this visit even when saving it fails: that failure is not worth a word.
  const [chosen, setChosen] = useState<Horizon | null>(null);
  const horizon = chosen ?? horizonOf(get<unknown>(key, null));
  const choose = (next: Horizon) => {
    setChosen(next);
    void set({ [key]: next });
  };
  return [horizon, choose];
}

/** "Up Next": today's date, the AI's suggested tasks, and the meetings and tasks of the user or the team. */
export function UpNextPage() {
  const params = useParams({ strict: false }) as { tab?: string };
  const tab = upNextTab(params.tab);
  const zone = useTaskZone();
  const now = Date.now();
  const today = todayInZone(zone, now);
  const wall = new TZDate(now, zone);

  return (
    <div className="flex h-full min-h-0 flex-col">
      <ListPageHeader title="Up Next">
        <NewRecordButton
          label="New task"
          tooltip="Create new task"
          dialog={(open, setOpen) => <TessarindNewTaskDialog open={open} onOpenChange={setOpen} />}
        />
      </ListPageHeader>
      <nav aria-label="Whose work" className="flex items-center gap-1 border-b border-border px-4 py-1.5">
        <TabLink tab="me" current={tab}>
          Just me
        </TabLink>
        <TabLink tab="team" current={tab}>
          My team
        </TabLink>
      </nav>
      <div className="min-h-0 flex-1 overflow-auto">
        <div className="mx-auto flex max-w-3xl flex-col gap-6 px-6 py-6">
          <section aria-label="Today" className="flex flex-col gap-0.5">
            <p className="text-sm font-medium text-muted-foreground">{format(wall, "EEEE")}</p>
            <p className="text-2xl font-semibold">{format(wall, "MMMM d, yyyy")}</p>
            <p className="text-sm text-muted-foreground">Your tasks and meetings for today.</p>
          </section>
          <SuggestedTasks />
          {/* Each tab keeps its own horizons: a key per tab starts the lists afresh on a switch. */}
          <Meetings key={`meetings-${tab}`} tab={tab} today={today} zone={zone} />
          <Tasks key={`tasks-${tab}`} tab={tab} today={today} />
        </div>
      </div>
    </div>
  );
}

function TabLink({ tab, current, children }: { tab: UpNextTab; current: UpNextTab; children: ReactNode }) {
  const active = tab === current;
  return (
    <Link
      to="/up-next/$tab"
      params={{ tab }}
      aria-current={active ? "page" : undefined}
      className={cn(
        "rounded-md px-2.5 py-1 text-sm font-medium text-muted-foreground outline-none hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring",
        active && "bg-accent text-foreground",
      )}
    >
      {children}
    </Link>
  );
}

function HorizonMenu(props: { list: string; horizon: Horizon; onChange: (h: Horizon) => void }) {
  const label = HORIZONS.find((h) => h.value === props.horizon)?.label ?? "Today";
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="sm" aria-label={`${props.list} horizon: ${label}`}>
          {label}
          <ChevronDown />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuRadioGroup value={props.horizon} onValueChange={(value) => props.onChange(horizonOf(value))}>
          {HORIZONS.map((h) => (
            <DropdownMenuRadioItem key={h.value} value={h.value}>
              {h.label}
            </DropdownMenuRadioItem>
          ))}
        </DropdownMenuRadioGroup>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function ListSection(props: {
  id: string;
  title: string;
  menu: ReactNode;
  query: { isPending: boolean; isError: boolean; isFetching: boolean; error: unknown; refetch: () => unknown };
  empty: string;
  count: number;
  children: ReactNode;
}) {
  const { query } = props;
  return (
    <section aria-labelledby={props.id} className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <h2 id={props.id} className="text-sm font-semibold">
          {query.isPending || query.isError ? props.title : `${props.title} (${props.count})`}
        </h2>
        {props.menu}
      </div>
      {query.isError ? (
        <QueryErrorState
          className="py-4"
          error={query.error}
          onRetry={() => void query.refetch()}
          retrying={query.isFetching}
        />
      ) : query.isPending ? (
        <p className="text-sm text-muted-foreground">Loading...</p>
      ) : props.count === 0 ? (
        <p className="text-sm text-muted-foreground">{props.empty}</p>
      ) : (
        props.children
      )}
    </section>
  );
}

function Groups<T extends { id: string }>(props: { groups: Group<T>[]; row: (item: T) => ReactNode }) {
  return (
    <div className="flex flex-col gap-3">
      {props.groups.map((group) =>
        group.label === null ? (
          <ul key={group.key} className="flex flex-col">
            {group.items.map(props.row)}
          </ul>
        ) : (
          <div key={group.key} role="group" aria-label={group.label} className="flex flex-col gap-1">
            <h3 className="px-2 text-xs font-medium text-muted-foreground">{group.label}</h3>
            <ul className="flex flex-col">{group.items.map(props.row)}</ul>
          </div>
        ),
      )}
    </div>
  );
}

function useOpenDetail(object: string): string | undefined {
  const search = useSearch({ strict: false }) as { detailId?: string; detailObject?: string };
  return search.detailObject === object ? search.detailId : undefined;
}

function useUsersById() {
  const users = useWorkspaceUsers();
  return useMemo(() => new Map((users.data ?? []).map((u) => [u.id, u])), [users.data]);
}

function Meetings({ tab, today, zone }: { tab: UpNextTab; today: CalendarDay; zone: string }) {
  const [horizon, setHorizon] = useHorizon(tab, "meetings");
  const appointments = useQuery(queries.appointments.get({ ...meetingRequest(horizon, today, zone) }));
  const types = useQuery(queries.appointmentTypes.get());
  const me = useCurrentWorkspaceUserId();
  const usersById = useUsersById();
  const openId = useOpenDetail("appointment");
  const colorOf = useMemo(
    () => new Map(((types.data ?? []) as { id: string; color?: string }[]).map((t) => [t.id, t.color])),
    [types.data],
  );
  const meetings = meetingsFor((appointments.data ?? []) as Appointment[], tab, me);
  const groups = groupMeetings(meetings, horizon, today, zone);

  const row = (appointment: Appointment) => {
    const organizer = (appointment.participants ?? []).find((p) => p.role === "organizer" && p.workspaceUserId);
    const advisor = organizer ? usersById.get(organizer.workspaceUserId!) : undefined;
    const initials = advisor ? upNextInitials(advisor) : "";
    const open = appointment.id === openId;
    return (
      <li key={appointment.id}>
        <MeetingRow
          title={appointment.title}
          startTime={appointment.startTime}
          color={colorOf.get(appointment.appointmentTypeId ?? "")}
          status={appointment.status}
          contactName={contactNameOf(appointment)}
          advisor={initials ? { initials, name: upNextName(advisor) } : null}
          wrap={(content) => (
            <Link
              to="."
              search={(prev: Record<string, unknown>) => ({
                ...prev,
                detailObject: "appointment",
                detailId: appointment.id,
              })}
              aria-current={open ? "true" : undefined}
              className={cn(
                "block rounded-md outline-none focus-visible:ring-2 focus-visible:ring-ring",
                open && "bg-accent",
              )}
            >
              {content}
            </Link>
          )}
        />
      </li>
    );
  };

  return (
    <ListSection
      id={`up-next-meetings-${tab}`}
      title="Meetings"
      menu={<HorizonMenu list="Meetings" horizon={horizon} onChange={setHorizon} />}
      // The user's own meetings are known once the user's workspace user is.
      query={{ ...appointments, isPending: appointments.isPending || (tab === "me" && !me) }}
      empty="No meetings"
      count={meetings.length}
    >
      <Groups groups={groups} row={row} />
    </ListSection>
  );
}

function Tasks({ tab, today }: { tab: UpNextTab; today: CalendarDay }) {
  const [horizon, setHorizon] = useHorizon(tab, "tasks");
  const request = { ...taskRequest(horizon, today) };
  const options = tab === "me" ? queries.tasks.myTasks(request) : queries.tasks.get(request);
  const tasks = useQuery<unknown>(options as Parameters<typeof useQuery<unknown>>[0]);
  const usersById = useUsersById();
  const openTask = useOpenTaskPanel();
  const openId = useOpenDetail("task");
  const list = ((tasks.data as { items?: Task[] } | null | undefined)?.items ?? []) as Task[];
  const groups = groupTasks(list, horizon, today);

  const row = (task: Task) => {
    const assignee: WorkspaceUser | undefined = task.assigneeWorkspaceUserId
      ? usersById.get(task.assigneeWorkspaceUserId)
      : undefined;
    return (
      <TaskRow
        key={task.id}
        task={task}
        today={today}
        assigneeInitials={assignee ? upNextInitials(assignee) : undefined}
        assigneeName={assignee ? upNextName(assignee) : undefined}
        onOpen={() => openTask(task.id)}
        highlighted={task.id === openId}
      />
    );
  };

  return (
    <ListSection
      id={`up-next-tasks-${tab}`}
      title="Tasks"
      menu={<HorizonMenu list="Tasks" horizon={horizon} onChange={setHorizon} />}
      query={tasks}
      empty="No tasks"
      count={list.length}
    >
      <Groups groups={groups} row={row} />
    </ListSection>
  );
}
