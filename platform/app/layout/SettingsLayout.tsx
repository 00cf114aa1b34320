import { useQuery } from "@tanstack/react-query";
import { Link, Outlet, useRouterState } from "@tanstack/react-router";
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "@/components/ui/cn";
import { queries } from "@/app/queries";
import { TessarindHeader } from "./TessarindHeader";

export const isWorkspaceAdminRole = (role: string | null | undefined) => role === "admin" || role === "owner";

function Item({ to, children }: { to: string; children: ReactNode }) {
  const pathname = useRouterState({ select: (s) => s.location.pathname });
  const active = pathname === to || pathname.startsWith(to + "/");
  return (
    <Link
      to={to}
      aria-current={active ? "page" : undefined}
      className={cn(
        "flex h-8 items-center rounded-md px-2 text-sm text-muted-foreground hover:bg-accent hover:text-foreground",
        active && "bg-accent font-medium text-foreground",
      )}
    >
      {children}
    </Link>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-0.5" aria-label={title}>
      <h2 className="truncate px-2 pt-4 pb-1 text-xs font-medium text-muted-foreground">{title}</h2>
      {children}
    </section>
  );
}

export function SettingsLayout() {
  const { data: session } = useQuery(queries.session.get());
  const { data: member } = useQuery(queries.activeMember.get());
  return (
    <div className="flex h-full overflow-hidden bg-background p-2 pl-0">
      <nav aria-label="Settings" className="flex w-64 shrink-0 flex-col">
        <TessarindHeader enableNavButtons />
        <div className="flex flex-1 flex-col overflow-y-auto px-2">
          <Group title={session?.user.name ?? "Account"}>
            <Item to="/settings/profile">Profile</Item>
            <Item to="/settings/notifications">Notifications</Item>
            <Item to="/settings/security">Security &amp; access</Item>
          </Group>
          <Group title="Features">
            <Item to="/settings/data-model">Data model</Item>
            <Item to="/settings/opportunity-stages">Opportunity stages</Item>
            <Item to="/settings/appointment-types">Appointment types</Item>
            <Item to="/settings/compliance">Compliance</Item>
            <Item to="/settings/knowledge-base">Knowledge base</Item>
            <Item to="/settings/import-history">Import history</Item>
          </Group>
          {isWorkspaceAdminRole(member?.role) && (
            <Group title="Administration">
              <Item to="/settings/workspace">Workspace</Item>
              <Item to="/settings/members">Members</Item>
              <Item to="/settings/channels">Channels</Item>
            </Group>
          )}
        </div>
        <div className="p-2">
          <Link to="/" className="flex h-8 items-center gap-2 rounded-md px-2 text-sm hover:bg-accent">
            <ArrowLeft className="size-4" /> Back to app
          </Link>
        </div>
      </nav>
      <main className="min-w-0 flex-1 overflow-auto rounded-lg border border-border bg-panel">
        <Outlet />
      </main>
    </div>
  );
}
