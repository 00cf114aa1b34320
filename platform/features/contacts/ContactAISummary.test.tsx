import { QueryClientProvider } from "@tanstack/react-query";
import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { API, serviceStandIn } from "@/components/testing/service";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { ContactAISummary } = await import("./ContactAISummary");
const { summaryPending } = await import("./hooks");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

function renderSummary(aiSummary: string | null) {
  const user = userEvent.setup();
  const clipboard = vi.fn(async (_text: string) => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText: clipboard }, configurable: true });
  const { container } = render(
    <QueryClientProvider client={createQueryClient()}>
      <ContactAISummary contact={{ id: "ct_1", aiSummary }} />
    </QueryClientProvider>,
  );
  return { user, clipboard, container };
}
const openMenu = (user: ReturnType<typeof userEvent.setup>) =>
  user.click(screen.getByRole("button", { name: "Summary actions" }));

describe("contact summary", () => {
  it("renders Markdown but never the HTML or script links inside it", () => {
    const { container } = renderSummary(
      [
        "**Ada Lovelace** · Customer",
        "",
        "- Email: ada@example.com",
        '- <img src=x onerror="window.hacked=1"> <script>window.hacked=1</script>',
        "- [site](javascript:window.hacked=1) and [docs](https://example.com/docs)",
      ].join("\n"),
    );
    expect(container.querySelector("strong")).toHaveTextContent("Ada Lovelace");
    expect(container.querySelectorAll("li")).toHaveLength(3);
    expect(container.querySelector("img, script, [onerror]")).toBeNull();
    const links = [...container.querySelectorAll("a")].map((a) => a.getAttribute("href") ?? "");
    expect(links).toContain("https://example.com/docs");
    expect(links.some((href) => href.toLowerCase().startsWith("javascript:"))).toBe(false);
    expect((window as { hacked?: number }).hacked).toBeUndefined();
  });

  it('shows "No summary", offers Generate and queues one on the service', async () => {
    const requests: string[] = [];
    server.use(
      http.post(`${API}/contacts/:id/generate-summary`, async ({ params, request }) => {
        requests.push(`${params.id} ${await request.text()}`);
        return HttpResponse.json({ success: true });
      }),
    );
    const { user } = renderSummary(null);
    expect(screen.getByText("No summary")).toBeInTheDocument();
    await openMenu(user);
    expect(screen.getByRole("menuitem", { name: "Copy" })).toHaveAttribute("data-disabled");
    await user.click(screen.getByRole("menuitem", { name: "Generate" }));
    await waitFor(() => expect(toasts).toEqual(["Summary generation queued"]));
    expect(requests).toEqual(["ct_1 "]);
  });

  it("reports a refused request", async () => {
    server.use(
      http.post(`${API}/contacts/:id/generate-summary`, () =>
        HttpResponse.json({ message: "Contact not found." }, { status: 404 }),
      ),
    );
    const { user } = renderSummary("Old summary");
    await openMenu(user);
    await user.click(screen.getByRole("menuitem", { name: "Regenerate" }));
    await waitFor(() => expect(toasts).toEqual(["error: Failed to queue summary generation"]));
  });

  it("copies the raw Markdown, not the rendered text", async () => {
    const { user, clipboard } = renderSummary("**Ada** prefers *mornings*");
    await openMenu(user);
    await user.click(screen.getByRole("menuitem", { name: "Copy" }));
    await waitFor(() => expect(toasts).toEqual(["Copied to clipboard"]));
    expect(clipboard).toHaveBeenCalledWith("**Ada** prefers *mornings*");
  });
});

describe("waiting for a queued summary", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  it.each([
    ["queued a moment ago", { contactAgentStatus: "queued", updatedAt: "2026-03-01T11:59:58Z" }, true],
    [
      "queued long ago (a lost request is not waited for forever)",
      { contactAgentStatus: "queued", updatedAt: "2026-03-01T11:50:00Z" },
      false,
    ],
    ["written", { contactAgentStatus: "idle", updatedAt: "2026-03-01T11:59:58Z" }, false],
    ["no contact", null, false],
  ])("%s", (_case, contact, pending) => {
    expect(summaryPending(contact && { id: "ct_1", ...contact }, now)).toBe(pending);
  });
});
