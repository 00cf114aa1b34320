import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Link, useRouterState } from "@tanstack/react-router";
import { Bell, BellOff, Check, Trash2 } from "lucide-react";
import { Popover } from "radix-ui";
import { useEffect, useState, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { mutations } from "@/app/mutations";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { formatRelative } from "@/features/settings/formatting";
import { badgeText, destinationOf, pollWhileVisible, type AppNotification, type Destination } from "./notifications";

const POLL_MS = 30_000;

/** The unread count, polled every 30 s only while the window is visible and refreshed on return. */
export function useUnreadNotificationCount(): number | null {
  const count = useQuery({
    ...queries.notifications.unreadCount(),
    refetchInterval: false,
    refetchOnWindowFocus: false,
  });
  const { refetch } = count;
  useEffect(() => pollWhileVisible(document, POLL_MS, () => void refetch()), [refetch]);
  const value = (count.data as { count?: unknown } | null | undefined)?.count;
  return typeof value === "number" ? value : null;
}

/** The sidebar's bell: the unread badge, and the list while the popover is open. */
export function TessarindNotificationsPopover({ entryClass }: { entryClass: (active: boolean) => string }) {
  const [open, setOpen] = useState(false);
  const unread = useUnreadNotificationCount();
  const badge = badgeText(unread);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger asChild>
        {/* The badge shows at most "9+"; a screen reader hears the whole count. */}
        <button
          type="button"
          className={entryClass(open)}
          aria-label={badge ? `Notifications, ${unread} unread` : "Notifications"}
        >
          <Bell />
          <span className="flex-1 truncate text-left">Notifications</span>
          {badge && (
            <span className="rounded-full bg-primary px-1.5 text-[10px] leading-4 font-semibold text-primary-foreground">
              {badge}
            </span>
          )}
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          side="right"
          align="start"
          sideOffset={8}
          aria-label="Notifications"
          className="z-50 flex max-h-[32rem] w-96 flex-col rounded-md border border-border bg-panel text-foreground shadow-lg"
        >
          {open && <NotificationList unread={unread ?? 0} onClose={() => setOpen(false)} />}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

function NotificationList({ unread, onClose }: { unread: number; onClose: () => void }) {
  const queryClient = useQueryClient();
  const search = useRouterState({ select: (s) => s.location.search as Record<string, unknown> });
  const list = useQuery(queries.notifications.get(undefined));
  const [markingAll, setMarkingAll] = useState(false);
  const items = ((list.data as { items?: AppNotification[] } | null)?.items ?? []) as AppNotification[];

  // Failures are not reported: the next refresh shows the truth.
  const run = async (write: () => Promise<unknown>) => {
    try {
      await write();
      await queryClient.invalidateQueries({ queryKey: queryKeys.notifications.root });
    } catch {
      /* the count and the list stay as they were */
    }
  };

  // The entry's own link navigates; activating it marks it read and, for a link of its own, closes.
  const activate = (n: AppNotification) => {
    if (!n.read) void run(() => mutations.notifications.markRead(n.id));
    if (n.href) onClose();
  };

  return (
    <>
      <div className="flex h-11 shrink-0 items-center justify-between border-b border-border px-3">
        <h2 className="text-sm font-semibold">Notifications</h2>
        {unread > 0 && (
          <Button
            variant="ghost"
            size="sm"
            disabled={markingAll}
            onClick={async () => {
              setMarkingAll(true);
              await run(() => mutations.notifications.markAllRead());
              setMarkingAll(false);
            }}
          >
            Mark all as read
          </Button>
        )}
      </div>
      {list.isSuccess && items.length === 0 ? (
        <div className="flex flex-col items-center gap-2 px-3 py-10 text-sm text-muted-foreground">
          <BellOff className="size-6" />
          All caught up!
        </div>
      ) : (
        <ul className="min-h-0 flex-1 overflow-y-auto">
          {items.map((n) => (
            <NotificationRow
              key={n.id}
              notification={n}
              destination={destinationOf(n, search)}
              onActivate={() => activate(n)}
              onMarkRead={() => void run(() => mutations.notifications.markRead(n.id))}
              onDelete={() => void run(() => mutations.notifications.delete(n.id))}
            />
          ))}
        </ul>
      )}
    </>
  );
}

const ROW_CLASS =
  "flex min-w-0 flex-1 cursor-pointer gap-2 px-3 py-2 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none";

/**
 * One entry: the entry itself is a link (or, leading nowhere, a button) and its "Mark as read"
 * and "Delete" sit beside it, never inside it, so each control has a name of its own.
 */
function NotificationRow({
  notification: n,
  destination,
  onActivate,
  onMarkRead,
  onDelete,
}: {
  notification: AppNotification;
  destination: Destination;
  onActivate: () => void;
  onMarkRead: () => void;
  onDelete: () => void;
}) {
  const content: ReactNode = (
    <>
      <span
        className={cn("mt-1.5 size-2 shrink-0 rounded-full", n.read ? "bg-transparent" : "bg-primary")}
        aria-hidden
      />
      <span className="flex min-w-0 flex-1 flex-col">
        {!n.read && <span className="sr-only">Unread:</span>} <span className="font-medium">{n.title}</span>{" "}
        {n.body && <span className="line-clamp-2 text-muted-foreground">{n.body}</span>}{" "}
        <span className="text-xs text-muted-foreground">{formatRelative(n.createdAt)}</span>
      </span>
    </>
  );
  return (
    <li className={cn("flex items-start border-b border-border", !n.read && "bg-primary/5")}>
      {destination?.kind === "appointment" ? (
        <Link to={destination.to} search={destination.search as never} className={ROW_CLASS} onClick={onActivate}>
          {content}
        </Link>
      ) : destination?.kind === "path" ? (
        <Link to={destination.to} className={ROW_CLASS} onClick={onActivate}>
          {content}
        </Link>
      ) : (
        <button type="button" className={ROW_CLASS} onClick={onActivate}>
          {content}
        </button>
      )}
      <div className="flex shrink-0 items-start gap-0.5 py-2 pr-2">
        {!n.read && (
          <Button variant="ghost" size="icon" aria-label="Mark as read" title="Mark as read" onClick={onMarkRead}>
            <Check />
          </Button>
        )}
        <Button variant="ghost" size="icon" aria-label="Delete" title="Delete" onClick={onDelete}>
          <Trash2 />
        </Button>
      </div>
    </li>
  );
}
