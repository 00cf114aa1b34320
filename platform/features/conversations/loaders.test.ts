import { QueryClient } from "@tanstack/react-query";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { loadConversation, loadInboxConversations } from "./loaders";

const API = "http://127.0.0.1:4100";
const server = setupServer(
  http.get(`${API}/facets`, () => HttpResponse.json([])),
  http.get(`${API}/activities`, () => HttpResponse.json({ items: [] })),
  http.get(`${API}/workspace/users`, () => HttpResponse.json([])),
  http.get(`${API}/conversations/:id/messages`, () => HttpResponse.json([])),
);
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

const client = () => new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 60_000 } } });

describe("conversation routes' loading", () => {
  it("reads the list again for a conversation newer than the cached one", async () => {
    let reads = 0;
    server.use(
      http.get(`${API}/inboxes/ib_1/conversations`, () => {
        reads += 1;
        return HttpResponse.json(
          reads === 1
            ? [{ id: "cv_old", contactId: "ct" }]
            : [
                { id: "cv_new", contactId: "ct" },
                { id: "cv_old", contactId: "ct" },
              ],
        );
      }),
    );
    const queryClient = client();
    await loadConversation(queryClient, { kind: "inbox", id: "ib_1" }, "cv_old");
    expect(reads).toBe(1);
    await loadConversation(queryClient, { kind: "inbox", id: "ib_1" }, "cv_new");
    expect(reads).toBe(2);
    const cached = queryClient.getQueryData(["inboxes", "ib_1", "conversations", {}]) as { id: string }[];
    expect(cached.map((item) => item.id)).toEqual(["cv_new", "cv_old"]);
    expect(queryClient.getQueryData(["conversations", "cv_new", "messages"])).toEqual([]);
  });

  it("gives up after one more read when the conversation is not there", async () => {
    let reads = 0;
    server.use(
      http.get(`${API}/inboxes/ib_1/conversations`, () => {
        reads += 1;
        return HttpResponse.json([]);
      }),
    );
    await loadConversation(client(), { kind: "inbox", id: "ib_1" }, "cv_missing");
    expect(reads).toBe(2);
  });

  it("answers not found for an inbox the service does not have", async () => {
    server.use(http.get(`${API}/inboxes/ib_gone`, () => HttpResponse.json({ message: "Not found" }, { status: 404 })));
    await expect(loadInboxConversations(client(), "ib_gone")).rejects.toMatchObject({ isNotFound: true });
  });
});
