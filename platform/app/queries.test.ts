import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { ServiceError } from "@/app/api";
import { queries } from "@/app/queries";
import { createQueryClient } from "@/app/query-client";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

/** Answers every call to `path` with the next status of `statuses` (the last one repeats). */
function answer(path: string, statuses: number[], body: object | null) {
  const calls = { count: 0 };
  server.use(
    http.get(`${API}${path}`, () => {
      const status = statuses[Math.min(calls.count, statuses.length - 1)];
      calls.count++;
      return status === 200 ? HttpResponse.json(body) : HttpResponse.json({ message: "Boom" }, { status });
    }),
  );
  return calls;
}

describe("query table fetches", () => {
  it.each([
    { name: "a list that fails", path: "/views", options: () => queries.views.get(undefined) },
    { name: "a record read that fails", path: "/tasks/t_1", options: () => queries.tasks.detail("t_1") },
    { name: "a workspace list that fails", path: "/auth/organization/list", options: () => queries.workspace.get() },
  ])("$name raises the service error after one retry", async ({ path, options }) => {
    const calls = answer(path, [500], []);
    const client = createQueryClient();
    const error = await client.fetchQuery(options() as never).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ServiceError);
    expect((error as ServiceError).status).toBe(500);
    expect(calls.count).toBe(2);
  });

  it("recovers when the retry succeeds", async () => {
    const calls = answer("/views", [503, 200], [{ id: "v_1" }]);
    const client = createQueryClient();
    expect(await client.fetchQuery(queries.views.get(undefined))).toEqual([{ id: "v_1" }]);
    expect(calls.count).toBe(2);
  });

  it("reads a missing record as absent without retrying", async () => {
    const calls = answer("/tasks/t_9", [404], null);
    const client = createQueryClient();
    expect(await client.fetchQuery(queries.tasks.detail("t_9"))).toBeNull();
    expect(calls.count).toBe(1);
  });

  it("keeps an empty list distinct from a failure", async () => {
    answer("/views", [200], null);
    expect(await createQueryClient().fetchQuery(queries.views.get(undefined))).toEqual([]);
  });
});

describe("import queries", () => {
  it.each([
    {
      name: "the detail",
      path: "/imports/imp_1",
      options: () => queries.imports.detail("imp_1"),
      body: { import: { id: "imp_1", createdAt: "2026-05-01T08:30:00Z" }, columns: [{ columnHeader: "2024-01-05" }] },
    },
    {
      name: "the preview",
      path: "/imports/imp_1/preview",
      options: () => queries.imports.preview("imp_1"),
      body: { rows: [{ cells: [{ importColumnId: "col_1", rawValue: "2024-01-05T09:00:00Z" }] }] },
    },
    {
      name: "a column's values",
      path: "/imports/imp_1/columns/col_1/values",
      options: () => queries.imports.columnValues("imp_1", "col_1"),
      body: { column: { columnHeader: "Born" }, values: [{ rawValue: "05/01/2024", rowCount: 2 }] },
    },
    {
      name: "the history",
      path: "/imports",
      options: () => queries.imports.get({ limit: 50 }),
      body: [{ id: "imp_1", fileName: "2024-01-05", createdAt: "2026-05-01T08:30:00Z" }],
    },
  ])("$name reads the file's text as it was written", async ({ path, options, body }) => {
    answer(path, [200], body);
    expect(await createQueryClient().fetchQuery(options() as never)).toEqual(body);
  });

  it("the preview asks for 20 rows", async () => {
    let limit: string | null = null;
    server.use(
      http.get(`${API}/imports/imp_1/preview`, ({ request }) => {
        limit = new URL(request.url).searchParams.get("limit");
        return HttpResponse.json({ rows: [] });
      }),
    );
    await createQueryClient().fetchQuery(queries.imports.preview("imp_1"));
    expect(limit).toBe("20");
  });
});
