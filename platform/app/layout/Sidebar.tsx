import { useQuery } from "@tanstack/react-query";
import { Link, useRouterState } from "@tanstack/react-router";
import {
  Bell,
  CalendarDays,
  CheckSquare,
  Contact,
  Handshake,
  LogOut,
  type LucideIcon,
  Search,
  Send,
  Settings,
  Shield,
  Sparkles,
  User,
  Users,
} from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "@/components/ui/cn";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { useAppStore } from "@/app/app-store";
import { signOut } from "@/app/auth/sign-out";
import { queries } from "@/app/queries";
import { isMac } from "@/app/shortcuts";
import { TessarindHeader } from "./TessarindHeader";
import { TessarindInboxSidebar } from "@/features/inboxes/TessarindInboxSidebar";
import { TessarindNotificationsPopover } from "@/features/notifications/TessarindNotificationsPopover";
import { TessarindWorkspaceSwitcher } from "@/features/workspace/TessarindWorkspaceSwitcher";
import { initialsOf } from "./initials";
import { SyncIndicator } from "./SyncIndicator";

const entryClass = (active: boolean) =>
  cn(
    "flex h-8 w-full items-center gap-2 rounded-md px-2 text-sm text-muted-foreground hover:bg-accent hover:text-foreground [&_svg]:size-4 [&_svg]:shrink-0",
    active && "bg-accent font-medium text-foreground",
  );

function useIsActive(path: string) {
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  return pathname === path || pathname.startsWith(path + "/");
}

function Entry({ to, icon: Icon, children }: { to: string; icon: LucideIcon; children: ReactNode }) {
  const active = useIsActive(to);
  return (
    <Link to={to} className={entryClass(active)} aria-current={active ? "page" : undefined}>
      <Icon />
      <span className="truncate">{children}</span>
    </Link>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-0.5">
      <p className="px-2 pt-3 pb-1 text-xs font-medium text-muted-foreground">{title}</p>
      {children}
    </div>
  );
}

function UserMenu() {
  const { data: session } = useQuery(queries.session.get());
  if (!session) return null;
  const { user } = session;
  const avatar = user.image ? (
    <img src={user.image} alt="" className="size-7 rounded-full object-cover" />
  ) : (
    <span className="flex size-7 shrink-0 items-center justify-center rounded-full bg-muted text-xs font-medium">
      {initialsOf(user.name)}
    </span>
  );
  return (
    <DropdownMenu>
      <DropdownMenuTrigger className={cn(entryClass(false), "h-10 text-foreground")} aria-label="User menu">
        {avatar}
        <span className="truncate">{user.name}</span>
      </DropdownMenuTrigger>
      <DropdownMenuContent side="top" align="start" className="w-60">
        <DropdownMenuLabel className="flex items-center gap-2">
          {avatar}
          <span className="min-w-0">
            <span className="block truncate font-medium">{user.name}</span>
            <span className="block truncate text-xs text-muted-foreground">{user.email}</span>
          </span>
        </DropdownMenuLabel>
        <DropdownMenuSeparator />
        <DropdownMenuItem asChild>
          <Link to="/settings/profile">
            <User /> Profile
          </Link>
        </DropdownMenuItem>
        <DropdownMenuItem asChild>
          <Link to="/settings/notifications">
            <Bell /> Notifications
          </Link>
        </DropdownMenuItem>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => void signOut()}>
          <LogOut /> Sign out
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function Sidebar({ onOpenSearch }: { onOpenSearch: () => void }) {
  const isAdmin = useAppStore((s) => s.isAdmin);
  return (
    <nav aria-label="Main" className="flex h-full w-64 flex-col">
      <TessarindHeader enableNavButtons className="px-2">
        <div className="px-2 pt-2">
          <TessarindWorkspaceSwitcher />
        </div>
      </TessarindHeader>
      <div className="flex flex-1 flex-col gap-0.5 overflow-y-auto px-2 py-2">
        <button className={entryClass(false)} onClick={onOpenSearch}>
          <Search />
          <span className="flex-1 text-left">Search</span>
          <kbd className="rounded border border-border px-1 text-xs">{isMac ? "⌘" : "Ctrl"}</kbd>
          <kbd className="rounded border border-border px-1 text-xs">K</kbd>
        </button>
        <Entry to="/up-next" icon={Sparkles}>
          Up next
        </Entry>
        <TessarindNotificationsPopover entryClass={entryClass} />
        <TessarindInboxSidebar entryClass={entryClass} />
        <Group title="Your workspace">
          <Entry to="/schedules" icon={CalendarDays}>
            Schedules
          </Entry>
          <Entry to="/outbound" icon={Send}>
            Outbound
          </Entry>
        </Group>
        <Group title="Data">
          <Entry to="/contacts" icon={Contact}>
            Contacts
          </Entry>
          <Entry to="/opportunities" icon={Handshake}>
            Opportunities
          </Entry>
          <Entry to="/tasks" icon={CheckSquare}>
            Tasks
          </Entry>
        </Group>
        <div className="pt-3">
          <Entry to="/settings" icon={Settings}>
            Settings
          </Entry>
        </div>
        {isAdmin && (
          <Group title="Admin">
            <Entry to="/admin/users" icon={Users}>
              Users
            </Entry>
            <Entry to="/admin/waitlist" icon={Shield}>
              Waitlist
            </Entry>
          </Group>
        )}
      </div>
      <div className="border-t border-border p-2">
        <SyncIndicator />
        <UserMenu />
      </div>
    </nav>
  );
}
