import { describe, expect, it } from "vitest";
import type { StoredFilter } from "@/components/filter-bar/filters";
import { groupTasks, taskFilterFields, taskFilterRequest, taskListQuery, type TaskListRequest } from "./tasks-list";
import type { Task } from "./types";

const f = (facetDefinitionId: string, operator: string, value: unknown): StoredFilter => ({
  facetDefinitionId,
  operator,
  value,
});

describe("the tasks list's request", () => {
  const cases: { name: string; filters: StoredFilter[]; logic?: "and" | "or"; request: TaskListRequest }[] = [
    { name: "no filters", filters: [], request: {} },
    { name: "status", filters: [f("_status", "eq", "completed")], request: { status: "completed" } },
    {
      name: "status picked from a list, latest wins",
      filters: [f("_status", "eq", ["todo", "completed"])],
      request: { status: "completed" },
    },
    { name: "an emptied status", filters: [f("_status", "eq", [])], request: {} },
    { name: "due before", filters: [f("_dueDate", "lt", "2026-03-29")], request: { dueBefore: "2026-03-29" } },
    { name: "due on or before", filters: [f("_dueDate", "lte", "2026-03-29")], request: { dueBefore: "2026-03-29" } },
    { name: "due after", filters: [f("_dueDate", "gt", "2026-10-25")], request: { dueAfter: "2026-10-25" } },
    { name: "due on or after", filters: [f("_dueDate", "gte", "2026-10-25")], request: { dueAfter: "2026-10-25" } },
    {
      name: "due on a day is that whole day in UTC",
      filters: [f("_dueDate", "eq", "2026-03-29")],
      request: { dueAfter: "2026-03-29T00:00:00.000Z", dueBefore: "2026-03-29T23:59:59.999Z" },
    },
    {
      name: "the assignee goes to the service",
      filters: [f("_assignee", "eq", "wu_alan")],
      request: { assigneeWorkspaceUserId: "wu_alan" },
    },
    {
      name: "the assignee with the or logic still narrows",
      filters: [f("_assignee", "eq", "wu_alan"), f("_status", "eq", "todo")],
      logic: "or",
      request: { assigneeWorkspaceUserId: "wu_alan", status: "todo" },
    },
    {
      name: "a field the list does not know is left out",
      filters: [f("fd_other", "eq", "x"), f("_dueDate", "eq", "")],
      request: {},
    },
  ];
  it.each(cases)("$name", ({ filters, logic, request }) => {
    expect(taskFilterRequest({ facetFilters: filters, facetFilterLogic: logic })).toEqual(request);
  });

  it("asks for one page as large as the service gives, filters beside it", () => {
    expect(taskListQuery({ facetFilters: [f("_status", "eq", "todo")] })).toEqual({ status: "todo", limit: 500 });
  });
});

describe("grouping by status", () => {
  const t = (id: string, status: string): Task => ({ id, title: id, status });
  const cases: { name: string; tasks: Task[]; groups: [string, string[]][] }[] = [
    { name: "none", tasks: [], groups: [] },
    {
      name: "both, To Do first, service order kept",
      tasks: [t("a", "completed"), t("b", "todo"), t("c", "todo")],
      groups: [
        ["To Do (2)", ["b", "c"]],
        ["Completed (1)", ["a"]],
      ],
    },
    { name: "only completed", tasks: [t("a", "completed")], groups: [["Completed (1)", ["a"]]] },
    {
      name: "in progress is not listed",
      tasks: [t("a", "in_progress"), t("b", "todo")],
      groups: [["To Do (1)", ["b"]]],
    },
  ];
  it.each(cases)("$name", ({ tasks, groups }) => {
    expect(groupTasks(tasks).map((g) => [g.heading, g.tasks.map((task) => task.id)])).toEqual(groups);
  });
});

it("offers Status, Assignee (members by display name or e-mail) and Due Date", () => {
  const fields = taskFilterFields([
    { id: "wu_1", displayName: "Ada Lovelace", email: "ada@example.com" },
    { id: "wu_2", displayName: null, email: "alan@example.com" },
  ]);
  expect(fields.map((field) => [field.id, field.label, field.dataType])).toEqual([
    ["_status", "Status", "single_select"],
    ["_assignee", "Assignee", "single_select"],
    ["_dueDate", "Due Date", "date"],
  ]);
  expect(fields[0].configJson?.options?.map((o) => [o.label, o.value])).toEqual([
    ["To Do", "todo"],
    ["Completed", "completed"],
  ]);
  expect(fields[1].configJson?.options?.map((o) => [o.label, o.value])).toEqual([
    ["Ada Lovelace", "wu_1"],
    ["alan@example.com", "wu_2"],
  ]);
});
