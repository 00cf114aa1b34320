import { useEffect, useMemo, useRef } from "react";
import { useInfiniteQuery } from "@tanstack/react-query";
import { Link } from "@tanstack/react-router";
import { useVirtualizer } from "@tanstack/react-virtual";
import { Inbox as InboxGlyph } from "lucide-react";
import type { BarFilter } from "@/components/filter-bar";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { resolveContactLabel } from "@/features/contacts/contact-label";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { ChannelIcon } from "./ChannelIcon";
import { conversationRequestFilter, listPreview, listTimeLabel, type ConversationListItem } from "./conversations";
import { conversationLink, conversationListQuery, listedItems, type ConversationParent } from "./parent";

/** A row's height before it is measured: two lines of text and the padding. */
const ROW_ESTIMATE = 57;
/** The next page is asked for once the rows drawn come this close to the end of those read. */
export const READ_AHEAD_ROWS = 8;

/**
 * The parent's conversations under the page's filters, in the service's order. Only the rows
 * in view are drawn, and the next page is read as the user scrolls towards the end, so a
 * list of any length opens as fast as a short one.
 */
export function ConversationList(props: {
  parent: ConversationParent;
  filters: readonly BarFilter[];
  openId: string | undefined;
}) {
  const { parent, filters } = props;
  const list = useInfiniteQuery(conversationListQuery(parent, conversationRequestFilter(filters)));
  const definitions = useFacetDefinitions("contact");
  const items = useMemo(() => listedItems(list.data), [list.data]);

  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_ESTIMATE,
    getItemKey: (index) => items[index]?.id ?? index,
    overscan: 5,
  });
  const rows = virtualizer.getVirtualItems();
  const lastDrawn = rows.at(-1)?.index ?? -1;

  const { hasNextPage, isFetchingNextPage, isFetchNextPageError, fetchNextPage } = list;
  const nearEnd = items.length > 0 && lastDrawn >= items.length - READ_AHEAD_ROWS;
  useEffect(() => {
    // A failed page waits for "Try again" rather than being asked for over and over.
    if (nearEnd && hasNextPage && !isFetchingNextPage && !isFetchNextPageError) void fetchNextPage();
  }, [nearEnd, hasNextPage, isFetchingNextPage, isFetchNextPageError, fetchNextPage]);

  if (list.isPending) return <p className="px-4 py-6 text-sm text-muted-foreground">Loading...</p>;
  if (list.isError && items.length === 0) {
    return <QueryErrorState error={list.error} onRetry={() => void list.refetch()} retrying={list.isFetching} />;
  }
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
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto">
      <ul aria-label="Conversations" className="relative" style={{ height: virtualizer.getTotalSize() }}>
        {rows.map((row) => {
          const item = items[row.index]!;
          return (
            <li
              key={row.key}
              data-index={row.index}
              ref={virtualizer.measureElement}
              className="absolute top-0 left-0 w-full"
              style={{ transform: `translateY(${row.start}px)` }}
            >
              <ConversationRow
                parent={parent}
                item={item}
                open={item.id === props.openId}
                label={resolveContactLabel(item.contact?.facetValues, definitions.data, item.contactId)}
                now={now}
              />
            </li>
          );
        })}
      </ul>
      {isFetchingNextPage && <p className="px-4 py-3 text-center text-xs text-muted-foreground">Loading more...</p>}
      {isFetchNextPageError && !isFetchingNextPage && (
        <div className="flex items-center justify-center gap-2 px-4 py-3 text-xs text-muted-foreground">
          <span>Could not load more conversations.</span>
          <Button variant="outline" size="sm" onClick={() => void fetchNextPage()}>
            Try again
          </Button>
        </div>
      )}
    </div>
  );
}

function ConversationRow(props: {
  parent: ConversationParent;
  item: ConversationListItem;
  open: boolean;
  label: string;
  now: Date;
}) {
  const { item, open } = props;
  return (
    <Link
      {...conversationLink(props.parent, item.id)}
      aria-current={open ? "page" : undefined}
      className={cn("flex items-start gap-3 border-b border-border px-3 py-2.5 hover:bg-accent", open && "bg-accent")}
    >
      <span className="mt-0.5 flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-muted-foreground [&_svg]:size-4">
        <ChannelIcon type={item.lastMessage?.channelType} />
      </span>
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="flex items-baseline gap-2">
          <span className="truncate text-sm font-medium">{props.label}</span>
          {item.lastMessageAt && (
            <span className="ml-auto shrink-0 text-xs text-muted-foreground">
              {listTimeLabel(item.lastMessageAt, props.now)}
            </span>
          )}
        </span>
        <span className="truncate text-xs text-muted-foreground">{listPreview(item)}</span>
      </span>
    </Link>
  );
}
