// What the conversation routes read before they render.
import type { QueryClient } from "@tanstack/react-query";
import { notFound } from "@tanstack/react-router";
import { queries } from "@/app/queries";
import type { ConversationListItem } from "./conversations";
import { conversationListQuery, type ConversationParent } from "./parent";

const contactDefinitions = () => queries.facets.get({ targetObjectType: "contact" });

/** The inbox must exist; its agent is read ahead, the list and the contact fields awaited. */
export async function loadInboxConversations(queryClient: QueryClient, inboxId: string) {
  const inbox = (await queryClient.ensureQueryData(queries.inboxes.detail(inboxId))) as { agentId?: string } | null;
  if (!inbox) throw notFound();
  if (inbox.agentId) void queryClient.prefetchQuery(queries.agents.detail(inbox.agentId));
  await Promise.all([
    queryClient.ensureQueryData(conversationListQuery({ kind: "inbox", id: inboxId })),
    queryClient.ensureQueryData(contactDefinitions()),
  ]);
}

export async function loadOutboundConversations(queryClient: QueryClient, outboundId: string) {
  await Promise.all([
    queryClient.ensureQueryData(conversationListQuery({ kind: "outbound", id: outboundId })),
    queryClient.ensureQueryData(contactDefinitions()),
  ]);
}

const listed = (data: unknown, id: string) =>
  Array.isArray(data) && (data as ConversationListItem[]).some((item) => item.id === id);

/**
 * The conversation is looked up in the parent's cached list; one that arrived after the
 * list was read is missing there, so the list is read again before the page says it is
 * not found. Its messages are awaited; decisions and workspace users only read ahead.
 */
export async function loadConversation(queryClient: QueryClient, parent: ConversationParent, conversationId: string) {
  const list = conversationListQuery(parent);
  let data: unknown = await queryClient.ensureQueryData(list);
  if (!listed(data, conversationId)) data = await queryClient.fetchQuery({ ...list, staleTime: 0 });
  if (!listed(data, conversationId)) return;
  void queryClient.prefetchQuery(queries.conversations.aiDecisions(conversationId));
  void queryClient.prefetchQuery(queries.workspaceUsers.get());
  await Promise.all([
    queryClient.ensureQueryData(queries.conversations.messages(conversationId)),
    queryClient.ensureQueryData(contactDefinitions()),
  ]);
}
