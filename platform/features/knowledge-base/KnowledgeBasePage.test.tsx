import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { KnowledgeBasePage } from "./KnowledgeBasePage";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const stored = [
  {
    id: "kb_1",
    title: "Holiday hours",
    content: "Closed on public holidays.",
    expiresAt: "2026-12-31T00:00:00.000Z",
    status: "active",
    updatedAt: "2026-03-04T21:07:00.000Z",
    updatedByWorkspaceUserId: "wu_1",
  },
  {
    id: "kb_2",
    title: "Spring promotion",
    content: "Ten percent off.",
    expiresAt: "2026-04-01T00:00:00.000Z",
    status: "expired",
    updatedAt: "2026-03-04T21:07:00.000Z",
    updatedByWorkspaceUserId: "wu_1",
  },
];

function serve() {
  const sent: { method: string; path: string; body: unknown }[] = [];
  const record = async (request: Request) =>
    sent.push({ method: request.method, path: new URL(request.url).pathname, body: await request.json() });
  server.use(
    http.get(`${API}/knowledge-base`, ({ request }) => {
      expect(new URL(request.url).searchParams.get("includeExpired")).toBe("true");
      return HttpResponse.json(stored);
    }),
    http.get(`${API}/workspace/users`, () => HttpResponse.json([{ id: "wu_1", displayName: "Dana Demo" }])),
    // The date fields read the user's formats.
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({ dateFormat: "MM/DD/YYYY", timeFormat: "12h" })),
    http.post(`${API}/knowledge-base`, async ({ request }) => {
      await record(request);
      return HttpResponse.json({ id: "kb_3" });
    }),
    http.patch(`${API}/knowledge-base/:id`, async ({ request }) => {
      await record(request);
      return HttpResponse.json({});
    }),
    http.delete(`${API}/knowledge-base/:id`, ({ request }) => {
      sent.push({ method: "DELETE", path: new URL(request.url).pathname, body: null });
      return HttpResponse.json({ success: true });
    }),
  );
  return sent;
}

function renderPage() {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <KnowledgeBasePage />
    </QueryClientProvider>,
  );
}

describe("KnowledgeBasePage", () => {
  it("checks a new entry's fields, then sends it without an expiry date it was not given", async () => {
    const sent = serve();
    renderPage();
    await userEvent.click(await screen.findByRole("button", { name: "Add Entry" }));
    const form = screen.getByRole("form", { name: "New knowledge entry" });
    expect(screen.queryByRole("button", { name: "Add Entry" })).toBeNull();
    await userEvent.click(within(form).getByRole("button", { name: "Save changes" }));
    expect(within(form).getByText("Topic is required")).toBeInTheDocument();
    expect(within(form).getByText("Content is required")).toBeInTheDocument();
    expect(sent).toEqual([]);

    await userEvent.type(within(form).getByLabelText("Topic"), "  Parking ");
    await userEvent.type(within(form).getByLabelText("Content"), "Free parking behind the clinic.");
    await userEvent.click(within(form).getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(screen.queryByRole("form", { name: "New knowledge entry" })).toBeNull());
    expect(sent).toEqual([
      {
        method: "POST",
        path: "/knowledge-base",
        body: { title: "Parking", content: "Free parking behind the clinic." },
      },
    ]);
  });

  it("shows each entry's day and editor, dims expired ones, and clears an expiry with null", async () => {
    const sent = serve();
    renderPage();
    const entry = await screen.findByRole("form", { name: "Holiday hours" });
    expect(within(entry).getByText("Dec 31, 2026")).toBeInTheDocument();
    expect(within(entry).getByText(/^Updated .* by Dana Demo$/)).toBeInTheDocument();
    expect(screen.getByRole("form", { name: "Spring promotion" })).toHaveClass("opacity-60");
    expect(entry).not.toHaveClass("opacity-60");

    await userEvent.click(within(entry).getByRole("button", { name: "Clear expiry date" }));
    expect(within(entry).getByText("No expiry date")).toBeInTheDocument();
    await userEvent.click(within(entry).getByRole("button", { name: "Save changes" }));
    await waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      method: "PATCH",
      path: "/knowledge-base/kb_1",
      body: { title: "Holiday hours", content: "Closed on public holidays.", expiresAt: null },
    });
  });

  it("asks before deleting and names the topic", async () => {
    const sent = serve();
    renderPage();
    const entry = await screen.findByRole("form", { name: "Spring promotion" });
    await userEvent.click(within(entry).getByRole("button", { name: "Delete entry" }));
    const dialog = screen.getByRole("alertdialog", { name: "Delete knowledge entry" });
    expect(dialog).toHaveTextContent("Are you sure you want to delete Spring promotion? This action cannot be undone.");
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(sent).toEqual([{ method: "DELETE", path: "/knowledge-base/kb_2", body: null }]));
  });

  it("says so when a search finds nothing", async () => {
    serve();
    renderPage();
    await screen.findByRole("form", { name: "Holiday hours" });
    await userEvent.type(screen.getByRole("textbox", { name: "Search entries..." }), "valet");
    expect(screen.getByText("No entries match your search.")).toBeInTheDocument();
  });
});
