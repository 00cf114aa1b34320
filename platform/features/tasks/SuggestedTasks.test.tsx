import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { queryKeys } from "@/app/query-keys";
import { SuggestedTasks } from "./SuggestedTasks";
import { API, serviceStandIn } from "@/components/testing/service";

const notices = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/app/notify", () => ({ toast: notices }));

const server = serviceStandIn();
beforeEach(() => {
  notices.success.mockReset();
  notices.error.mockReset();
});

const pending = [
  { id: "ts_1", contactId: "con_a", title: "Call back about the quote", contactFirstName: "Ada", contactLastName: "" },
  { id: "ts_2", contactId: "con_a", title: "Send the brochure", contactFirstName: null, contactLastName: null },
  { id: "ts_3", contactId: "con_b", title: "Book a visit", contactFirstName: "Bo", contactLastName: "Berg" },
];

/** The pending list as the service keeps it: an accepted or dismissed suggestion leaves it. */
function serve(outcome: { accept?: number; dismiss?: number } = {}) {
  let list = [...pending];
  const calls = { accept: [] as string[], dismiss: [] as string[], bodies: [] as unknown[] };
  const act = (kind: "accept" | "dismiss") =>
    http.post(`${API}/task-suggestions/:id/${kind}`, async ({ params, request }) => {
      calls[kind].push(String(params.id));
      calls.bodies.push(await request.json());
      // Slow enough that a second click of a double click lands while the first is still out.
      await new Promise((resolve) => setTimeout(resolve, 50));
      const status = outcome[kind] ?? 200;
      if (status !== 200) return HttpResponse.json({ message: "No" }, { status });
      list = list.filter((s) => s.id !== params.id);
      return HttpResponse.json({ id: params.id, status: kind === "accept" ? "accepted" : "dismissed" });
    });
  server.use(
    http.get(`${API}/task-suggestions/pending`, () => HttpResponse.json(list)),
    act("accept"),
    act("dismiss"),
  );
  return calls;
}

function renderPanel(contactId?: string) {
  const client = createQueryClient();
  client.setQueryData(queryKeys.tasks.byContact("con_a"), []);
  render(
    <QueryClientProvider client={client}>
      <SuggestedTasks contactId={contactId} />
    </QueryClientProvider>,
  );
  return client;
}

describe("suggested tasks", () => {
  it("on a contact's page lists that contact's suggestions only, naming a contact without a name as unknown", async () => {
    serve();
    renderPanel("con_a");
    const section = await screen.findByRole("region", { name: "Suggested tasks" });
    const rows = within(section).getAllByRole("listitem");
    expect(rows.map((row) => row.getAttribute("aria-label"))).toEqual([
      "Call back about the quote",
      "Send the brochure",
    ]);
    expect(rows[0]).toHaveTextContent("Ada");
    expect(rows[1]).toHaveTextContent("Unknown contact");
  });

  it("shows nothing when no suggestion is for the contact", async () => {
    serve();
    const client = renderPanel("con_z");
    await waitFor(() => expect(client.getQueryState(queryKeys.taskSuggestions.pending)?.status).toBe("success"));
    expect(screen.queryByRole("region", { name: "Suggested tasks" })).not.toBeInTheDocument();
  });

  it("a double click on Accept sends one accept with an empty body, then the task lists refresh", async () => {
    const calls = serve();
    const client = renderPanel();
    const row = await screen.findByRole("listitem", { name: "Book a visit" });
    await userEvent.dblClick(within(row).getByRole("button", { name: "Accept" }));
    await waitFor(() => expect(notices.success).toHaveBeenCalledWith("Task created from suggestion"));
    expect(calls.accept).toEqual(["ts_3"]);
    expect(calls.bodies).toEqual([{}]);
    await waitFor(() => expect(screen.queryByRole("listitem", { name: "Book a visit" })).not.toBeInTheDocument());
    expect(client.getQueryState(queryKeys.tasks.byContact("con_a"))?.isInvalidated).toBe(true);
  });

  it.each([
    { button: "Accept", status: 200, success: "Task created from suggestion", error: null, gone: true },
    { button: "Accept", status: 409, success: null, error: "Failed to accept suggestion", gone: false },
    { button: "Dismiss", status: 200, success: "Suggestion dismissed", error: null, gone: true },
    { button: "Dismiss", status: 500, success: null, error: "Failed to dismiss suggestion", gone: false },
  ])("$button answered $status", async ({ button, status, success, error, gone }) => {
    const calls = serve(button === "Accept" ? { accept: status } : { dismiss: status });
    const client = renderPanel();
    const row = await screen.findByRole("listitem", { name: "Send the brochure" });
    await userEvent.click(within(row).getByRole("button", { name: button }));
    // Both of the row's buttons wait for the answer.
    expect(within(row).getByRole("button", { name: "Accept" })).toBeDisabled();
    expect(within(row).getByRole("button", { name: "Dismiss" })).toBeDisabled();
    if (success) await waitFor(() => expect(notices.success).toHaveBeenCalledWith(success));
    if (error) await waitFor(() => expect(notices.error).toHaveBeenCalledWith(error));
    expect(calls[button === "Accept" ? "accept" : "dismiss"]).toEqual(["ts_2"]);
    if (gone) {
      await waitFor(() =>
        expect(screen.queryByRole("listitem", { name: "Send the brochure" })).not.toBeInTheDocument(),
      );
      // Only an accepted suggestion makes a task.
      expect(client.getQueryState(queryKeys.tasks.byContact("con_a"))?.isInvalidated).toBe(button === "Accept");
    } else {
      await waitFor(() => expect(within(row).getByRole("button", { name: button })).toBeEnabled());
      expect(screen.getByRole("listitem", { name: "Send the brochure" })).toBeInTheDocument();
    }
  });
});
