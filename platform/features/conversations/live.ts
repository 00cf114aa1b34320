// Keeps open conversation lists and timelines current: the mirror hears every new
// conversation and message as it happens, while the screens read the service through the
// query cache, whose answers would otherwise stay as they were until they go stale.
import { useEffect } from "react";
import { useQueryClient, type Query, type QueryClient } from "@tanstack/react-query";
import { onMirrorChanges, type MirrorChange } from "@/db/changes";

/** Changes within this time are read back in one go. */
export const LIVE_REFRESH_MS = 250;

const MESSAGE_TABLES = new Set([
  "conversationMessage",
  "channelCallMessage",
  "channelSmsMessage",
  "channelEmailMessage",
]);
const OWNER_COLUMNS = { inboxes: "inboxId", outbounds: "outboundId" } as const;

const textOf = (value: unknown) => (typeof value === "string" && value !== "" ? value : null);

/** The list or list item queries a cached answer of which holds one of these conversations. */
function holdsConversation(data: unknown, ids: ReadonlySet<string>): boolean {
  if (ids.size === 0 || !data || typeof data !== "object") return false;
  const items = "pages" in data && Array.isArray(data.pages) ? data.pages.flat() : [data];
  return items.some((item) => !!item && typeof item === "object" && ids.has((item as { id?: unknown }).id as string));
}

/**
 * Which cached queries a set of changes makes stale: a conversation's owner's lists (a new
 * or changed conversation), any list already showing a changed conversation, and the
 * messages of a conversation whose messages changed. Null when none can be.
 */
export function staleConversationQueries(
  changes: readonly MirrorChange[],
): ((query: Pick<Query, "queryKey" | "state">) => boolean) | null {
  const owners = { inboxes: new Set<string>(), outbounds: new Set<string>() };
  const conversations = new Set<string>();
  const withMessages = new Set<string>();
  for (const change of changes) {
    if (change.table === "conversation") {
      conversations.add(change.id);
      for (const root of ["inboxes", "outbounds"] as const) {
        const owner = textOf(change.data?.[OWNER_COLUMNS[root]]);
        if (owner) owners[root].add(owner);
      }
    } else if (MESSAGE_TABLES.has(change.table)) {
      const conversation = textOf(change.data?.conversationId);
      if (conversation) withMessages.add(conversation);
    }
  }
  if (conversations.size === 0 && withMessages.size === 0) return null;
  const shown = new Set([...conversations, ...withMessages]);
  return ({ queryKey, state }) => {
    const [root, id, part] = queryKey;
    if (typeof id !== "string") return false;
    if (root === "conversations") return part === "messages" && withMessages.has(id);
    if ((root !== "inboxes" && root !== "outbounds") || part !== "conversations") return false;
    return owners[root].has(id) || holdsConversation(state.data, shown);
  };
}

/**
 * Listens to the mirror for as long as it is called; the changes of a burst are gathered
 * and the queries they touch refetched once, soon after the first.
 */
export function watchConversations(queryClient: QueryClient, delay = LIVE_REFRESH_MS): () => void {
  let pending: MirrorChange[] = [];
  let timer: ReturnType<typeof setTimeout> | undefined;
  const flush = () => {
    timer = undefined;
    const predicate = staleConversationQueries(pending);
    pending = [];
    if (predicate) void queryClient.invalidateQueries({ predicate });
  };
  const off = onMirrorChanges((changes) => {
    pending.push(...changes);
    timer ??= setTimeout(flush, delay);
  });
  return () => {
    off();
    if (timer !== undefined) clearTimeout(timer);
  };
}

export function useLiveConversations() {
  const queryClient = useQueryClient();
  useEffect(() => watchConversations(queryClient), [queryClient]);
}
