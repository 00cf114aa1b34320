import { useMemo } from "react";
import { useSearch } from "@tanstack/react-router";
import type { ColumnDef } from "@/components/table/TessarindTable";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { AdminListPage } from "./AdminListPage";
import type { AdminListSearch } from "./paging";
import type { WaitlistEntry } from "./users";

export function AdminWaitlistPage() {
  const search = useSearch({ strict: false }) as AdminListSearch;
  const { formatDateTime } = useFormatters();
  const columns = useMemo<ColumnDef<WaitlistEntry, unknown>[]>(
    () => [
      { id: "name", header: "Name", cell: ({ row }) => <span className="font-medium">{row.original.name}</span> },
      { id: "email", header: "Email", cell: ({ row }) => row.original.email },
      { id: "companyName", header: "Company", cell: ({ row }) => row.original.companyName },
      {
        id: "createdAt",
        header: "Created",
        cell: ({ row }) => <span className="text-muted-foreground">{formatDateTime(row.original.createdAt)}</span>,
      },
    ],
    [formatDateTime],
  );
  return (
    <AdminListPage<WaitlistEntry>
      title="Waitlist"
      list="waitlist"
      search={search}
      columns={columns}
      emptyText="Nobody is waiting for an account."
    />
  );
}
