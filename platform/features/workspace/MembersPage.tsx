import { useEffect, useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { DropdownMenu as Menu, Tooltip } from "radix-ui";
import { ChevronRight, MoreHorizontal, Plus, Search } from "lucide-react";
import { authClient } from "@/app/auth/auth-client";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { isFormField, isMac, matchesShortcut } from "@/app/shortcuts";
import { Button } from "@/components/ui/button";
import { Badge } from "@/components/ui/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { QueryErrorState } from "@/components/query-error-state";
import { TessarindTable, type ColumnDef } from "@/components/table/TessarindTable";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import { AddMemberDialog } from "./AddMemberDialog";
import {
  canManageMembers,
  filterMemberRows,
  initials,
  roleLabel,
  rowMenuState,
  toMemberRows,
  type MemberRow,
} from "./members";

export function MembersPage() {
  const queryClient = useQueryClient();
  const { data: session } = useQuery(queries.session.get());
  const { data: activeMember } = useQuery(queries.activeMember.get());
  const { formatDate } = useFormatters();
  const membersQuery = useQuery(queries.organizationMembers.get());
  const members = membersQuery.data ?? null;
  const [search, setSearch] = useState("");
  const [adding, setAdding] = useState(false);

  const organizationId = session?.session.activeOrganizationId ?? "";
  const viewerRole = activeMember?.role;

  const load = () => queryClient.invalidateQueries({ queryKey: queryKeys.workspaceUsers });

  // Mod+C opens the dialog, except while text is selected: copying still copies.
  const mayManage = canManageMembers(viewerRole);
  useEffect(() => {
    if (!mayManage) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isFormField(event.target) || !matchesShortcut(event, { key: "c", mod: true }))
        return;
      if (window.getSelection()?.toString()) return;
      event.preventDefault();
      setAdding(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [mayManage]);

  const rows = useMemo(
    () => filterMemberRows(toMemberRows(members, { organizationId, currentUserId: session?.user.id }), search),
    [members, organizationId, session?.user.id, search],
  );

  const changeRole = async (row: MemberRow, role: "admin" | "member") => {
    if (row.role === role) return;
    const { error } = await authClient.organization.updateMemberRole({
      memberId: row.memberId,
      organizationId: row.organizationId,
      role,
    });
    if (error) return void toast.error(error.message || "Failed to update role.");
    toast.success(`Role changed to ${role}.`);
    await load();
  };

  const remove = async (row: MemberRow) => {
    const { error } = await authClient.organization.removeMember({
      memberIdOrEmail: row.memberId,
      organizationId: row.organizationId,
    });
    if (error) return void toast.error(error.message || "Failed to remove member.");
    toast.success("Member removed.");
    await load();
  };

  const columns = useMemo<ColumnDef<MemberRow, unknown>[]>(
    () => [
      {
        id: "member",
        header: "Member",
        accessorFn: (row) => row.name || row.email,
        cell: ({ row: { original: row } }) => (
          <div className="flex items-center gap-3">
            <span className="flex size-8 shrink-0 items-center justify-center rounded-full bg-muted text-xs font-medium">
              {initials(row.name, row.email)}
            </span>
            <div className="min-w-0">
              {row.name && <p className="truncate font-semibold">{row.name}</p>}
              <p className="truncate text-muted-foreground">{row.email}</p>
            </div>
          </div>
        ),
      },
      {
        id: "role",
        header: "Role",
        accessorFn: (row) => roleLabel(row.role),
        cell: ({ getValue }) => getValue() as string,
      },
      {
        id: "you",
        header: () => <span className="sr-only">You</span>,
        cell: ({ row }) => row.original.isCurrentUser && <Badge className="bg-accent text-foreground">You</Badge>,
      },
      {
        id: "added",
        header: "Added",
        accessorFn: (row) => new Date(row.createdAt ?? 0).getTime(),
        cell: ({ row }) => <span className="text-muted-foreground">{formatDate(row.original.createdAt)}</span>,
      },
      {
        id: "actions",
        header: () => <span className="sr-only">Actions</span>,
        size: 48,
        cell: ({ row }) => (
          <RowMenu row={row.original} viewerRole={viewerRole} onChangeRole={changeRole} onRemove={remove} />
        ),
      },
    ],
    // The row menu's handlers read the latest role and list when called.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [formatDate, viewerRole],
  );

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <SettingsPageHeader title="Members" description="View and manage your team members.">
        <Tooltip.Provider delayDuration={300}>
          <Tooltip.Root>
            <Tooltip.Trigger asChild>
              <Button size="sm" onClick={() => setAdding(true)} disabled={!canManageMembers(viewerRole)}>
                <Plus />
                New Member
              </Button>
            </Tooltip.Trigger>
            <Tooltip.Portal>
              <Tooltip.Content
                sideOffset={4}
                className="z-50 rounded bg-foreground px-2 py-1 text-xs text-background shadow"
              >
                New member <kbd className="ml-1 opacity-70">{isMac ? "⌘C" : "Ctrl+C"}</kbd>
              </Tooltip.Content>
            </Tooltip.Portal>
          </Tooltip.Root>
        </Tooltip.Provider>
      </SettingsPageHeader>

      <div className="relative max-w-sm">
        <Search className="pointer-events-none absolute top-2.5 left-3 size-4 text-muted-foreground" />
        <Input
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder="Search by name or email"
          aria-label="Search by name or email"
          className="pl-9"
        />
      </div>

      {membersQuery.isError ? (
        <div className="rounded-lg border border-border bg-panel">
          <QueryErrorState
            error={membersQuery.error}
            onRetry={() => void membersQuery.refetch()}
            retrying={membersQuery.isFetching}
          />
        </div>
      ) : (
        <TessarindTable
          data={rows}
          columns={columns}
          getRowId={(row) => row.id}
          isLoading={members === null}
          loadingRows={3}
          emptyText="No members found."
        />
      )}

      <AddMemberDialog
        open={adding}
        onOpenChange={setAdding}
        onAdded={async () => {
          await load();
        }}
      />
    </div>
  );
}

function RowMenu(props: {
  row: MemberRow;
  viewerRole: string | undefined;
  onChangeRole: (row: MemberRow, role: "admin" | "member") => void;
  onRemove: (row: MemberRow) => void;
}) {
  const state = rowMenuState(props.row, props.viewerRole);
  const label = props.row.name || props.row.email;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={`Actions for ${label}`}>
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <Menu.Sub>
          <Menu.SubTrigger className="flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent data-[state=open]:bg-accent">
            Change role
            <ChevronRight className="ml-auto size-4" />
          </Menu.SubTrigger>
          <Menu.Portal>
            <Menu.SubContent
              sideOffset={4}
              className="z-50 min-w-32 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg"
            >
              <DropdownMenuItem
                disabled={state.makeAdminDisabled}
                onSelect={() => props.onChangeRole(props.row, "admin")}
              >
                Admin
              </DropdownMenuItem>
              <DropdownMenuItem
                disabled={state.makeMemberDisabled}
                onSelect={() => props.onChangeRole(props.row, "member")}
              >
                Member
              </DropdownMenuItem>
            </Menu.SubContent>
          </Menu.Portal>
        </Menu.Sub>
        <DropdownMenuSeparator />
        <DropdownMenuItem destructive disabled={state.removeDisabled} onSelect={() => props.onRemove(props.row)}>
          Remove member
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
