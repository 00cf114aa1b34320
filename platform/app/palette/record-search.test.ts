import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { searchRecords } from "./record-search";
import { runDeferred } from "./TessarindSearch";

const API = "http://127.0.0.1:4100";
const requests: URL[] = [];
const server = setupServer();

beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  server.resetHandlers();
  requests.length = 0;
});
afterAll(() => server.close());

function serve(definitions: Record<string, { id: string; key: string }[]>, rows: Record<string, unknown[]>) {
  server.use(
    http.get(`${API}/facets`, ({ request }) => {
      const url = new URL(request.url);
      return HttpResponse.json(definitions[url.searchParams.get("targetObjectType") ?? ""] ?? []);
    }),
    http.get(`${API}/contacts`, ({ request }) => {
      requests.push(new URL(request.url));
      return HttpResponse.json({ items: rows.contacts ?? [], pageInfo: {} });
    }),
    http.get(`${API}/opportunities`, ({ request }) => {
      requests.push(new URL(request.url));
      return HttpResponse.json({ items: rows.opportunities ?? [], pageInfo: {} });
    }),
  );
}

describe("palette record search", () => {
  it("asks for five of each kind by the right field with a like pattern, labelled by that field or the id", async () => {
    serve(
      {
        contact: [
          { id: "fd_last", key: "last_name" },
          { id: "fd_first", key: "first_name" },
        ],
        opportunity: [{ id: "fd_name", key: "name" }],
      },
      {
        contacts: [
          { id: "con_1", facetValues: [{ facetDefinitionId: "fd_first", valueText: "Alice" }] },
          { id: "con_2", facetValues: [{ facetDefinitionId: "fd_last", valueText: "Alder" }] },
        ],
        opportunities: [{ id: "opp_1", facetValues: [{ facetDefinitionId: "fd_name", valueText: "Alpine deal" }] }],
      },
    );
    const result = await searchRecords(createQueryClient(), "  al ");
    expect(result).toEqual({
      contacts: [
        { id: "con_1", label: "Alice" },
        { id: "con_2", label: "con_2" },
      ],
      opportunities: [{ id: "opp_1", label: "Alpine deal" }],
    });
    const contacts = requests.find((u) => u.pathname === "/contacts")!;
    expect(contacts.searchParams.get("limit")).toBe("5");
    expect(JSON.parse(contacts.searchParams.get("facetFilters")!)).toEqual([
      { facetDefinitionId: "fd_first", operator: "like", value: "%al%" },
    ]);
    const opportunities = requests.find((u) => u.pathname === "/opportunities")!;
    expect(JSON.parse(opportunities.searchParams.get("facetFilters")!)[0].facetDefinitionId).toBe("fd_name");
  });

  it("searches no kind whose field definition is missing", async () => {
    serve(
      { contact: [{ id: "fd_email", key: "email" }], opportunity: [{ id: "fd_name", key: "name" }] },
      { opportunities: [] },
    );
    const result = await searchRecords(createQueryClient(), "x");
    expect(result.contacts).toEqual([]);
    expect(requests.map((u) => u.pathname)).toEqual(["/opportunities"]);
  });

  it("a failing lookup yields no results instead of an error", async () => {
    server.use(http.get(`${API}/facets`, () => HttpResponse.json({ message: "boom" }, { status: 500 })));
    await expect(searchRecords(createQueryClient(), "x")).resolves.toEqual({ contacts: [], opportunities: [] });
  });
});

describe("running a chosen action", () => {
  it("runs on a later turn and reports a failure to the console", async () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("nope");
    const run = vi.fn(() => {
      throw failure;
    });
    runDeferred({ id: "x", title: "X", run });
    expect(run).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(run).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith("Failed to run command action", failure);
    vi.useRealTimers();
    error.mockRestore();
  });
});
