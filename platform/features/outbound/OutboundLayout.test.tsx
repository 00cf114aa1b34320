import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse, delay } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderOutboundRoutes } from "./test-routes";
import { API, serviceStandIn } from "@/components/testing/service";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { OutboundLayout } = await import("./OutboundLayout");

const server = serviceStandIn();
beforeEach(() => {
  toasts.length = 0;
});

function serve(status: string, options: { fail?: boolean; name?: string | null } = {}) {
  const outbound = { id: "ob_1", name: options.name === undefined ? "Spring renewals" : options.name, status };
  const patches: unknown[] = [];
  let release: () => void = () => {};
  const answered = new Promise<void>((resolve) => (release = resolve));
  server.use(
    http.get(`${API}/outbounds/ob_1`, () => HttpResponse.json(outbound)),
    http.patch(`${API}/outbounds/ob_1`, async ({ request }) => {
      const body = (await request.json()) as { status: string };
      patches.push(body);
      await answered;
      await delay(1);
      if (options.fail) return HttpResponse.json({ message: "nope" }, { status: 409 });
      outbound.status = body.status;
      return HttpResponse.json(outbound);
    }),
  );
  return { patches, release: () => release() };
}

// While a dialog is open the page under it is hidden from the accessibility tree.
const header = () => screen.getByRole("banner", { hidden: true });

describe("the outbound page's header", () => {
  it("publishes a draft after asking, showing it live at once", async () => {
    const service = serve("draft");
    renderOutboundRoutes("/outbound/ob_1/overview", { layout: OutboundLayout });
    expect(await within(await screen.findByRole("banner")).findByText("Draft")).toBeInTheDocument();
    const crumbs = within(header()).getByRole("navigation", { name: "Breadcrumb" });
    expect(within(crumbs).getByRole("link", { name: "Outbound" })).toHaveAttribute("href", "/outbound");
    expect(within(crumbs).getByText("Spring renewals")).toHaveAttribute("aria-current", "page");
    await userEvent.click(screen.getByRole("button", { name: "Publish" }));
    const dialog = await screen.findByRole("alertdialog", { name: "Publish Outbound" });
    expect(dialog).toHaveTextContent(
      "Publishing will make this outbound live. The agent will start reaching out to contacts based on your configured settings.",
    );
    await userEvent.click(within(dialog).getByRole("button", { name: "Publish" }));
    expect(await within(dialog).findByRole("button", { name: "Publishing..." })).toBeDisabled();
    // The badge follows before the service answers; the button waits.
    expect(within(header()).getByText("Live")).toBeInTheDocument();
    expect(within(header()).getByRole("button", { name: "Unpublish", hidden: true })).toBeDisabled();
    service.release();
    await waitFor(() => expect(toasts).toEqual(["Outbound published."]));
    expect(service.patches).toEqual([{ status: "published" }]);
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(within(header()).getByRole("button", { name: "Unpublish" })).toBeEnabled();
  });

  it("unpublishing a live outbound that fails goes back to what the service holds", async () => {
    const service = serve("published", { fail: true });
    renderOutboundRoutes("/outbound/ob_1/overview", { layout: OutboundLayout });
    await userEvent.click(await screen.findByRole("button", { name: "Unpublish" }));
    const dialog = await screen.findByRole("alertdialog", { name: "Unpublish Outbound" });
    expect(dialog).toHaveTextContent(
      "Unpublishing will pause the outbound. The agent will stop reaching out to new contacts, but will continue responding to ongoing conversations.",
    );
    await userEvent.click(within(dialog).getByRole("button", { name: "Unpublish" }));
    await waitFor(() => expect(within(header()).getByText("Draft")).toBeInTheDocument());
    service.release();
    await waitFor(() => expect(toasts).toEqual(["error: Failed to update status."]));
    expect(service.patches).toEqual([{ status: "draft" }]);
    await waitFor(() => expect(within(header()).getByText("Live")).toBeInTheDocument());
  });

  it("an archived outbound can be neither published nor unpublished", async () => {
    serve("archived", { name: null });
    renderOutboundRoutes("/outbound/ob_1/overview", { layout: OutboundLayout });
    expect(await within(await screen.findByRole("banner")).findByText("Archived")).toBeInTheDocument();
    expect(within(header()).getByText("Untitled Outbound")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Unpublish" })).toBeDisabled();
  });

  it("shows the three tabs as links, the open one marked", async () => {
    serve("draft");
    const { router } = renderOutboundRoutes("/outbound/ob_1/overview", { layout: OutboundLayout });
    const tabs = await screen.findByRole("navigation", { name: "Outbound sections" });
    const links = within(tabs).getAllByRole("link");
    expect(links.map((l) => [l.textContent, l.getAttribute("href")])).toEqual([
      ["Overview", "/outbound/ob_1/overview"],
      ["Conversations", "/outbound/ob_1/conversations"],
      ["Settings", "/outbound/ob_1/settings"],
    ]);
    expect(within(tabs).getByRole("link", { name: "Overview" })).toHaveAttribute("aria-current", "page");
    await userEvent.click(within(tabs).getByRole("link", { name: "Settings" }));
    await waitFor(() => expect(router.state.location.pathname).toBe("/outbound/ob_1/settings"));
    expect(within(tabs).getByRole("link", { name: "Settings" })).toHaveAttribute("aria-current", "page");
    expect(within(tabs).getByRole("link", { name: "Overview" })).not.toHaveAttribute("aria-current");
  });
});
