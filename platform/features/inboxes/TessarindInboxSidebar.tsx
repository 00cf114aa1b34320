import { useQuery } from "@tanstack/react-query";
import { Link, useRouterState } from "@tanstack/react-router";
import { MoreHorizontal, Plus } from "lucide-react";
import { Tooltip } from "radix-ui";
import { queries } from "@/app/queries";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { useWorkspaceTimezone } from "@/features/settings/useWorkspacePreferences";
import { isAgentActive } from "./business-hours";
import { InboxIcon } from "./InboxIcon";
import { UNTITLED_INBOX, type Inbox } from "./inboxes";

function ActiveDot() {
  return (
    <Tooltip.Provider delayDuration={200}>
      <Tooltip.Root>
        <Tooltip.Trigger asChild>
          <span aria-label="Agent is active" role="img" className="size-2 shrink-0 rounded-full bg-green-500" />
        </Tooltip.Trigger>
        <Tooltip.Portal>
          <Tooltip.Content
            sideOffset={4}
            className="z-50 rounded bg-foreground px-2 py-1 text-xs text-background shadow"
          >
            Agent is active
          </Tooltip.Content>
        </Tooltip.Portal>
      </Tooltip.Root>
    </Tooltip.Provider>
  );
}

/** The sidebar's inboxes; activity is worked out on every render, with no timer of its own. */
export function TessarindInboxSidebar(props: { entryClass: (active: boolean) => string }) {
  const { data, isSuccess } = useQuery(queries.inboxes.get());
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const timeZone = useWorkspaceTimezone();
  if (!isSuccess) return null;
  const inboxes = ((Array.isArray(data) ? data : []) as Inbox[]).filter((inbox) => inbox.status !== "archived");
  return (
    <section aria-label="Inboxes" className="flex flex-col gap-0.5">
      <div className="flex items-center justify-between px-2 pt-3 pb-1">
        <p className="text-xs font-medium text-muted-foreground">Inboxes</p>
        <Link
          to="/inboxes/new"
          aria-label="New inbox"
          className="rounded p-0.5 text-muted-foreground hover:bg-accent hover:text-foreground"
        >
          <Plus className="size-3.5" />
        </Link>
      </div>
      {inboxes.length === 0 && <p className="px-2 py-1 text-sm text-muted-foreground">No inboxes</p>}
      {inboxes.map((inbox) => {
        const path = `/inboxes/${inbox.id}`;
        const active = pathname === path || pathname.startsWith(path + "/");
        return (
          <div key={inbox.id} className="group relative">
            <Link
              to="/inboxes/$inboxId"
              params={{ inboxId: inbox.id }}
              className={cn(props.entryClass(active), "pr-8")}
              aria-current={active ? "page" : undefined}
            >
              <InboxIcon iconName={inbox.iconName} iconColor={inbox.iconColor} />
              <span className="truncate">{inbox.name || UNTITLED_INBOX}</span>
              {isAgentActive(inbox, timeZone) && <ActiveDot />}
            </Link>
            <DropdownMenu>
              <DropdownMenuTrigger
                aria-label={`${inbox.name || UNTITLED_INBOX} menu`}
                className="absolute top-1 right-1 hidden rounded p-1 text-muted-foreground group-focus-within:block group-hover:block hover:bg-background data-[state=open]:block"
              >
                <MoreHorizontal className="size-4" />
              </DropdownMenuTrigger>
              <DropdownMenuContent align="start">
                <DropdownMenuItem asChild>
                  <Link to="/inboxes/$inboxId/settings" params={{ inboxId: inbox.id }}>
                    Settings
                  </Link>
                </DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          </div>
        );
      })}
    </section>
  );
}
