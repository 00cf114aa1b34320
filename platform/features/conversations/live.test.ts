import { QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it, vi } from "vitest";
import { announceMirrorChanges, type MirrorChange } from "@/db/changes";
import { LIVE_REFRESH_MS, watchConversations } from "./live";

const pages = (...ids: string[]) => ({ pages: [ids.map((id) => ({ id, contactId: "ct" }))], pageParams: [null] });

/** A cache as the conversation screens leave it: two inboxes' lists, an outbound's, an open conversation. */
function cache() {
  const client = new QueryClient();
  const keys: Record<string, unknown[]> = {
    "inbox 1": ["inboxes", "ib_1", "conversations", {}],
    "inbox 1 filtered": ["inboxes", "ib_1", "conversations", { status: "active" }],
    "inbox 1 item": ["inboxes", "ib_1", "conversations", { id: "cv_1" }],
    "inbox 2": ["inboxes", "ib_2", "conversations", {}],
    outbound: ["outbounds", "ob_1", "conversations", {}],
    "inbox 1 receivers": ["inboxes", "ib_1", "receivers"],
    "cv_1 messages": ["conversations", "cv_1", "messages"],
    "cv_2 messages": ["conversations", "cv_2", "messages"],
  };
  client.setQueryData(keys["inbox 1"]!, pages("cv_1"));
  client.setQueryData(keys["inbox 1 filtered"]!, pages());
  client.setQueryData(keys["inbox 1 item"]!, { id: "cv_1", contactId: "ct" });
  client.setQueryData(keys["inbox 2"]!, pages("cv_2"));
  client.setQueryData(keys.outbound!, pages("cv_3"));
  client.setQueryData(keys["inbox 1 receivers"]!, []);
  client.setQueryData(keys["cv_1 messages"]!, []);
  client.setQueryData(keys["cv_2 messages"]!, []);
  const stale = () =>
    Object.entries(keys)
      .filter(([, key]) => client.getQueryState(key)?.isInvalidated)
      .map(([name]) => name);
  return { client, stale };
}

const conversation = (id: string, owner: Record<string, string> | null): MirrorChange => ({
  table: "conversation",
  id,
  data: owner && { id, ...owner },
});
const message = (table: string, conversationId: string): MirrorChange => ({
  table,
  id: `${table}-1`,
  data: { conversationId },
});

afterEach(() => vi.useRealTimers());

describe("conversation screens following the mirror", () => {
  it.each<[string, MirrorChange[], string[]]>([
    [
      "a new conversation refreshes every list of its inbox",
      [conversation("cv_new", { inboxId: "ib_1" })],
      ["inbox 1", "inbox 1 filtered", "inbox 1 item"],
    ],
    [
      "a new outbound conversation refreshes the outbound's lists",
      [conversation("cv_9", { outboundId: "ob_1" })],
      ["outbound"],
    ],
    [
      "a message refreshes the lists showing its conversation and its timeline",
      [message("conversationMessage", "cv_1")],
      ["inbox 1", "inbox 1 item", "cv_1 messages"],
    ],
    [
      "a text's delivery refreshes its timeline too",
      [message("channelSmsMessage", "cv_2")],
      ["inbox 2", "cv_2 messages"],
    ],
    ["a deleted conversation leaves the lists that show it", [conversation("cv_3", null)], ["outbound"]],
    ["other records change nothing", [{ table: "contact", id: "ct", data: { id: "ct", inboxId: "ib_1" } }], []],
  ])("%s", async (_name, changes, expected) => {
    vi.useFakeTimers();
    const { client, stale } = cache();
    const stop = watchConversations(client);
    announceMirrorChanges(changes);
    await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS);
    stop();
    expect(stale()).toEqual(expected);
  });

  it("reads a burst of changes back once, and stops listening when the screen goes", async () => {
    vi.useFakeTimers();
    const { client } = cache();
    const invalidate = vi.spyOn(client, "invalidateQueries");
    const stop = watchConversations(client);
    announceMirrorChanges([conversation("cv_a", { inboxId: "ib_1" })]);
    await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS / 2);
    announceMirrorChanges([message("conversationMessage", "cv_a")]);
    expect(invalidate).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS / 2);
    expect(invalidate).toHaveBeenCalledTimes(1);

    announceMirrorChanges([conversation("cv_b", { inboxId: "ib_1" })]);
    stop();
    await vi.advanceTimersByTimeAsync(LIVE_REFRESH_MS);
    expect(invalidate).toHaveBeenCalledTimes(1);
  });
});
