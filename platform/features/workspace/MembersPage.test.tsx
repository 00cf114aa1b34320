import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { MembersPage } from "./MembersPage";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const member = { id: "m_1", role: "owner", createdAt: "2026-01-02T00:00:00Z", user: { id: "u_1", email: "a@x.io" } };

function serve(fullOrganization: () => Response) {
  const calls = { count: 0 };
  server.use(
    http.get(`${API}/auth/get-session`, () =>
      HttpResponse.json({ user: { id: "u_1", name: "A", email: "a@x.io" }, session: { id: "s", token: "t" } }),
    ),
    http.get(`${API}/auth/organization/get-active-member`, () => HttpResponse.json({ id: "m_1", role: "owner" })),
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ id: "wp", data: {} })),
    http.get(`${API}/auth/organization/get-full-organization`, () => {
      calls.count++;
      return fullOrganization();
    }),
  );
  return calls;
}

function renderPage() {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <MembersPage />
    </QueryClientProvider>,
  );
}

describe("MembersPage when the member list fails", () => {
  it("shows an error with a way to try again, never the empty state", async () => {
    let failing = true;
    const calls = serve(() =>
      failing ? HttpResponse.json({ message: "Boom" }, { status: 500 }) : HttpResponse.json({ members: [member] }),
    );
    renderPage();
    expect(await screen.findByRole("alert", {}, { timeout: 4000 })).toHaveTextContent("Couldn't load this list.");
    expect(calls.count).toBe(2);
    expect(screen.queryByText("No members found.")).toBeNull();

    failing = false;
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(screen.getByText("a@x.io")).toBeInTheDocument());
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("shows the empty state for a list that is really empty", async () => {
    serve(() => HttpResponse.json({ members: [] }));
    renderPage();
    expect(await screen.findByText("No members found.")).toBeInTheDocument();
  });
});
