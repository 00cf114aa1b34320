import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(m), success: (m: string) => toasts.push(m) },
}));
const { OpportunityStagesPage } = await import("./OpportunityStagesPage");

const API = "http://127.0.0.1:4100";
const server = setupServer();

// jsdom lays nothing out: stack the stage rows and the group lists 40 px apart, in document
// order, so the keyboard drag finds the row below the one it moves.
function layOut(this: Element): DOMRect {
  const placed = [...document.querySelectorAll("[data-stage-key], ul[aria-label]")];
  const index = placed.indexOf(this);
  const top = index < 0 ? 0 : index * 40;
  return {
    x: 0,
    y: top,
    top,
    left: 0,
    width: 400,
    height: index < 0 ? 0 : 36,
    right: 400,
    bottom: top + 36,
    toJSON() {},
  };
}

beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.scrollIntoView ??= () => {};
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});
beforeEach(() => {
  toasts.length = 0;
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
  vi.restoreAllMocks();
});
afterAll(() => server.close());

const stage = (fields: Record<string, unknown>) => ({
  iconColor: "gray",
  iconName: "dashed_circle",
  isClosed: false,
  isWon: false,
  status: "active",
  createdBySystem: false,
  opportunityPipelineId: null,
  ...fields,
});

const STAGES = [
  stage({ id: "st_prop", key: "proposal", name: "Proposal", order: 300 }),
  stage({ id: "st_lead", key: "lead", name: "Lead", order: 100, createdBySystem: true }),
  stage({ id: "st_qual", key: "qualified", name: "Qualified", order: "200" }),
  stage({ id: "st_won", key: "won", name: "Won", order: 100, isClosed: true, iconName: "check_circle" }),
  stage({ id: "st_lost", key: "lost", name: "Lost", order: 200, isClosed: true, status: "archived" }),
  stage({ id: "st_disc", key: "discovery", name: "Discovery", order: 100, opportunityPipelineId: "pl_sales" }),
];
const PIPELINES = [{ id: "pl_sales", name: "Sales" }];

type Write = { method: string; path: string; body: unknown };

function serve(
  options: {
    patch?: (id: string, body: Record<string, unknown>) => Promise<Response | undefined> | Response | undefined;
    deletePipeline?: () => Response;
    createStage?: () => Response;
  } = {},
) {
  const writes: Write[] = [];
  let pipelines = [...PIPELINES];
  server.use(
    http.get(`${API}/opportunities/stages`, ({ request }) => {
      expect(new URL(request.url).searchParams.get("includeArchived")).toBe("true");
      return HttpResponse.json(STAGES);
    }),
    http.get(`${API}/opportunities/pipelines`, () => HttpResponse.json(pipelines)),
    http.post(`${API}/opportunities/pipelines`, async ({ request }) => {
      const body = (await request.json()) as { name: string };
      writes.push({ method: "POST", path: "/opportunities/pipelines", body });
      pipelines = [...pipelines, { id: "pl_new", name: body.name }];
      return HttpResponse.json({ id: "pl_new", name: body.name });
    }),
    http.patch(`${API}/opportunities/pipelines/:id`, async ({ request, params }) => {
      const body = (await request.json()) as { name: string };
      writes.push({ method: "PATCH", path: `/opportunities/pipelines/${params.id}`, body });
      pipelines = pipelines.map((pipeline) => (pipeline.id === params.id ? { ...pipeline, ...body } : pipeline));
      return HttpResponse.json({ id: params.id, ...body });
    }),
    http.delete(`${API}/opportunities/pipelines/:id`, ({ params }) => {
      writes.push({ method: "DELETE", path: `/opportunities/pipelines/${params.id}`, body: null });
      return options.deletePipeline?.() ?? HttpResponse.json({ id: params.id });
    }),
    http.post(`${API}/opportunities/stages`, async ({ request }) => {
      const body = await request.json();
      writes.push({ method: "POST", path: "/opportunities/stages", body });
      if (options.createStage) return options.createStage();
      return HttpResponse.json({ id: "st_new", ...(body as object) });
    }),
    http.patch(`${API}/opportunities/stages/:id`, async ({ request, params }) => {
      const body = (await request.json()) as Record<string, unknown>;
      writes.push({ method: "PATCH", path: `/opportunities/stages/${params.id}`, body });
      return (await options.patch?.(String(params.id), body)) ?? HttpResponse.json({ id: params.id, ...body });
    }),
  );
  return writes;
}

function renderPage() {
  render(
    <QueryClientProvider client={createQueryClient()}>
      <OpportunityStagesPage />
    </QueryClientProvider>,
  );
}

const group = (name: "In progress" | "Done") => screen.getByRole("list", { name });
const namesIn = (name: "In progress" | "Done") =>
  within(group(name))
    .queryAllByRole("listitem")
    .map((item) => item.textContent);

describe("Opportunity stages screen", () => {
  it("shows the Default pipeline's stages in their two groups by order, archived ones marked", async () => {
    serve();
    renderPage();
    expect(await screen.findByRole("heading", { name: "Opportunity stages" })).toBeInTheDocument();
    await screen.findByText("Proposal");
    expect(namesIn("In progress")).toEqual(["Lead", "Qualified", "Proposal"]);
    expect(namesIn("Done")).toEqual(["Won", "LostArchived"]);
    expect(screen.queryByText("Discovery")).toBeNull();
    expect(screen.getByRole("button", { name: "Pipeline: Default" })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Manage pipeline" })).toBeNull();
  });

  it("switches pipeline from the menu, the selected one ticked; an empty group says so", async () => {
    serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Pipeline: Default" }));
    expect(screen.getByRole("menuitemradio", { name: "Default" })).toHaveAttribute("aria-checked", "true");
    await user.click(screen.getByRole("menuitemradio", { name: "Sales" }));
    expect(namesIn("In progress")).toEqual(["Discovery"]);
    expect(within(screen.getByRole("region", { name: "Done" })).getByText("No stages in this group.")).toBeVisible();

    await user.click(screen.getByRole("button", { name: "Pipeline: Sales" }));
    expect(screen.getByRole("menuitemradio", { name: "Sales" })).toHaveAttribute("aria-checked", "true");
  });

  it("creates a pipeline (a blank name refused) and selects it", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Pipeline: Default" }));
    await user.click(screen.getByRole("menuitem", { name: "New pipeline" }));
    const dialog = screen.getByRole("dialog", { name: "New pipeline" });
    await user.type(within(dialog).getByLabelText("Pipeline name"), "   {Enter}");
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Pipeline name is required.");
    expect(writes).toEqual([]);

    await user.type(within(dialog).getByLabelText("Pipeline name"), "Renewals{Enter}");
    await waitFor(() => expect(toasts).toEqual(["Pipeline created."]));
    expect(writes).toEqual([{ method: "POST", path: "/opportunities/pipelines", body: { name: "Renewals" } }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await screen.findByRole("button", { name: "Pipeline: Renewals" })).toBeInTheDocument();
  });

  it("renames the selected pipeline from its current name", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");
    await user.click(screen.getByRole("button", { name: "Pipeline: Default" }));
    await user.click(screen.getByRole("menuitemradio", { name: "Sales" }));

    await user.click(screen.getByRole("button", { name: "Manage pipeline" }));
    await user.click(screen.getByRole("menuitem", { name: "Rename" }));
    const dialog = screen.getByRole("dialog", { name: "Rename pipeline" });
    const name = within(dialog).getByLabelText("Pipeline name");
    expect(name).toHaveValue("Sales");
    await user.clear(name);
    await user.click(within(dialog).getByRole("button", { name: "Rename" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Pipeline name is required.");

    await user.type(name, "Enterprise sales{Enter}");
    await waitFor(() => expect(toasts).toEqual(["Pipeline renamed."]));
    expect(writes).toEqual([
      { method: "PATCH", path: "/opportunities/pipelines/pl_sales", body: { name: "Enterprise sales" } },
    ]);
    expect(await screen.findByRole("button", { name: "Pipeline: Enterprise sales" })).toBeInTheDocument();
  });

  it.each([
    {
      name: "shows the service's refusal when the pipeline's stages hold opportunities",
      answer: () => HttpResponse.json({ message: "Move its 3 opportunities first." }, { status: 409 }),
      toast: "Move its 3 opportunities first.",
      after: "Pipeline: Sales",
    },
    {
      name: "falls back to its own text when the service gives no reason",
      answer: () => new HttpResponse(null, { status: 500 }),
      toast: "Failed to delete pipeline.",
      after: "Pipeline: Sales",
    },
    {
      name: "deletes at once and returns to Default",
      answer: () => HttpResponse.json({ id: "pl_sales" }),
      toast: "Pipeline deleted.",
      after: "Pipeline: Default",
    },
  ])("Delete pipeline $name", async ({ answer, toast, after }) => {
    const writes = serve({ deletePipeline: answer });
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");
    await user.click(screen.getByRole("button", { name: "Pipeline: Default" }));
    await user.click(screen.getByRole("menuitemradio", { name: "Sales" }));

    await user.click(screen.getByRole("button", { name: "Manage pipeline" }));
    await user.click(screen.getByRole("menuitem", { name: "Delete" }));
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect(writes).toEqual([{ method: "DELETE", path: "/opportunities/pipelines/pl_sales", body: null }]);
    expect(screen.getByRole("button", { name: after })).toBeInTheDocument();
  });

  it("adds a Done stage under the key rule, with the default colour and icon", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Add stage to Done" }));
    expect(screen.getByRole("button", { name: "Pick color and icon for new stage" })).toBeInTheDocument();
    const name = screen.getByRole("textbox", { name: "Name" });
    const save = screen.getByRole("button", { name: "Save" });

    for (const [typed, message] of [
      ["%%%", "Could not generate a key from this name."],
      // "lost" belongs to an archived stage of this pipeline.
      [" Lost ", "A stage with this key already exists. Try a different name."],
    ]) {
      await user.clear(name);
      await user.type(name, typed!);
      await user.click(save);
      expect(screen.getByRole("alert")).toHaveTextContent(message!);
    }
    expect(writes).toEqual([]);

    await user.clear(name);
    await user.type(name, "  Closed Won! {Control>}{Enter}{/Control}");
    await waitFor(() => expect(toasts).toEqual(["Stage created."]));
    expect(writes).toEqual([
      {
        method: "POST",
        path: "/opportunities/stages",
        body: {
          iconColor: "gray",
          iconName: "dashed_circle",
          isClosed: true,
          isWon: false,
          key: "closed_won",
          name: "Closed Won!",
          opportunityPipelineId: null,
        },
      },
    ]);
    expect(screen.queryByRole("textbox", { name: "Name" })).toBeNull();
  });

  it("keeps the editor and what was typed when the service refuses a new stage", async () => {
    serve({ createStage: () => HttpResponse.json({ message: "Database is asleep" }, { status: 500 }) });
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Add stage to In progress" }));
    await user.type(screen.getByRole("textbox", { name: "Name" }), "Demo booked{Enter}");
    await waitFor(() => expect(toasts).toEqual(["Failed to create stage."]));
    expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Demo booked");
  });

  it("keeps one editor open at a time; Escape closes it", async () => {
    serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Add stage to In progress" }));
    await user.click(screen.getByRole("button", { name: "Open actions for Qualified" }));
    await user.click(screen.getByRole("menuitem", { name: "Edit" }));
    expect(screen.getAllByRole("textbox", { name: "Name" })).toHaveLength(1);
    expect(screen.getByRole("textbox", { name: "Name" })).toHaveValue("Qualified");
    expect(screen.queryByRole("button", { name: "Pick color and icon for new stage" })).toBeNull();

    await user.type(screen.getByRole("textbox", { name: "Name" }), "{Escape}");
    expect(screen.queryByRole("textbox", { name: "Name" })).toBeNull();
  });

  it("edits a stage's colour, icon and name", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Open actions for Qualified" }));
    await user.click(screen.getByRole("menuitem", { name: "Edit" }));
    await user.click(screen.getByRole("button", { name: "Pick color and icon for Qualified" }));
    await user.click(screen.getByRole("radio", { name: "Teal" }));
    await user.click(screen.getByRole("radio", { name: "Half circle" }));
    await user.keyboard("{Escape}");
    const name = screen.getByRole("textbox", { name: "Name" });
    await user.clear(name);
    await user.type(name, "Qualified lead");
    await user.click(screen.getByRole("button", { name: "Save" }));

    await waitFor(() => expect(toasts).toEqual(["Stage updated."]));
    expect(writes).toEqual([
      {
        method: "PATCH",
        path: "/opportunities/stages/st_qual",
        body: { iconColor: "teal", iconName: "half_circle", name: "Qualified lead" },
      },
    ]);
  });

  it("archives and unarchives; an archived stage is not edited and a system stage not archived", async () => {
    const writes = serve();
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    await user.click(screen.getByRole("button", { name: "Open actions for Lead" }));
    expect(screen.getByRole("menuitem", { name: "Archive" })).toHaveAttribute("data-disabled");
    await user.keyboard("{Escape}");

    await user.click(screen.getByRole("button", { name: "Open actions for Lost" }));
    expect(screen.getByRole("menuitem", { name: "Edit" })).toHaveAttribute("data-disabled");
    await user.click(screen.getByRole("menuitem", { name: "Unarchive" }));
    await waitFor(() => expect(toasts).toEqual(["Stage unarchived."]));

    await user.click(screen.getByRole("button", { name: "Open actions for Proposal" }));
    await user.click(screen.getByRole("menuitem", { name: "Archive" }));
    await waitFor(() => expect(toasts).toEqual(["Stage unarchived.", "Stage archived."]));
    expect(writes.map((write) => [write.path, write.body])).toEqual([
      ["/opportunities/stages/st_lost", { status: "active" }],
      ["/opportunities/stages/st_prop", { status: "archived" }],
    ]);
  });

  it("reorders at once on a keyboard drop and puts the list back when a PATCH fails", async () => {
    vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(layOut);
    vi.spyOn(Math, "random").mockReturnValue(0.5);
    let fail!: () => void;
    const failed = new Promise<void>((resolve) => (fail = resolve));
    const writes = serve({
      patch: async () => {
        await failed;
        return HttpResponse.json({ message: "Database is asleep" }, { status: 500 });
      },
    });
    const user = userEvent.setup();
    renderPage();
    await screen.findByText("Proposal");

    screen.getByRole("button", { name: "Reorder Lead" }).focus();
    await user.keyboard(" ");
    expect(screen.getByRole("status")).toHaveTextContent("Picked up Lead.");
    await user.keyboard("{ArrowDown}");
    await user.keyboard(" ");

    // Qualified is placed in the gap before Lead (0 to 100), Lead keeps its order.
    await waitFor(() => expect(writes).toHaveLength(1));
    expect(writes[0]).toEqual({ method: "PATCH", path: "/opportunities/stages/st_qual", body: { order: 50 } });
    expect(namesIn("In progress")).toEqual(["Qualified", "Lead", "Proposal"]);

    await act(async () => fail());
    await waitFor(() => expect(toasts).toEqual(["Failed to reorder stages."]));
    expect(namesIn("In progress")).toEqual(["Lead", "Qualified", "Proposal"]);
  });
});
