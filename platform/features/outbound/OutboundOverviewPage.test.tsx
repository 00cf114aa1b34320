import { cleanup, screen, waitFor, within } from "@testing-library/react";
import { format } from "date-fns";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { dayKey } from "./activity-grid";
import { OutboundOverviewPage } from "./OutboundOverviewPage";
import { renderOutboundRoutes } from "./test-routes";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

function serve(stats: object | null, daily: object[], breakdown: object[] | null) {
  server.use(
    http.get(`${API}/outbounds/ob_1/stats`, () => HttpResponse.json(stats)),
    http.get(`${API}/outbounds/ob_1/stats/daily`, () => HttpResponse.json(daily)),
    http.get(`${API}/outbounds/ob_1/stats/status-breakdown`, () => HttpResponse.json(breakdown)),
  );
}

const figure = (label: string) => screen.getByRole("group", { name: label });

describe("the outbound overview", () => {
  it("shows the figures, the year and the breakdown the service counted", async () => {
    const today = new Date();
    serve(
      { totalRecipients: 10, contacted: 8, responded: 3, meetingsBooked: 1 },
      [{ date: dayKey(today), count: 2 }],
      [
        { status: "completed", count: 3 },
        { status: "pending", count: 5 },
        { status: "mystery", count: 9 },
      ],
    );
    renderOutboundRoutes("/outbound/ob_1/overview", { overview: OutboundOverviewPage });
    await waitFor(() => expect(figure("Response rate")).toHaveTextContent("37.5%"));
    expect(figure("Total")).toHaveTextContent("10");
    expect(figure("Meetings")).toHaveTextContent("1");

    const activity = screen.getByRole("region", { name: "Activity" });
    await waitFor(() =>
      expect(
        within(activity).getByRole("img", { name: `2 contacts reached on ${format(today, "MMM d, yyyy")}` }),
      ).toHaveAttribute("data-level", "2"),
    );
    const cells = within(activity).getAllByRole("img");
    expect(cells.length).toBeGreaterThanOrEqual(365);
    expect(cells.length).toBeLessThanOrEqual(371);
    expect(within(activity).getByText("Less")).toBeInTheDocument();
    expect(within(activity).getByText("More")).toBeInTheDocument();

    const bar = screen.getByRole("list", { name: "Recipients by status" });
    expect(
      within(bar)
        .getAllByRole("listitem")
        .map((s) => s.getAttribute("aria-label")),
    ).toEqual(["Completed: 3 (37.5%)", "Pending: 5 (62.5%)"]);
    const legend = screen.getByRole("list", { name: "Status legend" });
    expect(
      within(legend)
        .getAllByRole("listitem")
        .map((li) => li.textContent),
    ).toEqual(["Completed3", "In Progress0", "Pending5", "Unreachable0", "Failed0", "Skipped0"]);
  });

  it("reads missing figures as zeros and draws an empty year and bar", async () => {
    serve(null, [], null);
    renderOutboundRoutes("/outbound/ob_1/overview", { overview: OutboundOverviewPage });
    expect(await screen.findByRole("group", { name: "Response rate" })).toHaveTextContent("0.0%");
    for (const label of ["Total", "Contacted", "Responded", "Meetings"]) expect(figure(label)).toHaveTextContent("0");
    expect(
      within(screen.getByRole("region", { name: "Activity" })).getAllByRole("img", { name: /^0 contacts/ }).length,
    ).toBeGreaterThanOrEqual(365);
    expect(within(screen.getByRole("list", { name: "Recipients by status" })).queryAllByRole("listitem")).toEqual([]);
  });
});
