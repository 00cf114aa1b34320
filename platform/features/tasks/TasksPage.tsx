import { useCallback, useMemo } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import type { FilterLogic, StoredFilter } from "@/components/filter-bar";
import { QueryErrorState } from "@/components/query-error-state";
import { NewRecordButton } from "@/components/record-page/NewRecordButton";
import { RecordListPage } from "@/components/record-page/RecordListPage";
import { DEFAULT_DISPLAYS, type SavedView } from "@/components/view-bar/views";
import { useWorkspaceUsers } from "@/features/facets/hooks";
import { useToday } from "./due-date";
import { useOpenTaskPanel } from "./hooks";
import { taskListInitials } from "./initials";
import { TessarindNewTaskDialog } from "./NewTaskDialog";
import { TaskRow } from "./TaskRow";
import {
  groupTasks,
  taskFilterFields,
  taskListQuery,
  withTaskFilters,
  withTaskView,
  type TasksSearch,
} from "./tasks-list";
import type { Task } from "./types";

const DISPLAY = DEFAULT_DISPLAYS.task;

/** Every task of the workspace, To Do then Completed, narrowed by the filter bar or a saved view. */
export function TasksPage() {
  const search = useSearch({ strict: false }) as TasksSearch & { detailId?: string; detailObject?: string };
  const navigate = useNavigate();
  const users = useWorkspaceUsers();
  const openTask = useOpenTaskPanel();
  const today = useToday();

  const stored: StoredFilter[] = useMemo(() => search.facetFilters ?? [], [search.facetFilters]);
  const logic: FilterLogic = search.facetFilterLogic ?? "and";
  const list = useQuery({ ...queries.tasks.get(taskListQuery(search)), placeholderData: keepPreviousData });
  const groups = useMemo(
    () => groupTasks((list.data as { items?: Task[] } | null | undefined)?.items ?? []),
    [list.data],
  );
  const memberById = useMemo(() => new Map((users.data ?? []).map((user) => [user.id, user])), [users.data]);

  const setSearch = useCallback(
    (next: (previous: TasksSearch) => TasksSearch) => void navigate({ to: "/tasks", search: next as never }),
    [navigate],
  );
  const fields = useMemo(() => taskFilterFields(users.data ?? []), [users.data]);
  const onFiltersChange = useCallback(
    (filters: StoredFilter[]) => setSearch((s) => withTaskFilters(s, filters)),
    [setSearch],
  );
  const onLogicChange = useCallback(
    (next: FilterLogic) => setSearch((s) => ({ ...s, facetFilterLogic: next })),
    [setSearch],
  );
  const selectView = (view: SavedView | null) => setSearch(() => withTaskView(view));
  const clear = () => setSearch((s) => ({ viewId: s.viewId }));

  const openId = search.detailObject === "task" ? search.detailId : undefined;

  return (
    <RecordListPage
      title="Tasks"
      breadcrumb
      actions={
        <NewRecordButton
          label="New task"
          tooltip="Create new task"
          dialog={(open, setOpen) => <TessarindNewTaskDialog open={open} onOpenChange={setOpen} />}
        />
      }
      targetObjectType="task"
      activeViewId={search.viewId}
      fields={fields}
      filters={stored}
      onFiltersChange={onFiltersChange}
      logic={logic}
      onLogicChange={onLogicChange}
      display={DISPLAY}
      defaultDisplay={DISPLAY}
      onSelectView={selectView}
      onClear={clear}
    >
      <div className="min-h-0 flex-1 overflow-y-auto">
        {list.isError ? (
          <QueryErrorState error={list.error} onRetry={() => void list.refetch()} retrying={list.isFetching} />
        ) : list.isPending ? (
          <p className="p-6 text-sm text-muted-foreground">Loading tasks...</p>
        ) : groups.length === 0 ? (
          <p className="p-10 text-center text-sm text-muted-foreground">No tasks yet. Create a task to get started.</p>
        ) : (
          <div className="mx-auto flex w-full max-w-4xl flex-col gap-6 p-4">
            {groups.map((group) => (
              <section key={group.status} aria-labelledby={`tasks-group-${group.status}`} className="flex flex-col">
                <h2
                  id={`tasks-group-${group.status}`}
                  className="px-2 pb-1 text-xs font-semibold text-muted-foreground uppercase"
                >
                  {group.heading}
                </h2>
                <ul className="flex flex-col">
                  {group.tasks.map((task) => {
                    const assignee = task.assigneeWorkspaceUserId
                      ? memberById.get(task.assigneeWorkspaceUserId)
                      : undefined;
                    return (
                      <TaskRow
                        key={task.id}
                        task={task}
                        today={today}
                        assigneeInitials={assignee ? taskListInitials(assignee) : undefined}
                        assigneeName={assignee ? assignee.displayName || assignee.email || undefined : undefined}
                        highlighted={task.id === openId}
                        onOpen={(t) => openTask(t.id)}
                      />
                    );
                  })}
                </ul>
              </section>
            ))}
          </div>
        )}
      </div>
    </RecordListPage>
  );
}
