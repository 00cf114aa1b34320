import { useEffect, useMemo, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import { QueryErrorState } from "@/components/query-error-state";
import { resolveContactLabel } from "@/features/contacts/contact-label";
import { useContact } from "@/features/contacts/hooks";
import { useFacetDefinitions, useWorkspaceUsers } from "@/features/facets/hooks";
import { defaultChannel, disabledChannels } from "./composer";
import { ConversationContactPanel } from "./ConversationContactPanel";
import {
  buildTimeline,
  statusLabel,
  type AiDecision,
  type ConversationListItem,
  type MessageItem,
} from "./conversations";
import { conversationQuery, type ConversationParent } from "./parent";
import { ReplyComposer } from "./ReplyComposer";
import { Timeline } from "./Timeline";

const WIDE_WINDOW = "(min-width: 1280px)";

function useWideWindow() {
  const [wide, setWide] = useState(() => window.matchMedia?.(WIDE_WINDOW).matches ?? true);
  useEffect(() => {
    const query = window.matchMedia?.(WIDE_WINDOW);
    if (!query) return;
    const onChange = () => setWide(query.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, []);
  return wide;
}

/** The activities endpoint answers `{ items }`. */
const decisionsOf = (data: unknown): AiDecision[] =>
  data && typeof data === "object" && Array.isArray((data as { items?: unknown }).items)
    ? (data as { items: AiDecision[] }).items
    : [];

/** One conversation of the parent's list: its timeline, the composer (inboxes only) and the contact. */
export function ConversationPage({ parent, conversationId }: { parent: ConversationParent; conversationId: string }) {
  const queryClient = useQueryClient();
  const found = useQuery(conversationQuery(queryClient, parent, conversationId));
  const conversation = found.data as ConversationListItem | null | undefined;
  if (found.isError) {
    return <QueryErrorState error={found.error} onRetry={() => void found.refetch()} retrying={found.isFetching} />;
  }
  if (found.isPending) return <p className="p-6 text-sm text-muted-foreground">Loading...</p>;
  if (!conversation) {
    return (
      <div className="flex h-full items-center justify-center p-6">
        <p className="font-medium">Conversation not found</p>
      </div>
    );
  }
  return <LoadedConversation key={conversation.id} parent={parent} conversation={conversation} />;
}

function LoadedConversation({
  parent,
  conversation,
}: {
  parent: ConversationParent;
  conversation: ConversationListItem;
}) {
  const messages = useQuery(queries.conversations.messages(conversation.id));
  const decisions = useQuery(queries.conversations.aiDecisions(conversation.id));
  const definitions = useFacetDefinitions("contact");
  const contact = useContact(conversation.contactId);
  const users = useWorkspaceUsers();
  const wide = useWideWindow();

  const messageItems = useMemo(
    () => (Array.isArray(messages.data) ? (messages.data as MessageItem[]) : []),
    [messages.data],
  );
  // A failed load of the decisions leaves them out rather than failing the page.
  const entries = useMemo(
    () => buildTimeline(messageItems, decisions.isError ? [] : decisionsOf(decisions.data)),
    [messageItems, decisions.data, decisions.isError],
  );

  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = scroller.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [entries.length]);

  if (messages.isError || definitions.isError) {
    const retry = () => {
      if (messages.isError) void messages.refetch();
      if (definitions.isError) void definitions.refetch();
    };
    return <QueryErrorState error={messages.error ?? definitions.error} onRetry={retry} />;
  }
  if (messages.isPending || definitions.isPending) {
    return <p className="p-6 text-sm text-muted-foreground">Loading...</p>;
  }

  const record = contact.data ?? null;
  const facetValues = record?.facetValues ?? conversation.contact?.facetValues;
  const contactLabel = resolveContactLabel(facetValues, definitions.data, conversation.contactId);

  return (
    <div className="flex min-h-0 flex-1">
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
          <h1 className="truncate text-sm font-semibold">{contactLabel}</h1>
          <span className="text-xs text-muted-foreground">{statusLabel(conversation.status)}</span>
        </header>
        <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto px-4">
          <Timeline entries={entries} users={users.data} contactLabel={contactLabel} />
        </div>
        {parent.kind === "inbox" && (
          <ReplyComposer
            key={conversation.id}
            inboxId={parent.id}
            conversationId={conversation.id}
            defaultChannel={defaultChannel(messageItems)}
            disabled={disabledChannels(facetValues, definitions.data)}
          />
        )}
      </div>
      {wide && <ConversationContactPanel conversation={conversation} contact={record} definitions={definitions.data} />}
    </div>
  );
}
