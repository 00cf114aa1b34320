import { QueryClient } from "@tanstack/react-query";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { CONVERSATION_PAGE_SIZE } from "@/app/queries";
import { loadConversation, loadInboxConversations } from "./loaders";
import { conversationListQuery, listedItems } from "./parent";

const API = "http://127.0.0.1:4100";
const server = setupServer(
  http.get(`${API}/facets`, () => HttpResponse.json([])),
  http.get(`${API}/activities`, () => HttpResponse.json({ items: [] })),
  http.get(`${API}/workspace/users`, () => HttpResponse.json([])),
  http.get(`${API}/conversations/:id/messages`, () => HttpResponse.json([])),
  http.get(`${API}/inboxes/ib_1`, () => HttpResponse.json({ id: "ib_1", name: "Support" })),
);
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => server.resetHandlers());
afterAll(() => server.close());

const client = () => new QueryClient({ defaultOptions: { queries: { retry: false, staleTime: 60_000 } } });

const item = (id: string, lastMessageAt: string | null, createdAt = "2026-03-01T08:00:00.000Z") => ({
  id,
  contactId: "ct",
  lastMessageAt,
  createdAt,
});

/** An inbox whose list the service answers from `items`, a page at a time, recording each request. */
function inbox(items: () => ReturnType<typeof item>[]) {
  const requests: URLSearchParams[] = [];
  server.use(
    http.get(`${API}/inboxes/ib_1/conversations`, ({ request }) => {
      const query = new URL(request.url).searchParams;
      requests.push(query);
      const id = query.get("id");
      if (id) return HttpResponse.json(items().filter((candidate) => candidate.id === id));
      const beforeId = query.get("beforeId");
      const from = beforeId ? items().findIndex((candidate) => candidate.id === beforeId) + 1 : 0;
      return HttpResponse.json(items().slice(from, from + Number(query.get("limit"))));
    }),
  );
  return requests;
}

describe("conversation routes' loading", () => {
  it("reads the list a page at a time, each starting after the last item of the one before", async () => {
    const all = Array.from({ length: CONVERSATION_PAGE_SIZE + 3 }, (_, i) =>
      // The last ones have no message yet: they page by their creation.
      item(`cv_${i}`, i < CONVERSATION_PAGE_SIZE ? `2026-03-02T10:${String(59 - i).padStart(2, "0")}:00.000Z` : null),
    );
    const requests = inbox(() => all);
    const queryClient = client();
    const data = await queryClient.fetchInfiniteQuery({
      ...conversationListQuery({ kind: "inbox", id: "ib_1" }),
      pages: 3,
    });
    expect(data.pages.map((page) => page.length)).toEqual([CONVERSATION_PAGE_SIZE, 3]);
    expect(listedItems(data).map((conversation) => conversation.id)).toEqual(
      all.map((conversation) => conversation.id),
    );
    const last = all[CONVERSATION_PAGE_SIZE - 1]!;
    expect(requests.map((query) => Object.fromEntries(query))).toEqual([
      { limit: String(CONVERSATION_PAGE_SIZE) },
      { limit: String(CONVERSATION_PAGE_SIZE), before: last.lastMessageAt, beforeId: last.id },
    ]);
  });

  it("opens a conversation from the pages read, or asks for it by id and reads the list again", async () => {
    let items = [item("cv_old", "2026-03-02T10:00:00.000Z")];
    const requests = inbox(() => items);
    const queryClient = client();
    await loadInboxConversations(queryClient, "ib_1");
    await loadConversation(queryClient, { kind: "inbox", id: "ib_1" }, "cv_old");
    expect(requests).toHaveLength(1);

    items = [item("cv_new", "2026-03-02T11:00:00.000Z"), ...items];
    await loadConversation(queryClient, { kind: "inbox", id: "ib_1" }, "cv_new");
    expect(requests.map((query) => query.get("id"))).toEqual([null, "cv_new"]);
    expect(queryClient.getQueryData(["inboxes", "ib_1", "conversations", { id: "cv_new" }])).toMatchObject({
      id: "cv_new",
    });
    expect(queryClient.getQueryState(["inboxes", "ib_1", "conversations", {}])?.isInvalidated).toBe(true);
    expect(queryClient.getQueryData(["conversations", "cv_new", "messages"])).toEqual([]);
  });

  it("reads a conversation the list does not hold as absent, without its messages", async () => {
    inbox(() => []);
    const queryClient = client();
    await loadConversation(queryClient, { kind: "inbox", id: "ib_1" }, "cv_missing");
    expect(queryClient.getQueryData(["inboxes", "ib_1", "conversations", { id: "cv_missing" }])).toBeNull();
    expect(queryClient.getQueryData(["conversations", "cv_missing", "messages"])).toBeUndefined();
  });

  it("answers not found for an inbox the service does not have", async () => {
    server.use(http.get(`${API}/inboxes/ib_gone`, () => HttpResponse.json({ message: "Not found" }, { status: 404 })));
    await expect(loadInboxConversations(client(), "ib_gone")).rejects.toMatchObject({ isNotFound: true });
  });
});
