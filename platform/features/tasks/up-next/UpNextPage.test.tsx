import { createRootRoute, createRoute } from "@tanstack/react-router";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { queryKeys } from "@/app/query-keys";
import { addCalendarDays, todayInZone } from "@/features/tasks/due-date";
import { API, renderRoutes, seededClient } from "@/components/testing/app";
import { UpNextPage } from "./UpNextPage";
import { serviceStandIn } from "@/components/testing/service";

const notices = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/app/notify", () => ({ toast: notices, failureMessage: String }));

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  notices.success.mockReset();
  notices.error.mockReset();
});

const meeting = (id: string, title: string, workspaceUserId: string) => ({
  id,
  title,
  startTime: new Date(Date.now() + 60_000).toISOString(),
  endTime: new Date(Date.now() + 3_600_000).toISOString(),
  status: "confirmed",
  participants: [{ role: "organizer", workspaceUserId }],
});

/** What the screen asked the service for, by path, with the query of each request. */
function serve(options: { saveStatus?: number; stored?: Record<string, unknown> } = {}) {
  const asked: { path: string; query: Record<string, string> }[] = [];
  const saved: unknown[] = [];
  const record = (request: Request) => {
    const url = new URL(request.url);
    asked.push({ path: url.pathname, query: Object.fromEntries(url.searchParams) });
  };
  server.use(
    http.get(`${API}/task-suggestions/pending`, () => HttpResponse.json([])),
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json(options.stored ?? {})),
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ data: { timezone: "UTC" } })),
    http.get(`${API}/appointments/types`, () => HttpResponse.json([])),
    http.get(`${API}/appointments`, ({ request }) => {
      record(request);
      return HttpResponse.json([
        meeting("apt_mine", "Ada's intake", "wu_ada"),
        meeting("apt_theirs", "Alan's review", "wu_alan"),
      ]);
    }),
    http.get(`${API}/tasks/my-tasks`, ({ request }) => {
      record(request);
      return HttpResponse.json({ items: [{ id: "task_1", title: "Ada's task", status: "todo", dueDate: null }] });
    }),
    http.get(`${API}/tasks`, ({ request }) => {
      record(request);
      return HttpResponse.json({ items: [] });
    }),
    http.patch(`${API}/workspace/preferences`, async ({ request }) => {
      saved.push(await request.json());
      const status = options.saveStatus ?? 200;
      return status === 200 ? HttpResponse.json({}) : HttpResponse.json({ message: "No" }, { status });
    }),
  );
  return { asked, saved };
}

function renderAt(path: string, stored: Record<string, unknown>) {
  const client = seededClient();
  client.setQueryData(queryKeys.preferences.effective, stored);
  const root = createRootRoute();
  const upNext = createRoute({ getParentRoute: () => root, path: "up-next/$tab", component: UpNextPage });
  renderRoutes(root.addChildren([upNext]), { path: path, client });
}

describe("Up Next", () => {
  const today = todayInZone("UTC");
  const stored = { upNextMeTaskRange: "fortnight", upNextTeamTaskRange: "2days", upNextTeamMeetingRange: "7days" };

  it.each([
    {
      path: "/up-next/me",
      tasksPath: "/tasks/my-tasks",
      dueBefore: `${today}T23:59:59.999Z`,
      meetingsEnd: `${today}T23:59:59.999Z`,
      meetings: ["Ada's intake"],
    },
    {
      path: "/up-next/team",
      tasksPath: "/tasks",
      dueBefore: `${addCalendarDays(today, 2)}T23:59:59.999Z`,
      meetingsEnd: `${addCalendarDays(today, 7)}T23:59:59.999Z`,
      meetings: ["Ada's intake", "Alan's review"],
    },
    {
      path: "/up-next/everyone",
      tasksPath: "/tasks/my-tasks",
      dueBefore: `${today}T23:59:59.999Z`,
      meetingsEnd: `${today}T23:59:59.999Z`,
      meetings: ["Ada's intake"],
    },
  ])(
    "$path asks $tasksPath over its own stored horizons",
    async ({ path, tasksPath, dueBefore, meetingsEnd, meetings }) => {
      const { asked } = serve({ stored });
      renderAt(path, stored);
      const region = await screen.findByRole("region", { name: `Meetings (${meetings.length})` }, { timeout: 10_000 });
      expect(
        within(region)
          .getAllByRole("listitem")
          .map((row) => row.textContent),
      ).toEqual(meetings.map((title) => expect.stringContaining(title)));
      await waitFor(() => expect(asked.some((a) => a.path === tasksPath)).toBe(true));
      expect(asked.find((a) => a.path === tasksPath)?.query).toMatchObject({
        dueBefore,
        excludeCompletedBefore: `${today}T00:00:00.000Z`,
        includeNoDueDate: "true",
        status: "todo,in_progress,completed",
      });
      expect(asked.find((a) => a.path === "/appointments")?.query).toMatchObject({
        rangeStart: `${today}T00:00:00.000Z`,
        rangeEnd: meetingsEnd,
      });
    },
    // The first screen drawn in a run loads its modules, which is slow on a busy machine.
    20_000,
  );

  it("a chosen horizon shows and loads at once, and a failed save says nothing and keeps it", async () => {
    const { asked, saved } = serve({ saveStatus: 500 });
    renderAt("/up-next/me", {});
    await screen.findByRole("region", { name: "Tasks (1)" }, { timeout: 10_000 });
    // An undated task under today's horizon puts the list in groups.
    expect(screen.getByRole("group", { name: "No due date" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Tasks horizon: Today" }));
    await userEvent.click(await screen.findByRole("menuitemradio", { name: "Next 7 days" }));
    expect(screen.getByRole("button", { name: "Tasks horizon: Next 7 days" })).toBeInTheDocument();
    await waitFor(() => expect(saved).toEqual([{ data: { upNextMeTaskRange: "7days" } }]));
    await waitFor(() =>
      expect(asked.map((a) => a.query.dueBefore)).toContain(`${addCalendarDays(today, 7)}T23:59:59.999Z`),
    );
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.getByRole("button", { name: "Tasks horizon: Next 7 days" })).toBeInTheDocument();
    expect(notices.success).not.toHaveBeenCalled();
    expect(notices.error).not.toHaveBeenCalled();
  }, 20_000);
});
