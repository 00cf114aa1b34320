import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { chooseOption } from "@/components/ui/select-testing";
import type { Outbound, OutboundStatus } from "@/features/outbound/types";
import { OutboundSettingsPage } from "./OutboundSettingsPage";
import { API, serviceStandIn } from "@/components/testing/service";

const notices = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));
vi.mock("@/app/notify", () => ({ toast: notices }));

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  notices.success.mockReset();
  notices.error.mockReset();
});

const CREATOR = { id: "wu_creator", userId: "usr_creator", displayName: "Dana Demo", email: "demo@example.com" };
const OTHER = { id: "wu_other", userId: "usr_other", displayName: "Milo", email: "member@example.com" };

/** Serves one outbound with its agent and records every change sent to it. */
function serve(outbound: Partial<Outbound>, viewer = CREATOR) {
  let stored: Outbound = {
    id: "ob_1",
    name: "Spring promo",
    status: "draft",
    agentId: "ag_1",
    createdByWorkspaceUserId: CREATOR.id,
    ...outbound,
  };
  const patches: Record<string, unknown>[] = [];
  const generated: unknown[] = [];
  server.use(
    http.get(`${API}/outbounds/ob_1`, () => HttpResponse.json(stored)),
    http.patch(`${API}/outbounds/ob_1`, async ({ request }) => {
      const body = (await request.json()) as Record<string, unknown>;
      patches.push(body);
      stored = { ...stored, ...body };
      return HttpResponse.json(stored);
    }),
    http.post(`${API}/outbounds/ob_1/generate-filters`, async ({ request }) => {
      const body = (await request.json()) as { prompt: string };
      generated.push(body);
      stored = { ...stored, contactFilters: { prompt: body.prompt, filters: [], logic: "and", mode: "prompt" } };
      return HttpResponse.json(stored);
    }),
    http.get(`${API}/agents/ag_1`, () => HttpResponse.json({ id: "ag_1", prompt: null, enabledJobs: [] })),
    http.get(`${API}/auth/organization/get-active-member`, () =>
      HttpResponse.json({ id: "m_1", role: "member", userId: viewer.userId }),
    ),
    http.get(`${API}/workspace/users`, () => HttpResponse.json([CREATOR, OTHER])),
    http.get(`${API}/outbounds/ob_1/members`, () =>
      HttpResponse.json([{ id: "om_1", workspaceUserId: CREATOR.id, role: "owner", workspaceUser: CREATOR }]),
    ),
    http.get(`${API}/outbounds/ob_1/senders`, () => HttpResponse.json([])),
    http.get(`${API}/channels/phone/numbers`, () => HttpResponse.json([])),
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({ data: {} })),
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ data: {} })),
    http.get(`${API}/facets`, () => HttpResponse.json([])),
    http.get(`${API}/contacts/count`, () => HttpResponse.json({ count: 0 })),
  );
  render(
    <QueryClientProvider client={createQueryClient()}>
      <OutboundSettingsPage outboundId="ob_1" />
    </QueryClientProvider>,
  );
  return { patches, generated };
}

describe("who may change the settings", () => {
  it.each<{ who: string; viewer: typeof CREATOR; status: OutboundStatus; notice: string | null }>([
    { who: "the creator", viewer: CREATOR, status: "draft", notice: null },
    { who: "the creator", viewer: CREATOR, status: "published", notice: "Unpublish to make changes" },
    { who: "the creator", viewer: CREATOR, status: "archived", notice: "Unarchive to make changes" },
    { who: "another member", viewer: OTHER, status: "draft", notice: "Only the creator can edit this outbound" },
    { who: "another member", viewer: OTHER, status: "published", notice: "Only the creator can edit this outbound" },
    { who: "another member", viewer: OTHER, status: "archived", notice: "Only the creator can edit this outbound" },
  ])("$who of a $status outbound", async ({ viewer, status, notice }) => {
    serve({ status }, viewer);
    const name = await screen.findByRole("textbox", { name: "Name" });
    // The viewer is known once the member and the workspace users have loaded.
    await waitFor(() => expect(screen.queryByRole("status") === null).toBe(notice === null));
    if (notice) {
      expect(screen.getByRole("status")).toHaveTextContent(notice);
      for (const control of [
        name,
        screen.getByRole("textbox", { name: "Agent instructions" }),
        screen.getByRole("spinbutton", { name: "Outreach limit" }),
        screen.getByRole("switch", { name: "Allow unsubscribe" }),
        screen.getByRole("switch", { name: "Enable business hours" }),
        screen.getByRole("combobox", { name: "Auto-add new contacts" }),
      ])
        expect(control).toBeDisabled();
      expect(screen.queryByRole("button", { name: "Edit filters manually" })).toBeNull();
      expect(screen.queryByRole("button", { name: "Add channel" })).toBeNull();
    } else {
      await waitFor(() => expect(name).toBeEnabled());
    }
    // Archiving is always offered; the service decides.
    expect(screen.getByRole("button", { name: status === "archived" ? "Unarchive" : "Archive" })).toBeEnabled();
    expect(screen.queryByText("Scheduled publish") !== null).toBe(status === "draft");
  });
});

describe("saving", () => {
  it("leaving the name sends only the trimmed name", async () => {
    const { patches } = serve({});
    const name = await screen.findByRole("textbox", { name: "Name" });
    await waitFor(() => expect(name).toBeEnabled());
    await userEvent.clear(name);
    await userEvent.type(name, "Summer sale  {Enter}");
    await waitFor(() => expect(patches).toEqual([{ name: "Summer sale" }]));
    expect(name).toHaveValue("Summer sale");
  });

  it("an outbound without a limit reads 3 per week, and a new period saves it with the number", async () => {
    const { patches } = serve({ cadence: null });
    const limit = await screen.findByRole("spinbutton", { name: "Outreach limit" });
    expect(limit).toHaveValue(3);
    const period = screen.getByRole("combobox", { name: "Outreach period" });
    expect(period).toHaveTextContent("Week");
    await waitFor(() => expect(period).toBeEnabled());
    await chooseOption(userEvent.setup(), period, "Month");
    await waitFor(() => expect(patches).toEqual([{ cadence: { maxTouches: 3, period: "month" } }]));
  });

  it("auto-add reads its label, lists each value with its description and saves the choice", async () => {
    const { patches } = serve({ autoAddContacts: "none" });
    const select = await screen.findByRole("combobox", { name: "Auto-add new contacts" });
    expect(select).toHaveTextContent(/^Off$/);
    await waitFor(() => expect(select).toBeEnabled());
    const user = userEvent.setup();
    await user.click(select);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "OffNew contacts won't be added automatically",
      "DailyAdd new matching contacts every day while live",
      "WeeklyAdd new matching contacts every week while live",
    ]);
    await user.click(screen.getByRole("option", { name: /Daily/ }));
    await waitFor(() => expect(patches).toEqual([{ autoAddContacts: "daily" }]));
    expect(select).toHaveTextContent(/^Daily$/);
  });

  it("typing 12 then 15 in the outreach limit saves 15 once, a second after the last change", async () => {
    const { patches } = serve({ cadence: { maxTouches: 3, period: "day" } });
    const limit = await screen.findByRole("spinbutton", { name: "Outreach limit" });
    await waitFor(() => expect(limit).toBeEnabled());
    const user = userEvent.setup();
    await user.clear(limit);
    await user.type(limit, "12");
    await user.clear(limit);
    await user.type(limit, "15");
    expect(patches).toEqual([]);
    await waitFor(() => expect(patches).toEqual([{ cadence: { maxTouches: 15, period: "day" } }]), { timeout: 3000 });
  });

  it("blank agent instructions are saved as none, and a refused agent change says so", async () => {
    serve({});
    const sent: unknown[] = [];
    server.use(
      http.get(`${API}/agents/ag_1`, () =>
        HttpResponse.json({ id: "ag_1", prompt: "Book demo calls", enabledJobs: [] }),
      ),
      http.patch(`${API}/agents/ag_1`, async ({ request }) => {
        sent.push(await request.json());
        return HttpResponse.json({ message: "No" }, { status: 500 });
      }),
    );
    const prompt = await screen.findByRole("textbox", { name: "Agent instructions" });
    await waitFor(() => expect(prompt).toBeEnabled());
    await userEvent.clear(prompt);
    await userEvent.type(prompt, "   ");
    await userEvent.tab();
    await waitFor(() => expect(sent).toEqual([{ prompt: null }]));
    await waitFor(() => expect(notices.error).toHaveBeenCalledWith("Failed to save agent changes."));
    await waitFor(() => expect(prompt).toHaveValue("Book demo calls"));
  });

  it("a refused change says so and shows what the service holds", async () => {
    serve({ allowUnsubscribe: true });
    server.use(http.patch(`${API}/outbounds/ob_1`, () => HttpResponse.json({ message: "No" }, { status: 403 })));
    const toggle = await screen.findByRole("switch", { name: "Allow unsubscribe" });
    await waitFor(() => expect(toggle).toBeEnabled());
    await userEvent.click(toggle);
    await waitFor(() => expect(notices.error).toHaveBeenCalledWith("Failed to save changes."));
    await waitFor(() => expect(toggle).toBeChecked());
  });
});

describe("contacts", () => {
  it("switching to manual with no filters keeps the prompt and counts nothing", async () => {
    const contactFilters = {
      prompt: "Leads in California",
      filters: [],
      logic: "and" as const,
      mode: "prompt" as const,
    };
    const { patches } = serve({ contactFilters });
    const manual = await screen.findByRole("button", { name: "Edit filters manually" });
    expect(screen.getByText("No matching contacts")).toBeInTheDocument();
    await userEvent.click(manual);
    await waitFor(() =>
      expect(patches).toEqual([
        { contactFilters: { prompt: "Leads in California", filters: [], logic: "and", mode: "manual" } },
      ]),
    );
    expect(await screen.findByRole("button", { name: "Back to prompt" })).toBeInTheDocument();
  });

  it("manual filters show their count, and removing one or changing the logic sends the whole set", async () => {
    const type = { facetDefinitionId: "fd_type", operator: "eq", value: "lead" };
    const state = { facetDefinitionId: "fd_state", operator: "like", value: "CA" };
    const contactFilters = {
      prompt: "Leads in California",
      filters: [type, state],
      logic: "and" as const,
      mode: "manual" as const,
    };
    const { patches } = serve({ contactFilters });
    const counted: (string | null)[] = [];
    server.use(
      http.get(`${API}/facets`, () =>
        HttpResponse.json([
          {
            id: "fd_type",
            key: "type",
            label: "Type",
            dataType: "single_select",
            configJson: { options: [{ label: "Lead", value: "lead" }] },
          },
          { id: "fd_state", key: "state", label: "State", dataType: "text" },
        ]),
      ),
      http.get(`${API}/contacts/count`, ({ request }) => {
        const url = new URL(request.url);
        counted.push(url.searchParams.get("facetFilterLogic"));
        return HttpResponse.json({ count: url.searchParams.get("facetFilterLogic") === "or" ? 1 : 13 });
      }),
    );
    expect(await screen.findByText("13 contacts matching")).toBeInTheDocument();
    const user = userEvent.setup();
    await user.click(await screen.findByRole("button", { name: "Match any filters" }));
    expect(await screen.findByText("1 contact matching")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Remove State filter" }));
    await waitFor(() =>
      expect(patches).toEqual([
        { contactFilters: { ...contactFilters, logic: "or" } },
        { contactFilters: { ...contactFilters, filters: [type], logic: "or" } },
      ]),
    );
    expect(counted).toContain("and");
  });

  it("generates filters only from a changed description", async () => {
    const contactFilters = {
      prompt: "Leads in California",
      filters: [],
      logic: "and" as const,
      mode: "prompt" as const,
    };
    const { generated } = serve({ contactFilters });
    const prompt = await screen.findByRole("textbox", { name: "Target contacts" });
    await waitFor(() => expect(prompt).toHaveValue("Leads in California"));
    const generate = screen.getByRole("button", { name: "Generate filters" });
    expect(generate).toBeDisabled();
    await userEvent.type(prompt, "{Enter}");
    await userEvent.type(prompt, " and Texas{Enter}");
    await waitFor(() => expect(generated).toEqual([{ prompt: "Leads in California and Texas" }]));
    await waitFor(() => expect(generate).toBeDisabled());
  });
});

describe("channels", () => {
  it("lists e-mail senders before phones, edits a display name as typed and archives after asking", async () => {
    serve({});
    const senders = [
      { id: "os_p", type: "phone", channelPhoneNumberId: "pn_1", channelPreference: "sms_only", status: "active" },
      { id: "os_e", type: "email", fromEmail: "sales@acme.test", fromName: "Sales", status: "active" },
      { id: "os_a", type: "email", fromEmail: "old@acme.test", status: "archiving" },
      { id: "os_x", type: "email", fromEmail: "gone@acme.test", status: "archived" },
    ];
    const sent: { path: string; body: unknown }[] = [];
    server.use(
      http.get(`${API}/outbounds/ob_1/senders`, () => HttpResponse.json(senders)),
      http.get(`${API}/channels/phone/numbers`, () =>
        HttpResponse.json([{ id: "pn_1", phoneNumber: "+14155550100", status: "assigned" }]),
      ),
      http.patch(`${API}/outbounds/ob_1/senders/:id`, async ({ request, params }) => {
        sent.push({ path: `patch ${params.id}`, body: await request.json() });
        return HttpResponse.json({});
      }),
      http.post(`${API}/outbounds/ob_1/senders/:id/archive`, ({ params }) => {
        sent.push({ path: `archive ${params.id}`, body: null });
        return HttpResponse.json({});
      }),
    );
    const channels = await screen.findByRole("region", { name: "Channels" });
    await waitFor(() => expect(channels).toHaveTextContent("+1 415 555 0100"));
    expect(channels).not.toHaveTextContent("gone@acme.test");
    const text = channels.textContent ?? "";
    expect(text.indexOf("Sales <sales@acme.test>")).toBeLessThan(text.indexOf("old@acme.test"));
    expect(text.indexOf("old@acme.test")).toBeLessThan(text.indexOf("+1 415 555 0100"));
    expect(channels).toHaveTextContent("SMS only");
    expect(channels).toHaveTextContent("Archiving");
    // An archiving sender has no menu.
    expect(screen.queryByRole("button", { name: "old@acme.test menu" })).toBeNull();

    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Sales <sales@acme.test> menu" }));
    await user.click(await screen.findByRole("menuitem", { name: "Edit" }));
    const name = await screen.findByRole("textbox", { name: "Name" });
    expect(screen.getByText("Change the display name for this email sender.")).toBeInTheDocument();
    await user.clear(name);
    await user.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(notices.success).toHaveBeenCalledWith("Channel updated"));

    await user.click(screen.getByRole("button", { name: "+1 415 555 0100 menu" }));
    await user.click(await screen.findByRole("menuitem", { name: "Archive" }));
    const confirm = await screen.findByRole("alertdialog", { name: "Archive Channel" });
    await user.click(within(confirm).getByRole("button", { name: "Archive" }));
    await waitFor(() => expect(notices.success).toHaveBeenCalledWith("Channel archived"));
    expect(sent).toEqual([
      { path: "patch os_e", body: { fromName: null } },
      { path: "archive os_p", body: null },
    ]);
  });
});

describe("members", () => {
  it("an owner adds a workspace user who is not yet a member, and removes a member after asking", async () => {
    serve({});
    const posted: unknown[] = [];
    const removed: string[] = [];
    server.use(
      http.get(`${API}/workspace/users`, () =>
        HttpResponse.json([CREATOR, OTHER, { id: "wu_nameless", userId: "usr_n", email: "nameless@example.com" }]),
      ),
      http.get(`${API}/outbounds/ob_1/members`, () =>
        HttpResponse.json([
          { id: "om_1", workspaceUserId: CREATOR.id, role: "owner", workspaceUser: CREATOR },
          { id: "om_2", workspaceUserId: OTHER.id, role: "member", workspaceUser: OTHER },
        ]),
      ),
      http.post(`${API}/outbounds/ob_1/members`, async ({ request }) => {
        posted.push(await request.json());
        return HttpResponse.json({});
      }),
      http.delete(`${API}/outbounds/ob_1/members/:id`, ({ params }) => {
        removed.push(String(params.id));
        return HttpResponse.json({});
      }),
    );
    const members = await screen.findByRole("region", { name: "Members" });
    await waitFor(() => expect(members).toHaveTextContent("MI"));
    expect(members).toHaveTextContent("DD");
    // The owner's own row has no menu.
    expect(screen.queryByRole("button", { name: "Dana Demo menu" })).toBeNull();

    const user = userEvent.setup();
    await user.click(within(members).getByRole("button", { name: "Add" }));
    const dialog = await screen.findByRole("dialog", { name: "Add Member" });
    await user.click(within(dialog).getByRole("button", { name: "Add Member" }));
    expect(within(dialog).getByRole("alert")).toHaveTextContent("Please select a user");
    await user.click(within(dialog).getByRole("button", { name: "Member" }));
    await user.click(await screen.findByRole("option", { name: /nameless@example.com/ }));
    await user.click(within(dialog).getByRole("button", { name: "Add Member" }));
    await waitFor(() => expect(notices.success).toHaveBeenCalledWith("Member added."));
    expect(posted).toEqual([{ workspaceUserId: "wu_nameless" }]);

    await user.click(screen.getByRole("button", { name: "Milo menu" }));
    await user.click(await screen.findByRole("menuitem", { name: "Remove" }));
    const confirm = await screen.findByRole("alertdialog", { name: "Remove Member" });
    expect(confirm).toHaveTextContent(
      "Are you sure you want to remove Milo from the outbound? They will no longer be able to edit this campaign.",
    );
    await user.click(within(confirm).getByRole("button", { name: "Remove" }));
    await waitFor(() => expect(removed).toEqual(["om_2"]));
  });
});
