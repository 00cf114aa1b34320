import { QueryClientProvider } from "@tanstack/react-query";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { chooseOption, optionNames } from "@/components/ui/select-testing";
import type { NewOpportunityCalls } from "./new-opportunity";
import { API, serviceStandIn } from "@/components/testing/service";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { TessarindNewOpportunityDialog } = await import("./TessarindNewOpportunityDialog");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const opportunityFields = [
  { id: "fd_name", key: "name", label: "Name", dataType: "text", required: true, showOnForm: true },
  { id: "fd_source", key: "source", label: "Source", dataType: "text", showOnForm: true },
  { id: "fd_notes", key: "notes", label: "Notes", dataType: "text" },
].map((d) => ({ targetObjectType: "opportunity", status: "active", ...d }));
const contactFields = [
  { id: "fd_first", key: "first_name", label: "First Name", dataType: "text" },
  { id: "fd_last", key: "last_name", label: "Last Name", dataType: "text" },
].map((d) => ({ targetObjectType: "contact", status: "active", ...d }));
const STAGES: Record<string, unknown[]> = {
  _null: [
    { id: "st_won", name: "Won", order: 1, isClosed: true, iconName: "check_circle", iconColor: "green" },
    { id: "st_lead", name: "Lead", order: 5, isClosed: false },
  ],
  pl_sales: [{ id: "st_discovery", name: "Discovery", order: 1, isClosed: false }],
};

function serve() {
  server.use(
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/facets`, ({ request }) =>
      HttpResponse.json(
        new URL(request.url).searchParams.get("targetObjectType") === "contact" ? contactFields : opportunityFields,
      ),
    ),
    http.get(`${API}/opportunities/pipelines`, () => HttpResponse.json([{ id: "pl_sales", name: "Sales" }])),
    http.get(`${API}/opportunities/stages`, ({ request }) =>
      HttpResponse.json(STAGES[new URL(request.url).searchParams.get("pipelineId") ?? ""] ?? []),
    ),
    http.get(`${API}/contacts`, () =>
      HttpResponse.json({
        items: [
          {
            id: "ct_ada",
            facetValues: [
              { facetDefinitionId: "fd_first", valueText: "Ada" },
              { facetDefinitionId: "fd_last", valueText: "Lovelace" },
            ],
          },
        ],
        pageInfo: {},
      }),
    ),
    http.get(`${API}/contacts/ct_ada`, () =>
      HttpResponse.json({ id: "ct_ada", facetValues: [{ facetDefinitionId: "fd_first", valueText: "Ada" }] }),
    ),
  );
}

/** Service calls that record what was sent and fail where told. */
function fakeCalls(fail: { empty?: boolean; batch?: Error } = {}) {
  const sent: unknown[] = [];
  const calls: NewOpportunityCalls = {
    create: async (body) => {
      sent.push(["create", body]);
      return fail.empty ? null : { id: "op_new" };
    },
    writeValues: async (body) => {
      sent.push(["values", body]);
      if (fail.batch) throw fail.batch;
      return [];
    },
  };
  return { calls, sent };
}

function renderDialog(calls: NewOpportunityCalls) {
  const onCreated = vi.fn();
  const onOpenChange = vi.fn();
  const root = createRootRoute({
    component: () => (
      <TessarindNewOpportunityDialog open onOpenChange={onOpenChange} onCreated={onCreated} calls={calls} />
    ),
  });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ["/"] }) });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { onCreated, onOpenChange };
}

const createButton = () => screen.getByRole("button", { name: "Create" });
// The dialog reads its fields, pipelines and stages first; on a busy machine that takes a while.
const nameBox = () => screen.findByRole("textbox", { name: /^Name/ }, { timeout: 5000 });

// Each story clicks through several popups; give them room on a loaded machine.
describe("New opportunity", { timeout: 20_000 }, () => {
  it("asks for a name before it can create, then for a stage, and sends nothing until both are there", async () => {
    serve();
    const user = userEvent.setup();
    const { calls, sent } = fakeCalls();
    renderDialog(calls);
    const name = await nameBox();
    expect(screen.getByRole("combobox", { name: "Pipeline" })).toHaveTextContent("Default");
    expect(screen.getByRole("combobox", { name: "Stage" })).toHaveTextContent("Select stage");
    expect(createButton()).toBeDisabled();

    await user.type(name, "Acme renewal");
    await waitFor(() => expect(createButton()).toBeEnabled());
    await user.click(createButton());
    expect(await screen.findByText("Stage is required")).toBeInTheDocument();
    expect(sent).toEqual([]);
  });

  it("offers the chosen pipeline's stages in order, clears the stage with the pipeline, and creates in two steps", async () => {
    serve();
    const user = userEvent.setup();
    const { calls, sent } = fakeCalls();
    const { onCreated, onOpenChange } = renderDialog(calls);
    await user.type(await nameBox(), "Acme renewal");

    const stage = screen.getByRole("combobox", { name: "Stage" });
    await user.click(stage);
    expect(optionNames()).toEqual(["Lead", "Won"]);
    await user.click(screen.getByRole("option", { name: "Lead" }));
    await chooseOption(user, screen.getByRole("combobox", { name: "Pipeline" }), "Sales");
    expect(stage).toHaveTextContent("Select stage");
    await chooseOption(user, stage, "Discovery");

    await user.click(screen.getByRole("combobox", { name: "Contact" }));
    await user.click(await screen.findByRole("option", { name: "Ada Lovelace" }));

    await user.click(createButton());
    await waitFor(() => expect(onCreated).toHaveBeenCalledWith("op_new"));
    expect(sent).toEqual([
      ["create", { contactId: "ct_ada", opportunityStageId: "st_discovery" }],
      [
        "values",
        {
          targetObjectId: "op_new",
          targetObjectType: "opportunity",
          values: [expect.objectContaining({ facetDefinitionId: "fd_name", valueText: "Acme renewal" })],
        },
      ],
    ]);
    expect(toasts).toEqual(["Opportunity created."]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it.each([
    [
      "an empty answer creates nothing and keeps the dialog open",
      { empty: true },
      ["error: Failed to create opportunity."],
      false,
    ],
    [
      "failed values are reported, and the opportunity is kept",
      { batch: new Error("Value too long") },
      ["error: Value too long"],
      true,
    ],
  ])("%s", async (_case, fail, expectedToasts, kept) => {
    serve();
    const user = userEvent.setup();
    const { calls } = fakeCalls(fail);
    const { onCreated, onOpenChange } = renderDialog(calls);
    await user.type(await nameBox(), "Acme renewal");
    await chooseOption(user, screen.getByRole("combobox", { name: "Stage" }), "Lead");
    await user.click(createButton());
    await waitFor(() => expect(toasts).toEqual(expectedToasts));
    expect(onCreated).toHaveBeenCalledTimes(kept ? 1 : 0);
    expect(onOpenChange).toHaveBeenCalledTimes(kept ? 1 : 0);
  });
});
