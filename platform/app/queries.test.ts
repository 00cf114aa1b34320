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
