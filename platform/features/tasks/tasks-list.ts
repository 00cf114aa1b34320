// The tasks list's address and request. Its filter bar offers three fields of the task itself; the service takes
// each as a parameter of its own, so the whole list is filtered, not only the page it sends back.
import type { FilterFieldDefinition, FilterLogic, StoredFilter } from "@/components/filter-bar/filters";
import type { SavedView } from "@/components/view-bar/views";
import type { WorkspaceUser } from "@/features/facets/hooks";
import { workspaceUserLabel } from "@/features/facets/hooks";
import { utcDayBounds } from "./due-date";
import type { Task } from "./types";

export interface TasksSearch {
  facetFilterLogic?: FilterLogic;
  facetFilters?: StoredFilter[];
  viewId?: string;
}

export const STATUS_FIELD = "_status";
export const ASSIGNEE_FIELD = "_assignee";
export const DUE_DATE_FIELD = "_dueDate";

const IS_ONLY = [{ label: "is", value: "eq" }];

/** "Status", "Assignee" and "Due Date": the filters a task list offers. */
export function taskFilterFields(users: readonly WorkspaceUser[]): FilterFieldDefinition[] {
  return [
    {
      id: STATUS_FIELD,
      label: "Status",
      dataType: "single_select",
      configJson: {
        options: [
          { label: "To Do", value: "todo", order: 0 },
          { label: "Completed", value: "completed", order: 1 },
        ],
      },
      operators: IS_ONLY,
      singular: true,
    },
    {
      id: ASSIGNEE_FIELD,
      label: "Assignee",
      dataType: "single_select",
      configJson: {
        options: users.map((user, index) => ({ label: workspaceUserLabel(user), value: user.id, order: index })),
      },
      operators: IS_ONLY,
      singular: true,
    },
    { id: DUE_DATE_FIELD, label: "Due Date", dataType: "date", singular: true },
  ];
}

/** One value of a single-value filter: the bar's option list may hand over a list, where the latest pick wins. */
function singleValue(value: unknown): string | undefined {
  const picked = Array.isArray(value) ? value.filter((v) => typeof v === "string" && v !== "").at(-1) : value;
  return typeof picked === "string" && picked !== "" ? picked : undefined;
}

export type TaskListRequest = {
  status?: string;
  dueAfter?: string;
  dueBefore?: string;
  assigneeWorkspaceUserId?: string;
};

/**
 * `GET /tasks`'s parameters for the address's filters. "is" on a due date asks for that whole day in UTC, where
 * due dates live. The and/or setting is kept with views but does not change the request.
 */
export function taskFilterRequest(s: TasksSearch): TaskListRequest {
  const request: TaskListRequest = {};
  for (const filter of s.facetFilters ?? []) {
    const value = singleValue(filter.value);
    if (value === undefined) continue;
    if (filter.facetDefinitionId === STATUS_FIELD) request.status = value;
    else if (filter.facetDefinitionId === ASSIGNEE_FIELD) request.assigneeWorkspaceUserId = value;
    else if (filter.facetDefinitionId === DUE_DATE_FIELD) {
      if (filter.operator === "lt" || filter.operator === "lte") request.dueBefore = value;
      else if (filter.operator === "gt" || filter.operator === "gte") request.dueAfter = value;
      else if (filter.operator === "eq") {
        const { start, end } = utcDayBounds(value.slice(0, 10));
        request.dueAfter = start;
        request.dueBefore = end;
      }
    }
  }
  return request;
}

/**
 * The list reads one page and no further; as large a page as the service gives, so that a busy workspace's undated
 * tasks (which come last) still show.
 */
export const TASK_LIST_LIMIT = 500;

export const taskListQuery = (s: TasksSearch) => ({ ...taskFilterRequest(s), limit: TASK_LIST_LIMIT });

export interface TaskGroup {
  status: "todo" | "completed";
  heading: string;
  tasks: Task[];
}

const GROUPS = [
  { status: "todo", label: "To Do" },
  { status: "completed", label: "Completed" },
] as const;

/** "To Do (n)" then "Completed (n)", in the service's order within each; empty groups and other statuses left out. */
export function groupTasks(tasks: readonly Task[]): TaskGroup[] {
  return GROUPS.flatMap(({ status, label }) => {
    const members = tasks.filter((task) => task.status === status);
    return members.length ? [{ status, heading: `${label} (${members.length})`, tasks: members }] : [];
  });
}

export const withTaskFilters = (s: TasksSearch, filters: StoredFilter[]): TasksSearch => ({
  ...s,
  facetFilters: filters.length ? filters : undefined,
});

/** A view's filters, logic and id, or none of them. */
export const withTaskView = (view: Pick<SavedView, "id" | "filtersJson" | "filterLogic"> | null): TasksSearch =>
  view
    ? {
        facetFilters: view.filtersJson?.length ? view.filtersJson : undefined,
        facetFilterLogic: view.filterLogic === "or" ? "or" : "and",
        viewId: view.id,
      }
    : {};
