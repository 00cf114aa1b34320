import { useState } from "react";
import { Circle, CircleCheck } from "lucide-react";
import { cn } from "@/components/ui/cn";
import { formatDueDate, isOverdue, useToday, type CalendarDay } from "./due-date";
import { useUpdateTask } from "./hooks";
import type { Task } from "./types";

/**
 * One task in any task list: the status toggle, the title (struck through once completed), "Overdue" or the due
 * day, and the assignee's initials where the list asks for them. The row is a list item named by the task's title.
 */
export function TaskRow(props: {
  task: Task;
  /** The assignee's initials, by the rule of the list that shows them; leave out to show none. */
  assigneeInitials?: string;
  /** The assignee's name, read on hovering the initials. */
  assigneeName?: string;
  onOpen?: (task: Task) => void;
  /** The task open in the detail panel. */
  highlighted?: boolean;
  /** Today in the user's zone; the row works it out when not given. */
  today?: CalendarDay;
}) {
  const { task } = props;
  const zonedToday = useToday();
  const today = props.today ?? zonedToday;
  const update = useUpdateTask("Failed to update task.");
  const [toggling, setToggling] = useState(false);
  const completed = task.status === "completed";
  const overdue = isOverdue(task.dueDate, task.status, today);
  const due = formatDueDate(task.dueDate);

  const toggle = async () => {
    if (toggling) return;
    setToggling(true);
    try {
      await update(task.id, { status: completed ? "todo" : "completed" });
    } finally {
      setToggling(false);
    }
  };

  return (
    <li
      aria-label={task.title}
      aria-current={props.highlighted ? "true" : undefined}
      className={cn(
        "group flex min-h-9 items-center gap-2 rounded-md px-2 hover:bg-accent",
        props.highlighted && "bg-accent",
      )}
    >
      <button
        type="button"
        aria-label={completed ? "Mark to do" : "Mark complete"}
        title={completed ? "Mark to do" : "Mark complete"}
        aria-pressed={completed}
        disabled={toggling}
        onClick={(event) => {
          event.stopPropagation();
          void toggle();
        }}
        className="flex size-6 shrink-0 items-center justify-center rounded-full text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50"
      >
        {completed ? (
          <CircleCheck className="size-4 text-primary" aria-hidden />
        ) : (
          <Circle className="size-4" aria-hidden />
        )}
      </button>
      <button
        type="button"
        onClick={() => props.onOpen?.(task)}
        className="flex min-w-0 flex-1 items-center gap-2 py-1.5 text-left text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
      >
        <span className={cn("min-w-0 flex-1 truncate", completed && "text-muted-foreground line-through")}>
          {task.title}
        </span>
        {due &&
          (overdue ? (
            <span className="shrink-0 text-xs font-medium text-amber-600 dark:text-amber-400">Overdue</span>
          ) : (
            <span className="shrink-0 text-xs text-muted-foreground">{due}</span>
          ))}
        {props.assigneeInitials !== undefined && props.assigneeInitials !== "" && (
          <span
            title={props.assigneeName}
            className="flex size-6 shrink-0 items-center justify-center rounded-full bg-muted text-[10px] font-medium text-muted-foreground"
          >
            {props.assigneeInitials}
          </span>
        )}
      </button>
    </li>
  );
}
