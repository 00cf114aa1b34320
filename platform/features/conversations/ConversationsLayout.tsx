import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link, Outlet, useParams } from "@tanstack/react-router";
import { ChevronRight, MoreHorizontal } from "lucide-react";
import { queries } from "@/app/queries";
import { FilterBar, FilterBarProvider, type BarFilter } from "@/components/filter-bar";
import { Badge } from "@/components/ui/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { UNTITLED_INBOX, type Inbox } from "@/features/inboxes/inboxes";
import { ConversationList } from "./ConversationList";
import { CONVERSATION_FILTER_FIELDS } from "./conversations";
import { useLiveConversations } from "./live";
import type { ConversationParent } from "./parent";

function InboxHeader({ inboxId }: { inboxId: string }) {
  const { data } = useQuery(queries.inboxes.detail(inboxId));
  const inbox = data as Inbox | null | undefined;
  const archived = inbox?.status === "archived";
  return (
    <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
      <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
        <span className="text-muted-foreground">Inboxes</span>
        <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
        <span className="truncate font-medium" aria-current="page">
          {inbox?.name || UNTITLED_INBOX}
        </span>
      </nav>
      <Badge
        className={archived ? "bg-muted text-muted-foreground" : "bg-green-500/15 text-green-700 dark:text-green-400"}
      >
        {archived ? "Archived" : "Active"}
      </Badge>
      <DropdownMenu>
        <DropdownMenuTrigger
          aria-label="Inbox menu"
          className="ml-auto rounded p-1 text-muted-foreground hover:bg-accent hover:text-foreground"
        >
          <MoreHorizontal className="size-4" />
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem asChild>
            <Link to="/inboxes/$inboxId/settings" params={{ inboxId }}>
              Settings
            </Link>
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </header>
  );
}

/**
 * The list with its filters on the left, the open conversation (or the hint) beside it; both
 * follow the conversations and messages that reach the mirror while they are shown.
 */
export function ConversationsLayout({ parent }: { parent: ConversationParent }) {
  useLiveConversations();
  const [filters, setFilters] = useState<BarFilter[]>([]);
  const openId = useParams({ strict: false, select: (params) => params.conversationId as string | undefined });
  return (
    <div className="flex h-full min-h-0 flex-col">
      {parent.kind === "inbox" && <InboxHeader inboxId={parent.id} />}
      <div className="flex min-h-0 flex-1">
        <aside aria-label="Conversation list" className="flex w-72 shrink-0 flex-col border-r border-border">
          <FilterBarProvider definitions={CONVERSATION_FILTER_FIELDS} filters={filters} onChange={setFilters}>
            <FilterBar hideLogicToggle className="min-h-12 border-b border-border px-3 py-2" />
          </FilterBarProvider>
          <ConversationList parent={parent} filters={filters} openId={openId} />
        </aside>
        <section className="flex min-w-0 flex-1 flex-col">
          <Outlet />
        </section>
      </div>
    </div>
  );
}

export function SelectConversation() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-1 p-6 text-center">
      <p className="font-medium">Select a conversation</p>
      <p className="text-sm text-muted-foreground">Choose a conversation from the list to view the message history</p>
    </div>
  );
}
