import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { chooseOption } from "@/components/ui/select-testing";
import { OUTBOUND_TEMPLATES } from "./outbounds";
import { renderOutboundRoutes } from "./test-routes";
import { API, serviceStandIn } from "@/components/testing/service";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { NewOutboundPage } = await import("./NewOutboundPage");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const number = {
  id: "pn_1",
  phoneNumber: "+15125550100",
  friendlyName: "Front desk",
  capabilities: { sms: true, voice: true },
  status: "assigned",
  reservedForAppointmentReminders: false,
  usage: { outboundSender: null, inboxReceiver: null, appointmentTypes: [] },
};

/** Every write the page sends, in order; `failSender` fails that sender post (1-based) once. */
function serve(options: { failSender?: number; noOutbound?: boolean } = {}) {
  const writes: { path: string; body: unknown }[] = [];
  let senderPosts = 0;
  let failed = false;
  server.use(
    http.get(`${API}/channels/phone/numbers`, () => HttpResponse.json([number])),
    http.get(`${API}/channels/email/domains`, () =>
      HttpResponse.json([{ id: "ced_1", domain: "acme.test", status: "verified" }]),
    ),
    http.get(`${API}/channels/check-email`, () => HttpResponse.json({ available: true, usedBy: null })),
    http.post(`${API}/outbounds`, async ({ request }) => {
      writes.push({ path: "/outbounds", body: await request.json() });
      return options.noOutbound ? HttpResponse.json(null) : HttpResponse.json({ id: "ob_9", status: "draft" });
    }),
    http.post(`${API}/outbounds/ob_9/senders`, async ({ request }) => {
      writes.push({ path: "/outbounds/ob_9/senders", body: await request.json() });
      senderPosts += 1;
      if (senderPosts === options.failSender && !failed) {
        failed = true;
        return HttpResponse.json({ message: "carrier down" }, { status: 502 });
      }
      return HttpResponse.json({ id: `obs_${senderPosts}` });
    }),
  );
  return writes;
}

const goal = () => screen.getByRole("textbox", { name: "Outreach goal" });
const location = () => screen.getByRole("status", { name: "Location" }).textContent;

async function addEmail(prefix: string) {
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Add" }));
  const dialog = await screen.findByRole("dialog", { name: "Add Channel" });
  await chooseOption(user, within(dialog).getByRole("combobox", { name: "Channel Type" }), "Email");
  await waitFor(() => expect(within(dialog).getByRole("combobox", { name: "Domain" })).toBeEnabled());
  await chooseOption(user, within(dialog).getByRole("combobox", { name: "Domain" }), "acme.test");
  await user.type(within(dialog).getByRole("textbox", { name: "Address" }), prefix);
  await user.click(within(dialog).getByRole("button", { name: "Add Channel" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
}

async function addPhone() {
  const user = userEvent.setup();
  await user.click(screen.getByRole("button", { name: "Add" }));
  const dialog = await screen.findByRole("dialog", { name: "Add Channel" });
  await waitFor(() => expect(within(dialog).getByRole("combobox", { name: "Phone Number" })).toBeInTheDocument());
  await chooseOption(user, within(dialog).getByRole("combobox", { name: "Phone Number" }), /Front desk/);
  await chooseOption(user, within(dialog).getByRole("combobox", { name: "Channel Usage" }), "Voice Calls Only");
  await user.click(within(dialog).getByRole("button", { name: "Add Channel" }));
  await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
}

describe("the New Outbound page", () => {
  it("a template's prompt fills the focused goal once", async () => {
    serve();
    const recall = OUTBOUND_TEMPLATES.find((t) => t.title === "Recall notices")!;
    const { router } = renderOutboundRoutes(`/outbound/new?prompt=${encodeURIComponent(recall.prompt)}`, {
      create: NewOutboundPage,
    });
    expect(await screen.findByRole("heading", { name: "Create new outbound" })).toBeInTheDocument();
    expect(goal()).toHaveValue(recall.prompt);
    expect(goal()).toHaveFocus();
    await userEvent.clear(goal());
    await userEvent.type(goal(), "Mine");
    await router.navigate({ to: "/outbound/new", search: { prompt: "Another" } });
    expect(goal()).toHaveValue("Mine");
  });

  it("asks for a goal before sending anything", async () => {
    const writes = serve();
    renderOutboundRoutes("/outbound/new", { create: NewOutboundPage });
    await userEvent.type(await screen.findByRole("textbox", { name: "Outreach goal" }), "   ");
    await userEvent.click(screen.getByRole("button", { name: "Create outbound" }));
    expect(screen.getByText("Please describe your outreach goal")).toBeInTheDocument();
    expect(writes).toEqual([]);
  });

  it("creates the outbound, then each sender in the order chosen, and opens its settings", async () => {
    const writes = serve();
    renderOutboundRoutes("/outbound/new", { create: NewOutboundPage });
    expect(await screen.findByText("No channels configured")).toBeInTheDocument();
    await userEvent.type(goal(), "  Book service visits  ");
    await addEmail("service");
    await addPhone();
    const chosen = screen.getByRole("list", { name: "Chosen channels" });
    expect(
      within(chosen)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["service@acme.test", "+1 512 555 0100Voice only"]);
    await userEvent.click(screen.getByRole("button", { name: "Create outbound" }));
    await waitFor(() => expect(location()).toBe("/outbound/ob_9/settings"));
    expect(toasts).toEqual(["Outbound created."]);
    expect(writes).toEqual([
      { path: "/outbounds", body: { prompt: "Book service visits" } },
      {
        path: "/outbounds/ob_9/senders",
        body: { type: "email", channelEmailDomainId: "ced_1", fromEmail: "service@acme.test", fromName: null },
      },
      {
        path: "/outbounds/ob_9/senders",
        body: { type: "phone", channelPhoneNumberId: "pn_1", channelPreference: "voice_only" },
      },
    ]);
  });

  it("a failed sender stops the run; trying again adds only what is missing to the same outbound", async () => {
    const writes = serve({ failSender: 1 });
    renderOutboundRoutes("/outbound/new", { create: NewOutboundPage });
    await userEvent.type(await screen.findByRole("textbox", { name: "Outreach goal" }), "Book service visits");
    await addEmail("service");
    await addPhone();
    await userEvent.click(screen.getByRole("button", { name: "Create outbound" }));
    await waitFor(() => expect(toasts).toEqual(["error: Failed to create outbound. Please try again."]));
    // The second sender waits for the first.
    expect(writes.map((w) => w.path)).toEqual(["/outbounds", "/outbounds/ob_9/senders"]);
    expect(location()).toBe("/outbound/new");

    await userEvent.click(screen.getByRole("button", { name: "Create outbound" }));
    await waitFor(() => expect(location()).toBe("/outbound/ob_9/settings"));
    expect(writes.map((w) => w.path)).toEqual([
      "/outbounds",
      "/outbounds/ob_9/senders",
      "/outbounds/ob_9/senders",
      "/outbounds/ob_9/senders",
    ]);
    expect((writes[3].body as { type: string }).type).toBe("phone");
  });

  it("an answer without an outbound is a failure", async () => {
    const writes = serve({ noOutbound: true });
    renderOutboundRoutes("/outbound/new", { create: NewOutboundPage });
    await userEvent.type(await screen.findByRole("textbox", { name: "Outreach goal" }), "Book service visits");
    await addEmail("service");
    await userEvent.click(screen.getByRole("button", { name: "Create outbound" }));
    await waitFor(() => expect(toasts).toEqual(["error: Failed to create outbound. Please try again."]));
    expect(writes.map((w) => w.path)).toEqual(["/outbounds"]);
  });

  it("a chosen number is not offered again, and removing it offers it again", async () => {
    serve();
    renderOutboundRoutes("/outbound/new", { create: NewOutboundPage });
    await screen.findByText("No channels configured");
    await addPhone();
    await userEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(await screen.findByText("No phone numbers available")).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    await userEvent.click(screen.getByRole("button", { name: "Remove +1 512 555 0100" }));
    expect(screen.getByText("No channels configured")).toBeInTheDocument();
  });
});
