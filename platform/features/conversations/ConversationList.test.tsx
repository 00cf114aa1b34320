import { QueryClientProvider } from "@tanstack/react-query";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { CONVERSATION_PAGE_SIZE } from "@/app/queries";
import { createQueryClient } from "@/app/query-client";
import type { BarFilter } from "@/components/filter-bar";
import { ConversationList } from "./ConversationList";

const API = "http://127.0.0.1:4100";
const ROW = 57;
const VIEW = 5 * ROW;
const server = setupServer();
beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  // jsdom lays nothing out: rows and the list's box get the sizes a browser would give them.
  vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockReturnValue(ROW);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(VIEW);
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => {
  server.close();
  vi.restoreAllMocks();
});

const firstName = (i: number) => `Caller ${String(i).padStart(3, "0")}`;
// The last page is short: that is how the list knows it has ended.
const conversations = Array.from({ length: 2.5 * CONVERSATION_PAGE_SIZE }, (_, i) => ({
  id: `cv_${i}`,
  contactId: `ct_${i}`,
  status: i % 2 ? "completed" : "active",
  lastMessageAt: new Date(Date.UTC(2026, 2, 1, 12) - i * 60_000).toISOString(),
  contact: { id: `ct_${i}`, facetValues: [{ facetDefinitionId: "fd_first", valueText: firstName(i) }] },
  lastMessage: { channelType: "sms", preview: `Message ${i}` },
}));

/** The service's list, a page after `beforeId` at a time; answers what each request asked. */
function serve(fail: (query: URLSearchParams) => boolean = () => false) {
  const requests: URLSearchParams[] = [];
  server.use(
    http.get(`${API}/inboxes/ib_1/conversations`, ({ request }) => {
      const query = new URL(request.url).searchParams;
      requests.push(query);
      if (fail(query)) return HttpResponse.json({ message: "Busy" }, { status: 500 });
      const status = query.get("status");
      const items = conversations.filter((item) => !status || item.status === status);
      const beforeId = query.get("beforeId");
      const from = beforeId ? items.findIndex((item) => item.id === beforeId) + 1 : 0;
      return HttpResponse.json(items.slice(from, from + Number(query.get("limit"))));
    }),
    http.get(`${API}/facets`, () =>
      HttpResponse.json([
        { id: "fd_first", key: "first_name", label: "First name", dataType: "text", targetObjectType: "contact" },
      ]),
    ),
  );
  return requests;
}

function renderList(filters: BarFilter[] = []) {
  const root = createRootRoute({
    component: () => <ConversationList parent={{ kind: "inbox", id: "ib_1" }} filters={filters} openId="cv_1" />,
  });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ["/"] }) });
  const client = createQueryClient();
  client.setDefaultOptions({ queries: { ...client.getDefaultOptions().queries, retry: false } });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
}

const list = () => screen.findByRole("list", { name: "Conversations" });
const scrollToEnd = (element: HTMLElement) => {
  const scroller = element.parentElement!;
  scroller.scrollTop = Number.parseFloat(element.style.height) - VIEW;
  fireEvent.scroll(scroller);
};

describe("the conversation list", () => {
  it("draws only the rows in view and reads the next page as the user scrolls to the end", async () => {
    const requests = serve();
    renderList();
    const items = await list();
    await waitFor(() => expect(within(items).getByRole("link", { name: /Caller 000/ })).toBeInTheDocument());
    expect(within(items).getByRole("link", { name: /Caller 001/ })).toHaveAttribute("aria-current", "page");
    expect(requests).toHaveLength(1);

    const pages = Math.ceil(conversations.length / CONVERSATION_PAGE_SIZE);
    for (let page = 2; page <= pages; page++) {
      scrollToEnd(items);
      await waitFor(() => expect(requests).toHaveLength(page));
      const read = Math.min(conversations.length, page * CONVERSATION_PAGE_SIZE);
      await waitFor(() => expect(items.style.height).toBe(`${read * ROW}px`));
      expect(within(items).getAllByRole("listitem").length).toBeLessThan(20);
    }
    const last = conversations[CONVERSATION_PAGE_SIZE - 1]!;
    expect(Object.fromEntries(requests[1]!)).toEqual({
      limit: String(CONVERSATION_PAGE_SIZE),
      before: last.lastMessageAt,
      beforeId: last.id,
    });
    scrollToEnd(items);
    await waitFor(() =>
      expect(within(items).getByRole("link", { name: new RegExp(firstName(conversations.length - 1)) })).toBeVisible(),
    );
    // The last page was short: the list has ended and nothing more is asked for.
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requests).toHaveLength(pages);
  });

  it("pages a filtered list on the service's filter", async () => {
    const requests = serve();
    renderList([{ id: "f", fieldId: "status", operator: "eq", value: "completed" }]);
    const items = await list();
    await waitFor(() => expect(within(items).getByRole("link", { name: /Caller 001/ })).toBeInTheDocument());
    expect(within(items).queryByRole("link", { name: /Caller 000/ })).not.toBeInTheDocument();
    scrollToEnd(items);
    await waitFor(() => expect(requests).toHaveLength(2));
    expect(requests.map((query) => query.get("status"))).toEqual(["completed", "completed"]);
  });

  it("offers to try a failed page again instead of asking for it over and over", async () => {
    let failing = true;
    const requests = serve((query) => failing && query.has("beforeId"));
    renderList();
    const items = await list();
    await waitFor(() => expect(within(items).getByRole("link", { name: /Caller 000/ })).toBeInTheDocument());
    scrollToEnd(items);
    const retry = await screen.findByRole("button", { name: "Try again" });
    expect(screen.getByText("Could not load more conversations.")).toBeInTheDocument();
    scrollToEnd(items);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(requests).toHaveLength(2);

    failing = false;
    await userEvent.click(retry);
    await waitFor(() => expect(items.style.height).toBe(`${2 * CONVERSATION_PAGE_SIZE * ROW}px`));
    expect(screen.queryByRole("button", { name: "Try again" })).not.toBeInTheDocument();
  });
});
