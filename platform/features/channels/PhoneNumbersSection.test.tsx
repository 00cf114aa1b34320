import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { PhoneNumbersSection } from "./PhoneNumbersSection";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const owned: Record<string, unknown> & { usage: Record<string, unknown> } = {
  id: "pn_1",
  phoneNumber: "+15125550100",
  capabilities: { sms: true, voice: true },
  status: "assigned",
  reservedForAppointmentReminders: false,
  usage: { outboundSender: null, inboxReceiver: { inboxName: "Front Desk" }, appointmentTypes: [] },
};
const offer = {
  phoneNumber: "+14157650123",
  friendlyName: "(415) 765-0123",
  locality: "San Francisco, CA",
  capabilities: { sms: true, voice: true },
};

function serve() {
  const searches: URLSearchParams[] = [];
  const purchases: unknown[] = [];
  const numbers = [owned];
  server.use(
    http.get(`${API}/channels/phone/numbers`, () => HttpResponse.json(numbers)),
    http.get(`${API}/channels/phone/numbers/available`, ({ request }) => {
      searches.push(new URL(request.url).searchParams);
      return HttpResponse.json([offer]);
    }),
    http.post(`${API}/channels/phone/numbers/purchase`, async ({ request }) => {
      purchases.push(await request.json());
      numbers.push({
        ...owned,
        id: "pn_2",
        phoneNumber: offer.phoneNumber,
        usage: { ...owned.usage, inboxReceiver: null },
      });
      return HttpResponse.json({ id: "pn_2" });
    }),
  );
  return { searches, purchases };
}

function renderSection() {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <PhoneNumbersSection />
    </QueryClientProvider>,
  );
}

describe("PhoneNumbersSection", () => {
  it("searches only when asked, leaves an area code of 0 out, and buys the chosen offer", async () => {
    const { searches, purchases } = serve();
    renderSection();
    const row = await screen.findByRole("group", { name: "+1 512 555 0100" });
    expect(within(row).getByText("In use")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Add Phone Number" }));
    const dialog = screen.getByRole("dialog", { name: "Add Phone Number" });
    await userEvent.type(within(dialog).getByLabelText("Area Code (optional)"), "0");
    expect(searches).toHaveLength(0);
    expect(within(dialog).getByRole("button", { name: "Add Number" })).toBeDisabled();

    await userEvent.click(within(dialog).getByRole("button", { name: "Search Available Numbers" }));
    const option = await within(dialog).findByRole("option", { name: /\(415\) 765-0123/ });
    expect(Object.fromEntries(searches[0])).toEqual({ country: "US", limit: "10" });

    await userEvent.click(option);
    await userEvent.click(within(dialog).getByRole("button", { name: "Add Number" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(purchases).toEqual([{ phoneNumber: "+14157650123" }]);
    expect(await screen.findByText("+1 415 765 0123")).toBeInTheDocument();
  });
});
