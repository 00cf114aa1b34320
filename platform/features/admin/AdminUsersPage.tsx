import { useMemo } from "react";
import { useSearch } from "@tanstack/react-router";
import type { ColumnDef } from "@/components/table/TessarindTable";
import { Badge } from "@/components/ui/card";
import { cn } from "@/components/ui/cn";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { AdminListPage } from "./AdminListPage";
import type { AdminListSearch } from "./paging";
import { lastActiveText, roleBadge, workspaceBadges, type AdminUser } from "./users";

export function AdminUsersPage() {
  const search = useSearch({ strict: false }) as AdminListSearch;
  const { formatDateTime } = useFormatters();
  const columns = useMemo<ColumnDef<AdminUser, unknown>[]>(
    () => [
      { id: "name", header: "Name", cell: ({ row }) => <span className="font-medium">{row.original.name}</span> },
      { id: "email", header: "Email", cell: ({ row }) => row.original.email },
      {
        id: "role",
        header: "Role",
        size: 90,
        cell: ({ row }) => {
          const role = roleBadge(row.original.role);
          return (
            <Badge className={cn(role.destructive ? "bg-destructive text-white" : "bg-muted text-foreground")}>
              {role.label}
            </Badge>
          );
        },
      },
      {
        id: "workspaces",
        header: "Workspaces",
        maxSize: 360,
        cell: ({ row }) => {
          const { names, more } = workspaceBadges(row.original.workspaces);
          if (names.length === 0) return <span className="text-muted-foreground">None</span>;
          return (
            <span className="flex items-center gap-1">
              {names.map((name, index) => (
                <Badge key={index} className="bg-muted text-foreground">
                  {name}
                </Badge>
              ))}
              {more > 0 && <Badge className="bg-accent text-foreground">+{more}</Badge>}
            </span>
          );
        },
      },
      { id: "verified", header: "Verified", size: 80, cell: ({ row }) => (row.original.emailVerified ? "Yes" : "No") },
      {
        id: "lastActive",
        header: "Last active",
        cell: ({ row }) => <span className="text-muted-foreground">{lastActiveText(row.original.lastActive)}</span>,
      },
      {
        id: "createdAt",
        header: "Created",
        cell: ({ row }) => <span className="text-muted-foreground">{formatDateTime(row.original.createdAt)}</span>,
      },
    ],
    [formatDateTime],
  );
  return (
    <AdminListPage<AdminUser>
      title="Users"
      list="users"
      search={search}
      columns={columns}
      emptyText="No users found."
    />
  );
}
