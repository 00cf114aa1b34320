// A conversation list belongs to an inbox or to an outbound; the screens take either.
import type { QueryClient } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import type { ConversationFilterObject, ConversationListItem } from "./conversations";

export type ConversationParent = { kind: "inbox"; id: string } | { kind: "outbound"; id: string };

/** The parent's list under a filter object, a page at a time. */
export function conversationListQuery(parent: ConversationParent, filter: ConversationFilterObject = {}) {
  return parent.kind === "inbox"
    ? queries.inboxes.conversations(parent.id, filter)
    : queries.outbounds.conversations(parent.id, filter);
}

/** The items of the pages read so far. */
export function listedItems(data: { pages: readonly unknown[][] } | undefined): ConversationListItem[] {
  return (data?.pages.flat() ?? []) as ConversationListItem[];
}

/**
 * One conversation of the parent, by id: whatever page of the list it is on, or none read
 * yet. The unfiltered list's pages read so far give it at once when it is among them.
 */
export function conversationQuery(queryClient: QueryClient, parent: ConversationParent, conversationId: string) {
  const options =
    parent.kind === "inbox"
      ? queries.inboxes.conversation(parent.id, conversationId)
      : queries.outbounds.conversation(parent.id, conversationId);
  const list = conversationListQuery(parent).queryKey;
  return {
    ...options,
    initialData: () =>
      listedItems(queryClient.getQueryData(list)).find((item) => item.id === conversationId) as
        Awaited<ReturnType<NonNullable<typeof options.queryFn>>> | undefined,
    initialDataUpdatedAt: () => queryClient.getQueryState(list)?.dataUpdatedAt,
  };
}

/** The address of the parent's list, or of one conversation in it. */
export function conversationLink(parent: ConversationParent, conversationId?: string) {
  const base =
    parent.kind === "inbox" ? "/inboxes/$inboxId/conversations" : ("/outbound/$outboundId/conversations" as const);
  const params: Record<string, string> = parent.kind === "inbox" ? { inboxId: parent.id } : { outboundId: parent.id };
  if (conversationId === undefined) return { to: base, params };
  return { to: `${base}/$conversationId`, params: { ...params, conversationId } };
}
