import { createRootRoute, createRoute } from "@tanstack/react-router";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { describe, expect, it, vi } from "vitest";
import { TasksSection } from "./TasksSection";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

vi.mock("@/app/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() }, failureMessage: String }));

const server = serviceStandIn({ popups: true });

type Linked = "contact" | "opportunity";

/** The record's tasks as the service keeps them; a created task joins them. */
function serve(linked: Linked, id: string, initial: Record<string, unknown>[]) {
  let tasks = [...initial];
  const created: Record<string, unknown>[] = [];
  server.use(
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ data: { timezone: "UTC" } })),
    http.get(`${API}/workspace/users`, () => HttpResponse.json([{ id: "wu_1", userId: "u_1", displayName: "Dana" }])),
    http.get(`${API}/auth/get-session`, () => HttpResponse.json({ user: { id: "u_1" }, session: { id: "s_1" } })),
    http.get(`${API}/tasks/by-${linked}/:id`, async ({ params }) => {
      await new Promise((resolve) => setTimeout(resolve, 30));
      return HttpResponse.json(params.id === id ? tasks : []);
    }),
    http.post(`${API}/tasks`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      created.push(body);
      const task = { id: `task_${created.length}`, status: "todo", ...body };
      tasks = [...tasks, task];
      return HttpResponse.json(task);
    }),
  );
  return created;
}

function renderSection(linked: Linked, id: string) {
  const root = createRootRoute();
  const page = createRoute({
    getParentRoute: () => root,
    path: "records/$id",
    component: () => <TasksSection linkedType={linked} linkedId={id} />,
  });
  return renderRoutes(root.addChildren([page]), { path: `/records/${id}` }).router;
}

describe("a record's tasks", () => {
  it.each([
    { linked: "contact" as const, id: "con_1", links: { linkedContactId: "con_1", linkedOpportunityId: null } },
    { linked: "opportunity" as const, id: "opp_1", links: { linkedContactId: null, linkedOpportunityId: "opp_1" } },
  ])(
    "a $linked's section adds a task linked to it and lists it",
    async ({ linked, id, links }) => {
      const created = serve(linked, id, []);
      renderSection(linked, id);
      const section = await screen.findByRole("region", { name: "Tasks" });
      expect(within(section).getByText("Loading tasks...")).toBeInTheDocument();
      expect(await within(section).findByText("No tasks")).toBeInTheDocument();

      await userEvent.click(within(section).getByRole("button", { name: "Add task" }));
      const dialog = await screen.findByRole("dialog", { name: "New task" });
      await userEvent.type(within(dialog).getByLabelText("Title"), "Send the contract");
      await userEvent.click(within(dialog).getByRole("button", { name: "Create" }));

      expect(await within(section).findByRole("listitem", { name: "Send the contract" })).toBeInTheDocument();
      expect(created).toEqual([expect.objectContaining({ title: "Send the contract", ...links })]);
      // Typing into a dialog is slow on a busy machine.
    },
    20_000,
  );

  it("a row opens its task in the detail panel and is marked while open; it shows no assignee", async () => {
    serve("opportunity", "opp_1", [
      { id: "task_a", title: "Call back", status: "todo", assigneeWorkspaceUserId: "wu_1" },
      { id: "task_b", title: "Send quote", status: "completed", dueDate: "2026-03-01T00:00:00.000Z" },
    ]);
    const router = renderSection("opportunity", "opp_1");
    const row = await screen.findByRole("listitem", { name: "Call back" });
    expect(row).not.toHaveTextContent("DA");
    expect(screen.getByRole("listitem", { name: "Send quote" })).toHaveTextContent("Mar 1");

    await userEvent.click(within(row).getByRole("button", { name: /Call back/ }));
    await waitFor(() =>
      expect(router.state.location.search).toMatchObject({ detailId: "task_a", detailObject: "task" }),
    );
    expect(screen.getByRole("listitem", { name: "Call back" })).toHaveAttribute("aria-current", "true");
    expect(screen.getByRole("listitem", { name: "Send quote" })).not.toHaveAttribute("aria-current");
  });
});
