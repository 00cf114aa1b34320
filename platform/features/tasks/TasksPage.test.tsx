import { screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { describe, expect, it } from "vitest";
import { TasksPage } from "./TasksPage";
import { API, renderInApp } from "@/components/testing/app";
import { serviceStandIn } from "@/components/testing/service";

const asked: URLSearchParams[] = [];
const server = serviceStandIn({
  popups: true,
  afterEach: () => {
    asked.length = 0;
  },
});

function serve(items: unknown[]) {
  server.use(
    http.get(`${API}/tasks`, ({ request }) => {
      asked.push(new URL(request.url).searchParams);
      return HttpResponse.json({ items, nextCursor: null });
    }),
    http.get(`${API}/views`, () => HttpResponse.json([])),
  );
}

describe("tasks list", () => {
  it("groups To Do then Completed, leaves other statuses out, and shows the assignee's initials", async () => {
    serve([
      { id: "t1", title: "Send invoice", status: "completed", assigneeWorkspaceUserId: "wu_alan" },
      {
        id: "t2",
        title: "Call Ada",
        status: "todo",
        assigneeWorkspaceUserId: "wu_ada",
        dueDate: "2026-03-01T00:00:00.000Z",
      },
      { id: "t3", title: "Half done", status: "in_progress" },
      { id: "t4", title: "Unassigned one", status: "todo" },
    ]);
    renderInApp(() => <TasksPage />, undefined, "/tasks");
    const todo = await screen.findByRole("region", { name: "To Do (2)" });
    expect(
      within(todo)
        .getAllByRole("listitem")
        .map((row) => row.getAttribute("aria-label")),
    ).toEqual(["Call Ada", "Unassigned one"]);
    expect(within(todo).getByRole("listitem", { name: "Call Ada" })).toHaveTextContent("AL");
    expect(screen.getByRole("region", { name: "Completed (1)" })).toHaveTextContent("AT");
    expect(screen.queryByText("Half done")).toBeNull();
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual([
      "To Do (2)",
      "Completed (1)",
    ]);
  });

  it("says so when there are no tasks, and asks the service for the assignee of the address", async () => {
    serve([]);
    const filters = JSON.stringify([{ facetDefinitionId: "_assignee", operator: "eq", value: "wu_alan" }]);
    renderInApp(() => <TasksPage />, undefined, `/tasks?facetFilters=${encodeURIComponent(filters)}`);
    expect(await screen.findByText("No tasks yet. Create a task to get started.")).toBeInTheDocument();
    expect(asked.map((params) => Object.fromEntries(params))).toContainEqual({
      assigneeWorkspaceUserId: "wu_alan",
      limit: "500",
    });
  });

  it("opens New task with Mod+C outside a text field", async () => {
    serve([]);
    renderInApp(() => <TasksPage />, undefined, "/tasks");
    await screen.findByText("No tasks yet. Create a task to get started.");
    await userEvent.setup().keyboard("{Control>}c{/Control}");
    expect(await screen.findByRole("dialog", { name: "New task" })).toBeInTheDocument();
  });
});
