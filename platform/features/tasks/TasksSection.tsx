import { useId, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useSearch } from "@tanstack/react-router";
import { Plus } from "lucide-react";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { useOpenTaskPanel } from "./hooks";
import { TessarindNewTaskDialog } from "./NewTaskDialog";
import { TaskRow } from "./TaskRow";
import type { Task } from "./types";

type QueryOptions = Parameters<typeof useQuery<unknown>>[0];

/** A contact's or an opportunity's tasks, with a way to add one already linked to it. */
export function TasksSection({ linkedType, linkedId }: { linkedType: "contact" | "opportunity"; linkedId: string }) {
  const [adding, setAdding] = useState(false);
  const headingId = useId();
  const options = linkedType === "contact" ? queries.tasks.byContact(linkedId) : queries.tasks.byOpportunity(linkedId);
  const tasks = useQuery<unknown>(options as QueryOptions);
  const openTask = useOpenTaskPanel();
  const search = useSearch({ strict: false }) as { detailId?: string; detailObject?: string };
  const openId = search.detailObject === "task" ? search.detailId : undefined;
  const list = (tasks.data ?? []) as Task[];

  return (
    <section aria-labelledby={headingId} className="flex flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <h2 id={headingId} className="text-sm font-semibold">
          Tasks
        </h2>
        <Button variant="ghost" size="icon" aria-label="Add task" title="Add task" onClick={() => setAdding(true)}>
          <Plus />
        </Button>
      </div>
      {tasks.isError ? (
        <QueryErrorState
          className="py-4"
          error={tasks.error}
          onRetry={() => void tasks.refetch()}
          retrying={tasks.isFetching}
        />
      ) : tasks.isPending ? (
        <p className="text-sm text-muted-foreground">Loading tasks...</p>
      ) : list.length === 0 ? (
        <p className="text-sm text-muted-foreground">No tasks</p>
      ) : (
        <ul className="flex flex-col">
          {list.map((task) => (
            <TaskRow key={task.id} task={task} onOpen={() => openTask(task.id)} highlighted={task.id === openId} />
          ))}
        </ul>
      )}
      <TessarindNewTaskDialog
        open={adding}
        onOpenChange={setAdding}
        contactId={linkedType === "contact" ? linkedId : null}
        opportunityId={linkedType === "opportunity" ? linkedId : null}
      />
    </section>
  );
}
