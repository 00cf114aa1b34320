import { QueryClientProvider } from "@tanstack/react-query";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { chooseOption, optionNames } from "@/components/ui/select-testing";
import type { AddChannelDialogProps } from "./AddChannelDialog";
import { API, serviceStandIn } from "@/components/testing/service";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { AddChannelDialog } = await import("./AddChannelDialog");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const free = { outboundSender: null, inboxReceiver: null, appointmentTypes: [] };
const number = (id: string, phoneNumber: string, extra: Record<string, unknown> = {}) => ({
  id,
  phoneNumber,
  friendlyName: null,
  capabilities: { sms: true, voice: true },
  status: "assigned",
  reservedForAppointmentReminders: false,
  usage: free,
  ...extra,
});
const NUMBERS = [
  number("pn_1", "+15125550100", { friendlyName: "Front desk" }),
  number("pn_2", "+15125550101"),
  number("pn_3", "+15125550102", { status: "archiving" }),
  number("pn_4", "+15125550103", { reservedForAppointmentReminders: true }),
  number("pn_5", "+15125550104", { usage: { ...free, inboxReceiver: { inboxName: "Support" } } }),
  number("pn_6", "+15125550105", { usage: { ...free, outboundSender: { outboundName: "Renewals" } } }),
];
const DOMAINS = [
  { id: "ced_1", domain: "acme.test", status: "verified" },
  { id: "ced_2", domain: "pending.test", status: "pending" },
];

function serve(options: { numbers?: unknown[]; usedBy?: string | null; senderError?: string } = {}) {
  const posted: unknown[] = [];
  const checked: string[] = [];
  server.use(
    http.get(`${API}/channels/phone/numbers`, () => HttpResponse.json(options.numbers ?? NUMBERS)),
    http.get(`${API}/channels/email/domains`, () => HttpResponse.json(DOMAINS)),
    http.get(`${API}/channels/check-email`, ({ request }) => {
      checked.push(new URL(request.url).searchParams.get("emailAddress") ?? "");
      const usedBy = options.usedBy ?? null;
      return HttpResponse.json({ available: usedBy === null, usedBy });
    }),
    http.post(`${API}/outbounds/ob_1/senders`, async ({ request }) => {
      posted.push(await request.json());
      if (options.senderError) return HttpResponse.json({ message: options.senderError }, { status: 422 });
      return HttpResponse.json({ id: "obs_1" });
    }),
  );
  return { posted, checked };
}

function renderDialog(props: AddChannelDialogProps) {
  const queryClient = createQueryClient();
  queryClient.setQueryData(["outbounds", "ob_1", "senders"], []);
  const root = createRootRoute({ component: () => <AddChannelDialog {...props} /> });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ["/"] }) });
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return queryClient;
}

const submit = () => userEvent.click(screen.getByRole("button", { name: "Add Channel" }));

describe("the Add Channel dialog on the New Outbound page", () => {
  it("starts with phone, offers only free assigned numbers not chosen yet, and hands the sender over", async () => {
    serve();
    const onAdd = vi.fn();
    const onOpenChange = vi.fn();
    renderDialog({ variant: "new", open: true, onOpenChange, onAdd, excludePhoneNumberIds: ["pn_2"] });
    const type = await screen.findByRole("combobox", { name: "Channel Type" });
    expect(type).toHaveTextContent("Phone");
    await userEvent.click(type);
    expect(optionNames()).toEqual(["Phone", "Email"]);
    await userEvent.keyboard("{Escape}");

    await submit();
    expect(await screen.findByText("Phone number is required")).toBeInTheDocument();

    const numbers = screen.getByRole("combobox", { name: "Phone Number" });
    await waitFor(() => expect(numbers).toHaveTextContent("Select phone number"));
    await userEvent.click(numbers);
    await waitFor(() => expect(optionNames()).toEqual(["+1 512 555 0100 (Front desk)"]));
    await userEvent.click(screen.getByRole("option", { name: "+1 512 555 0100 (Front desk)" }));
    await chooseOption(userEvent.setup(), screen.getByRole("combobox", { name: "Channel Usage" }), "SMS Only");
    await submit();
    expect(onAdd).toHaveBeenCalledWith({ type: "phone", channelPhoneNumberId: "pn_1", channelPreference: "sms_only" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});

describe("with no free phone number", () => {
  it.each([
    ["new", null],
    ["settings", "No available phone numbers"],
  ] as const)("the %s form points to the channel settings", async (variant, placeholder) => {
    serve({ numbers: [NUMBERS[2], NUMBERS[3], NUMBERS[4]] });
    const props =
      variant === "new"
        ? { variant, open: true, onOpenChange: vi.fn(), onAdd: vi.fn() }
        : { variant, open: true, onOpenChange: vi.fn(), outboundId: "ob_1" };
    renderDialog(props);
    if (variant === "settings")
      await chooseOption(userEvent.setup(), await screen.findByRole("combobox", { name: "Channel Type" }), "Phone");
    expect(await screen.findByText("No phone numbers available")).toBeInTheDocument();
    expect(screen.getByRole("link", { name: "Add phone number" })).toHaveAttribute("href", "/settings/channels");
    const select = screen.queryByRole("combobox", { name: "Phone Number" });
    if (placeholder) expect(select).toHaveTextContent(placeholder);
    else expect(select).toBeNull();
  });
});

describe("the Add Channel dialog in the settings tab", () => {
  async function fillEmail(prefix: string, name = "") {
    const type = await screen.findByRole("combobox", { name: "Channel Type" });
    expect(type).toHaveTextContent("Email");
    await waitFor(() => expect(screen.getByRole("combobox", { name: "Domain" })).toBeEnabled());
    await chooseOption(userEvent.setup(), screen.getByRole("combobox", { name: "Domain" }), "acme.test");
    if (name) await userEvent.type(screen.getByRole("textbox", { name: "Name" }), name);
    if (prefix) await userEvent.type(screen.getByRole("textbox", { name: "Address" }), prefix);
  }

  it("posts the sender, refetches the senders, says so and closes", async () => {
    const service = serve();
    const onOpenChange = vi.fn();
    const queryClient = renderDialog({ variant: "settings", open: true, onOpenChange, outboundId: "ob_1" });
    await userEvent.click(await screen.findByRole("combobox", { name: "Channel Type" }));
    expect(optionNames()).toEqual(["Email", "Phone"]);
    await userEvent.keyboard("{Escape}");
    await fillEmail("sales.team", "Sales ");
    await submit();
    await waitFor(() => expect(toasts).toEqual(["Channel added"]));
    expect(service.posted).toEqual([
      { type: "email", channelEmailDomainId: "ced_1", fromEmail: "sales.team@acme.test", fromName: "Sales " },
    ]);
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(queryClient.getQueryState(["outbounds", "ob_1", "senders"])?.isInvalidated).toBe(true);
  });

  it("shows the service's message when the add fails and stays open", async () => {
    const service = serve({ senderError: "fromEmail: domain is not verified" });
    const onOpenChange = vi.fn();
    renderDialog({ variant: "settings", open: true, onOpenChange, outboundId: "ob_1" });
    await fillEmail("sales");
    await submit();
    await waitFor(() => expect(toasts).toEqual(["error: fromEmail: domain is not verified"]));
    expect(service.posted).toHaveLength(1);
    expect(onOpenChange).not.toHaveBeenCalledWith(false);
  });

  it.each([
    ["outbound", "This email address is already used by another outbound"],
    ["inbox", "This email address is already used by an inbox"],
  ])("an address used by an %s is refused after the pause", async (usedBy, message) => {
    const service = serve({ usedBy });
    renderDialog({ variant: "settings", open: true, onOpenChange: vi.fn(), outboundId: "ob_1" });
    await fillEmail("sales");
    expect(await screen.findByText(message, {}, { timeout: 2000 })).toBeInTheDocument();
    // One check for the whole word typed, not one per key.
    expect(service.checked).toEqual(["sales@acme.test"]);
    await submit();
    expect(service.posted).toEqual([]);
  });

  it("a plus sign in the prefix is refused before anything is sent", async () => {
    const service = serve();
    renderDialog({ variant: "settings", open: true, onOpenChange: vi.fn(), outboundId: "ob_1" });
    await fillEmail("jane+doe");
    expect(screen.getByText("Invalid email prefix")).toBeInTheDocument();
    await submit();
    expect(service.posted).toEqual([]);
  });
});
