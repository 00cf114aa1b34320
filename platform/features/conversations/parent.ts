// A conversation list belongs to an inbox or to an outbound; the screens take either.
import { queryOptions, type QueryFunction } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import type { ConversationFilterObject } from "./conversations";

export type ConversationParent = { kind: "inbox"; id: string } | { kind: "outbound"; id: string };

export function conversationListQuery(parent: ConversationParent, filter: ConversationFilterObject = {}) {
  const { queryKey, queryFn } =
    parent.kind === "inbox"
      ? queries.inboxes.conversations(parent.id, filter)
      : queries.outbounds.conversations(parent.id, filter);
  return queryOptions({
    queryKey: queryKey as readonly unknown[],
    queryFn: queryFn as QueryFunction<unknown, readonly unknown[]>,
  });
}

/** The address of the parent's list, or of one conversation in it. */
export function conversationLink(parent: ConversationParent, conversationId?: string) {
  const base =
    parent.kind === "inbox" ? "/inboxes/$inboxId/conversations" : ("/outbound/$outboundId/conversations" as const);
  const params: Record<string, string> = parent.kind === "inbox" ? { inboxId: parent.id } : { outboundId: parent.id };
  if (conversationId === undefined) return { to: base, params };
  return { to: `${base}/$conversationId`, params: { ...params, conversationId } };
}
