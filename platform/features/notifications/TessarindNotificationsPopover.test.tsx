import { QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { TessarindNotificationsPopover } from "./TessarindNotificationsPopover";
import type { AppNotification } from "./notifications";

const API = "http://127.0.0.1:4100";
const server = setupServer();
let requests: string[] = [];
let items: AppNotification[] = [];
let unread = 0;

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
  requests = [];
  server.use(
    http.get(`${API}/notifications/unread-count`, () => HttpResponse.json({ count: unread })),
    http.get(`${API}/notifications`, () => {
      requests.push("GET /notifications");
      return HttpResponse.json({ items });
    }),
    http.patch(`${API}/notifications/:id/read`, ({ params }) => {
      requests.push(`read ${String(params.id)}`);
      return HttpResponse.json({});
    }),
    http.patch(`${API}/notifications/read-all`, () => {
      requests.push("read-all");
      return HttpResponse.json({});
    }),
    http.delete(`${API}/notifications/:id`, ({ params }) => {
      requests.push(`delete ${String(params.id)}`);
      return HttpResponse.json({});
    }),
  );
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const note = (over: Partial<AppNotification>): AppNotification => ({
  id: "ntf_1",
  type: "contact_assigned",
  title: "Contact assigned to you",
  body: "Hedda Lind",
  href: "/contacts/ct_1",
  relatedEntityType: "contact",
  relatedEntityId: "ct_1",
  read: false,
  actorWorkspaceUserId: "wu_2",
  createdAt: new Date().toISOString(),
  ...over,
});

function renderBell(path = "/contacts?page=2") {
  const root = createRootRoute({
    component: () => (
      <>
        <TessarindNotificationsPopover entryClass={() => ""} />
        <Outlet />
      </>
    ),
  });
  const leaf = (p: string) => createRoute({ getParentRoute: () => root, path: p, component: () => null });
  const router = createRouter({
    routeTree: root.addChildren([leaf("contacts"), leaf("contacts/$id"), leaf("schedules")]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

const bell = () => screen.findByRole("button", { name: /^Notifications/ });
const entry = (text: string) => screen.getByText(text).closest<HTMLElement>("li")!;
const INTERACTIVE =
  "a[href], button, input, select, textarea, [role=button], [role=link], [tabindex]:not([tabindex='-1'])";

describe("notifications popover", () => {
  it("shows 9+ above nine and loads the list only once opened", async () => {
    unread = 12;
    items = [note({})];
    renderBell();
    const counted = await screen.findByRole("button", { name: "Notifications, 12 unread" });
    expect(within(counted).getByText("9+")).toBeInTheDocument();
    expect(requests).toEqual([]);
    await userEvent.click(await bell());
    expect(await screen.findByText("Contact assigned to you")).toBeInTheDocument();
    expect(requests).toEqual(["GET /notifications"]);
  });

  it("marks read and deletes from the row's buttons without opening the entry", async () => {
    unread = 1;
    items = [note({})];
    const router = renderBell();
    await userEvent.click(await bell());
    await screen.findByText("Contact assigned to you");
    await userEvent.click(within(entry("Contact assigned to you")).getByRole("button", { name: "Mark as read" }));
    await userEvent.click(within(entry("Contact assigned to you")).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(requests).toContain("delete ntf_1"));
    expect(requests).toContain("read ntf_1");
    expect(router.state.location.pathname).toBe("/contacts");
    expect(screen.getByRole("dialog", { name: "Notifications" })).toBeInTheDocument();
  });

  it("opens an unread appointment on the schedules page, keeps the search and stays open", async () => {
    unread = 1;
    items = [
      note({
        id: "ntf_apt",
        title: "Meeting booked",
        href: null,
        relatedEntityType: "appointment",
        relatedEntityId: "apt_1",
      }),
    ];
    const router = renderBell();
    await userEvent.click(await bell());
    await userEvent.click(await screen.findByText("Meeting booked"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/schedules"));
    expect(router.state.location.search).toEqual({ page: 2, detailId: "apt_1", detailObject: "appointment" });
    expect(requests).toContain("read ntf_apt");
    expect(screen.getByRole("dialog", { name: "Notifications" })).toBeInTheDocument();
  });

  it("does nothing for a read entry that leads nowhere, and closes after following a link", async () => {
    unread = 0;
    items = [
      note({ id: "ntf_quiet", title: "Task reminder", href: null, relatedEntityType: null, read: true }),
      note({ id: "ntf_link", title: "Contact updated", read: true }),
    ];
    const router = renderBell();
    await userEvent.click(await bell());
    expect(screen.queryByRole("button", { name: "Mark all as read" })).not.toBeInTheDocument();
    await userEvent.click(await screen.findByText("Task reminder"));
    expect(router.state.location.pathname).toBe("/contacts");
    expect(requests).toEqual(["GET /notifications"]);
    await userEvent.click(screen.getByText("Contact updated"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/contacts/ct_1"));
    expect(screen.queryByRole("dialog", { name: "Notifications" })).not.toBeInTheDocument();
  });

  it("keeps each entry's link apart from its buttons, so every control has a name of its own", async () => {
    unread = 2;
    items = [
      note({ id: "ntf_link", title: "Contact assigned to you", body: "Hedda Lind" }),
      note({ id: "ntf_quiet", title: "Task reminder", body: null, href: null, relatedEntityType: null }),
    ];
    renderBell();
    await userEvent.click(await bell());
    const popover = await screen.findByRole("dialog", { name: "Notifications" });
    await screen.findByText("Task reminder");
    for (const control of popover.querySelectorAll(INTERACTIVE)) {
      expect(control.parentElement?.closest(INTERACTIVE), control.outerHTML).toBeNull();
    }
    const linked = within(entry("Contact assigned to you"));
    expect(linked.getByRole("link", { name: /^Unread: Contact assigned to you Hedda Lind/ })).toHaveAttribute(
      "href",
      "/contacts/ct_1",
    );
    expect(linked.getByRole("button", { name: "Delete" })).toBeInTheDocument();
    expect(within(entry("Task reminder")).getByRole("button", { name: /^Unread: Task reminder/ })).toBeInTheDocument();

    // The entry's own button is reached by keyboard before its row's buttons.
    const nowhere = within(entry("Task reminder")).getByRole("button", { name: /^Unread: Task reminder/ });
    nowhere.focus();
    await userEvent.keyboard("{Enter}");
    await waitFor(() => expect(requests).toContain("read ntf_quiet"));
    expect(requests).not.toContain("delete ntf_quiet");
  });

  it("shows All caught up! when there is nothing", async () => {
    unread = 0;
    items = [];
    renderBell();
    await userEvent.click(await bell());
    expect(await screen.findByText("All caught up!")).toBeInTheDocument();
    expect(await bell()).toHaveAccessibleName("Notifications");
    expect(within(await bell()).queryByText(/^\d+\+?$/)).not.toBeInTheDocument();
  });
});
