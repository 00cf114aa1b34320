import { useQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { Inbox as InboxGlyph } from "lucide-react";
import type { BarFilter } from "@/components/filter-bar";
import { QueryErrorState } from "@/components/query-error-state";
import { cn } from "@/components/ui/cn";
import { resolveContactLabel } from "@/features/contacts/contact-label";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { ChannelIcon } from "./ChannelIcon";
import {
  conversationRequestFilter,
  listPreview,
  listTimeLabel,
  narrowConversations,
  type ConversationListItem,
} from "./conversations";
import { conversationLink, conversationListQuery, type ConversationParent } from "./parent";

/** The parent's conversations under the page's filters, in the service's order. */
export function ConversationList(props: {
  parent: ConversationParent;
  filters: readonly BarFilter[];
  openId: string | undefined;
}) {
  const { parent, filters } = props;
  const list = useQuery(conversationListQuery(parent, conversationRequestFilter(filters)));
  const definitions = useFacetDefinitions("contact");

  if (list.isPending) return <p className="px-4 py-6 text-sm text-muted-foreground">Loading...</p>;
  if (list.isError) {
    return <QueryErrorState error={list.error} onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  }
  const rows = Array.isArray(list.data) ? (list.data as ConversationListItem[]) : [];
  const items = narrowConversations(rows, filters);
  if (items.length === 0) {
    return (
      <div className="flex flex-col items-center gap-2 px-4 py-10 text-center text-sm text-muted-foreground">
        <InboxGlyph className="size-6" aria-hidden />
        <p className="font-medium text-foreground">No conversations yet</p>
        {parent.kind === "outbound" && <p>Conversations will appear here as contacts are reached</p>}
      </div>
    );
  }
  const now = new Date();
  return (
    <ul aria-label="Conversations" className="min-h-0 flex-1 overflow-y-auto">
      {items.map((item) => {
        const open = item.id === props.openId;
        const channel = item.lastMessage?.channelType;
        return (
          <li key={item.id}>
            <Link
              {...conversationLink(parent, item.id)}
              aria-current={open ? "page" : undefined}
              data-testid="conversation-item"
              className={cn(
                "flex items-start gap-3 border-b border-border px-3 py-2.5 hover:bg-accent",
                open && "bg-accent",
              )}
            >
              <span className="mt-0.5 flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-muted-foreground [&_svg]:size-4">
                <ChannelIcon type={channel} />
              </span>
              <span className="flex min-w-0 flex-1 flex-col">
                <span className="flex items-baseline gap-2">
                  <span className="truncate text-sm font-medium">
                    {resolveContactLabel(item.contact?.facetValues, definitions.data, item.contactId)}
                  </span>
                  {item.lastMessageAt && (
                    <span className="ml-auto shrink-0 text-xs text-muted-foreground">
                      {listTimeLabel(item.lastMessageAt, now)}
                    </span>
                  )}
                </span>
                <span className="truncate text-xs text-muted-foreground">{listPreview(item)}</span>
              </span>
            </Link>
          </li>
        );
      })}
    </ul>
  );
}
