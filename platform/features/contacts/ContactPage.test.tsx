import { createRootRoute, createRoute } from "@tanstack/react-router";
import { cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { ContactPage } = await import("./ContactPage");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});
// Hovering a suggestion row starts the hover card's open delay, whose timer outlives
// the unmount; let it fire while the page environment still exists (before the stand-in closes).
afterAll(() => new Promise((resolve) => setTimeout(resolve, 400)));

const definitions = [
  { id: "fd_first", key: "first_name", label: "First Name", dataType: "text", required: true },
  { id: "fd_last", key: "last_name", label: "Last Name", dataType: "text" },
  { id: "fd_email", key: "email", label: "Email", dataType: "email" },
  { id: "fd_seen", key: "last_interaction", label: "Last Interaction", dataType: "datetime", readOnly: true },
  {
    id: "fd_type",
    key: "type",
    label: "Type",
    dataType: "single_select",
    configJson: {
      options: [
        { label: "Lead", value: "lead", color: "amber" },
        { label: "Customer", value: "customer", color: "blue" },
      ],
    },
  },
  { id: "fd_vip", key: "vip", label: "VIP", dataType: "boolean" },
].map((d) => ({ targetObjectType: "contact", status: "active", ...d }));

interface State {
  values: Record<string, unknown>[];
  suggestions: Record<string, unknown>[];
  batches: unknown[];
  decisions: string[];
  failApprove?: boolean;
  audit?: Record<string, unknown>;
  appointments?: Record<string, unknown>[];
}

function serve(state: State) {
  server.use(
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/facets`, () => HttpResponse.json(definitions)),
    http.get(`${API}/workspace/users`, () =>
      HttpResponse.json([
        { id: "wu_1", displayName: "Dana Demo" },
        { id: "wu_2", displayName: "Milo Member" },
      ]),
    ),
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({})),
    http.get(`${API}/contacts/:id/appointments`, () => HttpResponse.json(state.appointments ?? [])),
    http.get(`${API}/appointments/types`, () =>
      HttpResponse.json([{ id: "apt_consult", title: "Consult", color: "teal" }]),
    ),
    http.get(`${API}/contacts/:id`, ({ params }) =>
      params.id === "con_1"
        ? HttpResponse.json({ id: "con_1", facetValues: state.values, ...state.audit })
        : HttpResponse.json({ message: "Contact not found." }, { status: 404 }),
    ),
    http.post(`${API}/facets/values/batch`, async ({ request }) => {
      const body = (await request.json()) as { values: { facetDefinitionId: string }[] };
      state.batches.push(body);
      for (const item of body.values) {
        state.values = state.values.filter((v) => v.facetDefinitionId !== item.facetDefinitionId);
        const [key, value] = Object.entries(item).find(([k]) => k !== "facetDefinitionId")!;
        if (value !== null) state.values.push({ facetDefinitionId: item.facetDefinitionId, [key]: value });
      }
      return HttpResponse.json(state.values);
    }),
    http.get(`${API}/facets/suggestions`, () => HttpResponse.json(state.suggestions)),
    http.get(`${API}/activities`, () => HttpResponse.json({ items: [] })),
    http.get(`${API}/auth/get-session`, () => HttpResponse.json({ user: { id: "u_1" }, session: { id: "s_1" } })),
    http.get(`${API}/tasks/by-contact/:id`, () => HttpResponse.json([])),
    http.get(`${API}/task-suggestions/pending`, () => HttpResponse.json([])),
    http.post(`${API}/facets/suggestions/:id/:decision`, async ({ params, request }) => {
      if (params.decision === "approve" && state.failApprove) {
        return HttpResponse.json({ message: "nope" }, { status: 500 });
      }
      state.decisions.push(`${params.decision} ${params.id} ${await request.text()}`);
      state.suggestions = state.suggestions.filter((s) => s.id !== params.id);
      if (params.decision === "approve") state.values.push({ facetDefinitionId: "fd_type", valueText: "customer" });
      return HttpResponse.json({});
    }),
  );
}

function renderAt(path: string) {
  const root = createRootRoute();
  const contacts = createRoute({ getParentRoute: () => root, path: "contacts", component: () => null });
  const contact = createRoute({ getParentRoute: () => root, path: "contacts/$contactId", component: ContactPage });
  renderRoutes(root.addChildren([contacts, contact]), { path: path });
}

const fresh = (): State => ({
  values: [
    { facetDefinitionId: "fd_first", valueText: "Ada" },
    { facetDefinitionId: "fd_last", valueText: "Lovelace" },
    { facetDefinitionId: "fd_email", valueText: "ada@example.com" },
    { facetDefinitionId: "fd_seen", valueDateTime: "2026-03-01T10:00:00.000Z" },
  ],
  suggestions: [],
  batches: [],
  decisions: [],
});

describe("contact page", () => {
  it("says so when the contact does not exist", async () => {
    serve(fresh());
    renderAt("/contacts/con_gone");
    expect(await screen.findByText("Contact not found")).toBeInTheDocument();
  });

  it("titles the contact by name, else e-mail, else its id", async () => {
    const state = fresh();
    serve(state);
    renderAt("/contacts/con_1");
    expect(await screen.findByRole("heading", { level: 1 })).toHaveTextContent("Ada Lovelace");
    cleanup();

    state.values = [{ facetDefinitionId: "fd_email", valueText: "ada@example.com" }];
    renderAt("/contacts/con_1");
    expect(await screen.findByRole("heading", { level: 1 })).toHaveTextContent("ada@example.com");
    cleanup();

    state.values = [];
    renderAt("/contacts/con_1");
    expect(await screen.findByRole("heading", { level: 1 })).toHaveTextContent("con_1");
  });

  it("tells who made and changed the contact, and shows the empty meetings, tasks and activity", async () => {
    const state = fresh();
    state.audit = {
      createdAt: new Date(Date.now() - 3 * 86_400_000).toISOString(),
      updatedAt: null,
      createdByWorkspaceUserId: "wu_2",
      updatedByWorkspaceUserId: "wu_gone",
    };
    serve(state);
    renderAt("/contacts/con_1");
    const properties = await screen.findByRole("region", { name: "Properties" });
    const row = (label: string) => within(properties).getByText(label).nextElementSibling;
    await waitFor(() => expect(row("Created by")).toHaveTextContent("Milo Member"));
    expect(row("Created at")).toHaveTextContent("3 days ago");
    expect(row("Updated at")).toHaveTextContent("—");
    expect(row("Updated by")).toHaveTextContent("—");
    expect(
      await within(screen.getByRole("region", { name: "Meetings" })).findByText("No meetings"),
    ).toBeInTheDocument();
    expect(await within(screen.getByRole("region", { name: "Tasks" })).findByText("No tasks")).toBeInTheDocument();
    expect(within(screen.getByRole("region", { name: "Activity" })).getByText("No activity yet.")).toBeInTheDocument();
    expect(screen.getByRole("navigation", { name: "Breadcrumb" })).toHaveTextContent("ContactsAda Lovelace");
  });

  it("lists the contact's meetings by start, naming the contact and the organizer, each opening the appointment", async () => {
    const state = fresh();
    const people = [
      { role: "organizer", workspaceUserId: "wu_1" },
      { role: "attendee", contactId: "con_1", contactName: "Ada Lovelace" },
    ];
    state.appointments = [
      {
        id: "apt_later",
        title: "Follow-up",
        startTime: "2026-06-12T18:30:00.000Z",
        endTime: "2026-06-12T19:00:00.000Z",
        status: "cancelled",
        participants: [{ role: "attendee", contactId: "con_1", email: "ada@example.com" }],
      },
      {
        id: "apt_first",
        title: "First consult",
        startTime: "2026-06-10T13:00:00.000Z",
        endTime: "2026-06-10T14:00:00.000Z",
        status: "confirmed",
        appointmentTypeId: "apt_consult",
        participants: people,
      },
    ];
    serve(state);
    renderAt("/contacts/con_1");
    const meetings = await screen.findByRole("region", { name: "Meetings" });
    const links = await within(meetings).findAllByRole("link");
    // Times are the workspace zone's (Toronto, the default).
    expect(links.map((l) => l.textContent)).toEqual([
      "First consultconfirmedAda LovelaceJun 10, 9:00 AMDD",
      "Follow-upcancelledada@example.comJun 12, 2:30 PM",
    ]);
    expect(links[0]).toHaveAttribute("href", expect.stringContaining("detailObject=appointment"));
    expect(links[0]).toHaveAttribute("href", expect.stringContaining("detailId=apt_first"));
  });

  it("saves properties inline against the record as loaded: clearing sends null, read-only fields stay out", async () => {
    const state = fresh();
    serve(state);
    const user = userEvent.setup();
    renderAt("/contacts/con_1");
    const properties = await screen.findByRole("region", { name: "Properties" });

    await user.clear(within(properties).getByLabelText("Last Name"));
    await user.tab();
    await waitFor(() => expect(state.batches).toHaveLength(1));
    expect(state.batches[0]).toEqual({
      targetObjectId: "con_1",
      targetObjectType: "contact",
      values: [
        { facetDefinitionId: "fd_first", valueText: "Ada" },
        { facetDefinitionId: "fd_last", valueText: null },
        { facetDefinitionId: "fd_email", valueText: "ada@example.com" },
      ],
    });
    await waitFor(() => expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(/^Ada$/));

    await user.click(within(properties).getByRole("switch", { name: "VIP" }));
    await waitFor(() => expect(state.batches).toHaveLength(2));
    expect((state.batches[1] as { values: unknown[] }).values).toContainEqual({
      facetDefinitionId: "fd_vip",
      valueBoolean: true,
    });
  });

  it("applies and dismisses AI suggestions, and keeps the list when applying fails", async () => {
    const state = fresh();
    state.suggestions = [
      {
        id: "sug_1",
        facetDefinitionId: "fd_type",
        valueText: "customer",
        sourceDescription: "Said they signed the contract on the call.",
        createdAt: "2026-03-02T12:00:00.000Z",
      },
      { id: "sug_2", facetDefinitionId: "fd_gone", valueText: "x", facetDefinition: null },
    ];
    state.failApprove = true;
    serve(state);
    const user = userEvent.setup();
    renderAt("/contacts/con_1");
    const panel = await screen.findByRole("region", { name: "Suggested properties" });
    const typeRow = within(panel).getByText("Type").closest("li")!;
    expect(within(typeRow).getByText("—")).toBeInTheDocument();
    expect(within(typeRow).getByText("Customer")).toBeInTheDocument();
    const unknownRow = within(panel).getByText("Unknown field").closest("li")!;
    expect(within(unknownRow).getByText("Unknown")).toBeInTheDocument();

    await user.click(within(typeRow).getByRole("button", { name: "Apply" }));
    await waitFor(() => expect(toasts).toEqual(["error: Failed to apply suggestion"]));
    expect(within(panel).getAllByRole("listitem")).toHaveLength(2);

    state.failApprove = false;
    await user.click(within(typeRow).getByRole("button", { name: "Apply" }));
    await waitFor(() => expect(toasts.at(-1)).toBe("Suggestion applied"));
    await waitFor(() => expect(within(panel).getAllByRole("listitem")).toHaveLength(1));
    const properties = screen.getByRole("region", { name: "Properties" });
    await waitFor(() => expect(within(properties).getByLabelText("Type")).toHaveTextContent("Customer"));

    await user.click(within(unknownRow).getByRole("button", { name: "Dismiss" }));
    await waitFor(() => expect(toasts.at(-1)).toBe("Suggestion dismissed"));
    await waitFor(() => expect(screen.queryByRole("region", { name: "Suggested properties" })).toBeNull());
    expect(state.decisions).toEqual(["approve sug_1 {}", "reject sug_2 {}"]);
  });
});
