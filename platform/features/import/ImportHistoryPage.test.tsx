import { createRootRoute, createRoute } from "@tanstack/react-router";
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { contactImportSearch } from "@/app/search";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(`success: ${m}`) },
}));
const { ImportHistoryPage } = await import("./ImportHistoryPage");

// The first screen of a file waits for its code to load; a busy machine takes longer than a second.
configure({ asyncUtilTimeout: 5000 });

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const hourAgo = new Date(Date.now() - 3_600_000).toISOString();
const imports = [
  ["imp_map", "mapping.csv", "pending_mapping", 12],
  ["imp_rev", "2024-01-05.csv", "pending_review", 3],
  ["imp_run", "running.csv", "processing", 100000],
  ["imp_done", "done.csv", "completed", 40],
  ["imp_fail", "failed.csv", "failed", 2],
  ["imp_stop", "stopped.csv", "cancelled", 7],
  ["imp_odd", "odd.csv", "queued_elsewhere", 1],
].map(([id, fileName, status, totalRows]) => ({
  id,
  fileName,
  status,
  totalRows,
  targetObjectType: "contact",
  createdAt: hourAgo,
}));

function serve(options: { cancelFails?: boolean } = {}) {
  const seen = { listQueries: [] as string[], cancelled: [] as string[] };
  server.use(
    http.get(`${API}/imports`, ({ request }) => {
      seen.listQueries.push(new URL(request.url).search);
      return HttpResponse.json(imports);
    }),
    http.post(`${API}/imports/:id/cancel`, ({ params }) => {
      seen.cancelled.push(params.id as string);
      if (options.cancelFails) return HttpResponse.json({ message: "Already finished" }, { status: 409 });
      return HttpResponse.json({ import: { id: params.id, status: "cancelled" } });
    }),
  );
  return seen;
}

function renderHistory() {
  const root = createRootRoute();
  const page = createRoute({
    getParentRoute: () => root,
    path: "settings/import-history",
    component: ImportHistoryPage,
  });
  const wizard = createRoute({
    getParentRoute: () => root,
    path: "contacts/import",
    validateSearch: contactImportSearch,
    component: () => <p>wizard</p>,
  });
  return renderRoutes(root.addChildren([page, wizard]), { path: "/settings/import-history" }).router;
}

const rowOf = (fileName: string) => screen.getByRole("cell", { name: fileName }).closest("tr")!;

describe("Import history", () => {
  it("lists the last 50 imports with their type, status, rows and age; only unfinished ones have a menu", async () => {
    const seen = serve();
    renderHistory();
    expect(await screen.findByRole("heading", { name: "Import history" })).toBeInTheDocument();
    expect(screen.getByText("View past and in-progress data imports.")).toBeInTheDocument();
    await screen.findByRole("cell", { name: "mapping.csv" });
    expect(seen.listQueries).toEqual(["?limit=50"]);
    const rows = screen.getAllByRole("row").slice(1);
    expect(
      rows.map((row) =>
        within(row)
          .getAllByRole("cell")
          .slice(0, 5)
          .map((c) => c.textContent),
      ),
    ).toEqual([
      ["mapping.csv", "Contacts", "Mapping", "12", "about 1 hour ago"],
      ["2024-01-05.csv", "Contacts", "Review", "3", "about 1 hour ago"],
      ["running.csv", "Contacts", "Processing", "100,000", "about 1 hour ago"],
      ["done.csv", "Contacts", "Completed", "40", "about 1 hour ago"],
      ["failed.csv", "Contacts", "Failed", "2", "about 1 hour ago"],
      ["stopped.csv", "Contacts", "Cancelled", "7", "about 1 hour ago"],
      ["odd.csv", "Contacts", "queued_elsewhere", "1", "about 1 hour ago"],
    ]);
    const menus = screen.getAllByRole("button", { name: /^Open actions for / });
    expect(menus.map((b) => b.getAttribute("aria-label"))).toEqual([
      "Open actions for mapping.csv",
      "Open actions for 2024-01-05.csv",
      "Open actions for running.csv",
    ]);
  });

  it.each([
    ["mapping.csv", ["Resume import", "Cancel import"]],
    ["2024-01-05.csv", ["Resume import", "Cancel import"]],
    ["running.csv", ["Cancel import"]],
  ])("%s offers %j", async (fileName, items) => {
    serve();
    renderHistory();
    await screen.findByRole("cell", { name: fileName });
    await userEvent.setup().click(within(rowOf(fileName)).getByRole("button"));
    expect((await screen.findAllByRole("menuitem")).map((item) => item.textContent)).toEqual(items);
  });

  it("resumes an import in the wizard", async () => {
    serve();
    const router = renderHistory();
    const user = userEvent.setup();
    await screen.findByRole("cell", { name: "2024-01-05.csv" });
    await user.click(within(rowOf("2024-01-05.csv")).getByRole("button"));
    await user.click(await screen.findByRole("menuitem", { name: "Resume import" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/contacts/import"));
    expect(router.state.location.search).toEqual({ importId: "imp_rev" });
  });

  it.each([
    [{}, "success: Import cancelled", 2],
    [{ cancelFails: true }, "error: Failed to cancel import", 1],
  ])("cancels a running import (%j)", async (options, toast, listReads) => {
    const seen = serve(options);
    renderHistory();
    const user = userEvent.setup();
    await screen.findByRole("cell", { name: "running.csv" });
    await user.click(within(rowOf("running.csv")).getByRole("button"));
    await user.click(await screen.findByRole("menuitem", { name: "Cancel import" }));
    await waitFor(() => expect(toasts).toEqual([toast]));
    expect(seen.cancelled).toEqual(["imp_run"]);
    // A cancelled import is read again; a refused cancel changes nothing.
    await waitFor(() => expect(seen.listQueries).toHaveLength(listReads));
  });
});
