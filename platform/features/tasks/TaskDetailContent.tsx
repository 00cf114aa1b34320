import { TZDate } from "@date-fns/tz";
import { format } from "date-fns";
import { ChevronDown, Circle, CircleCheck, UserRound } from "lucide-react";
import { ReferenceLink } from "@/components/facet-value/ReferenceLink";
import { ReadOnlyRow } from "@/components/record-page/RecordProperties";
import { DatePicker } from "@/components/ui/date-picker";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { cn } from "@/components/ui/cn";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { useWorkspaceUsers, type WorkspaceUser } from "@/features/facets/hooks";
import { dueDateFromPicked, dueDayOf, formatDueDate, useTaskZone } from "./due-date";
import { taskDetailInitials, taskDetailName, type TaskPerson } from "./initials";
import { useLeaveToSave } from "./leave-to-save";
import { assignableMembers } from "./new-task";
import type { Task, TaskChanges } from "./types";

const MENU_BUTTON =
  "inline-flex max-w-full items-center gap-1.5 rounded-md px-1.5 py-0.5 -mx-1.5 text-sm outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring";
const TEXTAREA =
  "min-h-24 w-full rounded-md border border-transparent bg-transparent px-2 py-1.5 -mx-2 text-sm outline-none placeholder:text-muted-foreground hover:border-border focus-visible:border-border focus-visible:ring-2 focus-visible:ring-ring";

type Member = WorkspaceUser & TaskPerson;

/**
 * A task's own view, on its page and in the panel: the title and description saved on leaving them, its status,
 * assignee, links and due date, who made and changed it, and its activity with notes. `onUpdate` sends a change.
 */
export function TaskDetailContent(props: {
  task: Task;
  variant: "page" | "panel";
  onUpdate: (changes: TaskChanges) => Promise<boolean>;
}) {
  const { task, onUpdate } = props;
  const users = useWorkspaceUsers();
  const zone = useTaskZone();
  const members = (users.data ?? []) as Member[];
  const memberOf = (id: string | null | undefined) => (id ? members.find((user) => user.id === id) : undefined);
  const assignee = memberOf(task.assigneeWorkspaceUserId);
  const creator = memberOf(task.createdByWorkspaceUserId);
  const updater = memberOf(task.updatedByWorkspaceUserId);
  const stamp = (value: Task["createdAt"]) => {
    const time = value ? new Date(value).getTime() : NaN;
    return Number.isFinite(time) ? format(new TZDate(time, zone), "MMM d, yyyy") : "—";
  };
  const completed = task.status === "completed";
  const dueDay = dueDayOf(task.dueDate);
  const idPrefix = `task-${props.variant}`;

  const title = useLeaveToSave({
    stored: task.title,
    storedValue: task.title,
    normalize: (text) => (text.trim() ? { value: text.trim() } : null),
    onSave: (value) => onUpdate({ title: value ?? task.title }),
    enterLeaves: true,
  });
  const description = useLeaveToSave({
    stored: task.description ?? "",
    storedValue: task.description ?? null,
    normalize: (text) => ({ value: text.trim() || null }),
    onSave: (value) => onUpdate({ description: value }),
  });

  return (
    <div className="flex flex-col gap-6">
      <div className="flex flex-col gap-1">
        <label htmlFor={`${idPrefix}-title`} className="text-xs font-medium text-muted-foreground uppercase">
          Task
        </label>
        <input
          id={`${idPrefix}-title`}
          {...title}
          className={cn(
            "-mx-2 w-full rounded-md border border-transparent bg-transparent px-2 py-1 font-semibold outline-none hover:border-border focus-visible:border-border focus-visible:ring-2 focus-visible:ring-ring",
            props.variant === "page" ? "text-2xl" : "text-lg",
          )}
        />
      </div>

      <section aria-labelledby={`${idPrefix}-properties`} className="flex flex-col gap-2">
        <h2 id={`${idPrefix}-properties`} className="text-sm font-semibold">
          Properties
        </h2>
        <dl className="grid grid-cols-[minmax(7rem,11rem)_1fr] items-center gap-x-3 gap-y-2 px-1 text-sm">
          <ReadOnlyRow label="Status">
            <DropdownMenu>
              <DropdownMenuTrigger className={MENU_BUTTON} aria-label={`Status: ${completed ? "Completed" : "To Do"}`}>
                <StatusIcon completed={completed} />
                {completed ? "Completed" : "To Do"}
                <ChevronDown className="size-3.5 opacity-60" aria-hidden />
              </DropdownMenuTrigger>
              <DropdownMenuContent align="start">
                <DropdownMenuItem onSelect={() => task.status !== "todo" && void onUpdate({ status: "todo" })}>
                  <StatusIcon completed={false} />
                  To Do
                </DropdownMenuItem>
                <DropdownMenuItem onSelect={() => !completed && void onUpdate({ status: "completed" })}>
                  <StatusIcon completed />
                  Completed
                </DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          </ReadOnlyRow>
          <ReadOnlyRow label="Assignee">
            <DropdownMenu>
              <DropdownMenuTrigger
                className={MENU_BUTTON}
                aria-label={`Assignee: ${assignee ? taskDetailName(assignee) : "Unassigned"}`}
              >
                {assignee ? (
                  <>
                    <Initials person={assignee} />
                    <span className="truncate">{taskDetailName(assignee)}</span>
                  </>
                ) : (
                  <>
                    <UserRound className="size-4 text-muted-foreground" aria-hidden />
                    <span className="text-muted-foreground">Unassigned</span>
                  </>
                )}
                <ChevronDown className="size-3.5 opacity-60" aria-hidden />
              </DropdownMenuTrigger>
              <DropdownMenuContent align="start" className="max-h-72 overflow-y-auto">
                <DropdownMenuItem
                  onSelect={() => task.assigneeWorkspaceUserId && void onUpdate({ assigneeWorkspaceUserId: null })}
                >
                  <UserRound aria-hidden />
                  Unassigned
                </DropdownMenuItem>
                {assignableMembers(members).map((member) => (
                  <DropdownMenuItem
                    key={member.id}
                    onSelect={() =>
                      member.id !== task.assigneeWorkspaceUserId &&
                      void onUpdate({ assigneeWorkspaceUserId: member.id })
                    }
                  >
                    <Initials person={member} />
                    {taskDetailName(member)}
                  </DropdownMenuItem>
                ))}
              </DropdownMenuContent>
            </DropdownMenu>
          </ReadOnlyRow>
          {task.linkedContactId && (
            <ReadOnlyRow label="Contact">
              <ReferenceLink target="contact" id={task.linkedContactId} />
            </ReadOnlyRow>
          )}
          {task.linkedOpportunityId && (
            <ReadOnlyRow label="Opportunity">
              <ReferenceLink target="opportunity" id={task.linkedOpportunityId} />
            </ReadOnlyRow>
          )}
          <ReadOnlyRow label="Due date">
            <DatePicker
              aria-label="Due date"
              value={dueDay ?? ""}
              placeholder="Not set"
              clearLabel="Clear date"
              format={(date) => formatDueDate(dueDateFromPicked(date), "long")}
              onChange={(day) => {
                const next = day || null;
                if (next !== dueDay) void onUpdate({ dueDate: next });
              }}
              triggerClassName="min-h-8 border-transparent px-1.5 hover:bg-accent"
            />
          </ReadOnlyRow>
          <ReadOnlyRow label="Created at">{stamp(task.createdAt)}</ReadOnlyRow>
          <ReadOnlyRow label="Updated at">{stamp(task.updatedAt)}</ReadOnlyRow>
          <ReadOnlyRow label="Created by">{creator ? taskDetailName(creator) : "Unknown"}</ReadOnlyRow>
          <ReadOnlyRow label="Updated by">{updater ? taskDetailName(updater) : "—"}</ReadOnlyRow>
        </dl>
      </section>

      <section aria-label="Description">
        <textarea
          aria-label="Description"
          placeholder="Add a description..."
          rows={4}
          {...description}
          className={TEXTAREA}
        />
      </section>

      <ActivityTimeline entityType="task" entityId={task.id} />
    </div>
  );
}

function StatusIcon({ completed }: { completed: boolean }) {
  return completed ? (
    <CircleCheck className="size-4 text-primary" aria-hidden />
  ) : (
    <Circle className="size-4 text-muted-foreground" aria-hidden />
  );
}

function Initials({ person }: { person: TaskPerson }) {
  return (
    <span
      aria-hidden
      className="flex size-5 shrink-0 items-center justify-center rounded-full bg-muted text-[10px] font-medium text-muted-foreground"
    >
      {taskDetailInitials(person)}
    </span>
  );
}
