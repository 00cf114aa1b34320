import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { OutboundListPage } from "./OutboundListPage";
import { OUTBOUND_TEMPLATES } from "./outbounds";
import { renderOutboundRoutes } from "./test-routes";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const daysAgo = (n: number) => new Date(Date.now() - n * 86_400_000).toISOString();

function serve(outbounds: object[], stats: object | null = null) {
  server.use(
    http.get(`${API}/outbounds`, () => HttpResponse.json(outbounds)),
    http.get(`${API}/outbounds/stats`, () => HttpResponse.json(stats)),
  );
}

const figure = (label: string) => screen.getByRole("group", { name: label });
const location = () => screen.getByRole("status", { name: "Location" }).textContent;

describe("the outbound list", () => {
  it("shows the totals and each outbound as a card in the service's order", async () => {
    serve(
      [
        {
          id: "ob_2",
          name: "Spring renewals",
          status: "published",
          createdAt: daysAgo(3),
          createdByWorkspaceUser: { displayName: "Dana Demo", email: "demo@example.com" },
        },
        {
          id: "ob_1",
          name: null,
          status: "draft",
          createdAt: daysAgo(1),
          createdByWorkspaceUser: { displayName: null, email: "member@example.com" },
        },
      ],
      { totalRecipients: 120, contacted: 80, responded: 12, skipped: 4 },
    );
    renderOutboundRoutes("/outbound", { list: OutboundListPage });
    const cards = await screen.findAllByRole("link", { name: /ago/ });
    expect(cards.map((c) => c.textContent)).toEqual([
      "Spring renewalsLiveDana Demo · 3 days ago",
      "Untitled OutboundDraftmember@example.com · 1 day ago",
    ]);
    expect(cards[0]).toHaveAttribute("href", "/outbound/ob_2");
    await waitFor(() => expect(figure("Total")).toHaveTextContent("120"));
    expect(figure("Contacted")).toHaveTextContent("80");
    expect(figure("Responded")).toHaveTextContent("12");
    expect(figure("Skipped")).toHaveTextContent("4");
    // Left out by the service: 0.
    expect(figure("Meetings")).toHaveTextContent("0");
  });

  it("says when there are none, and offers the six templates in order", async () => {
    serve([]);
    const { router } = renderOutboundRoutes("/outbound", { list: OutboundListPage });
    expect(await screen.findByText("No outbounds yet")).toBeInTheDocument();
    const templates = within(screen.getByRole("region", { name: "Start with a template" })).getAllByRole("link");
    expect(templates.map((t) => t.firstChild?.textContent)).toEqual([
      "Lease renewals",
      "Service reminders",
      "Post-purchase",
      "Promotions",
      "Recall notices",
      "Trade-ins",
    ]);
    await userEvent.click(screen.getByRole("link", { name: /^Recall notices/ }));
    const recall = OUTBOUND_TEMPLATES.find((t) => t.id === "recall-notice")!;
    await waitFor(() => expect(router.state.location.pathname).toBe("/outbound/new"));
    expect(router.state.location.search).toEqual({ prompt: recall.prompt });
  });

  it("the New outbound button and its shortcut open the New Outbound page", async () => {
    serve([]);
    const { router } = renderOutboundRoutes("/outbound", { list: OutboundListPage });
    await userEvent.click(await screen.findByRole("button", { name: "New outbound" }));
    await waitFor(() => expect(location()).toBe("/outbound/new"));
    await router.navigate({ to: "/outbound" });
    await screen.findByRole("button", { name: "New outbound" });
    fireEvent.keyDown(window, { key: "c", ctrlKey: true });
    await waitFor(() => expect(location()).toBe("/outbound/new"));
  });
});
