// What the conversation routes read before they render.
import type { QueryClient } from "@tanstack/react-query";
import { notFound } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import { conversationListQuery, conversationQuery, listedItems, type ConversationParent } from "./parent";

const contactDefinitions = () => queries.facets.get({ targetObjectType: "contact" });

/** The inbox must exist; its agent is read ahead, the list's first page and the contact fields awaited. */
export async function loadInboxConversations(queryClient: QueryClient, inboxId: string) {
  const inbox = (await queryClient.ensureQueryData(queries.inboxes.detail(inboxId))) as { agentId?: string } | null;
  if (!inbox) throw notFound();
  if (inbox.agentId) void queryClient.prefetchQuery(queries.agents.detail(inbox.agentId));
  await Promise.all([
    queryClient.ensureInfiniteQueryData(conversationListQuery({ kind: "inbox", id: inboxId })),
    queryClient.ensureQueryData(contactDefinitions()),
  ]);
}

export async function loadOutboundConversations(queryClient: QueryClient, outboundId: string) {
  await Promise.all([
    queryClient.ensureInfiniteQueryData(conversationListQuery({ kind: "outbound", id: outboundId })),
    queryClient.ensureQueryData(contactDefinitions()),
  ]);
}

/**
 * The conversation is looked up by id, so one on a page of the list not read yet opens as
 * well as one in view; it comes from the list's pages read so far when it is there. One that
 * is not there may have arrived after the list was read, so the list is read again.
 * Its messages are awaited; decisions and workspace users only read ahead.
 */
export async function loadConversation(queryClient: QueryClient, parent: ConversationParent, conversationId: string) {
  const list = conversationListQuery(parent);
  const conversation = await queryClient.ensureQueryData(conversationQuery(queryClient, parent, conversationId));
  if (!conversation) return;
  const cached = queryClient.getQueryData(list.queryKey);
  // Either news or on a page not read yet; reading the pages again costs little either way.
  if (cached && !listedItems(cached).some((item) => item.id === conversationId)) {
    void queryClient.invalidateQueries({ queryKey: list.queryKey, exact: true });
  }
  void queryClient.prefetchQuery(queries.conversations.aiDecisions(conversationId));
  void queryClient.prefetchQuery(queries.workspaceUsers.get());
  await Promise.all([
    queryClient.ensureQueryData(queries.conversations.messages(conversationId)),
    queryClient.ensureQueryData(contactDefinitions()),
  ]);
}
