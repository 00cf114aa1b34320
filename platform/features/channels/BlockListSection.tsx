import { useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus, Search } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { useShortcut } from "@/app/shortcuts";
import { QueryErrorState } from "@/components/query-error-state";
import { TessarindTablePlain, type ColumnDef } from "@/components/table/TessarindTable";
import { Button } from "@/components/ui/button";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { DropdownMenuItem } from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { ShortcutTooltip } from "@/features/data-model/ShortcutTooltip";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import { BlockContactDialog } from "./BlockContactDialog";
import { channelTypeLabel, filterSuppressions, reasonLabel, type Suppression } from "./compliance";
import { RowMenu } from "./parts";

export function BlockListSection() {
  const queryClient = useQueryClient();
  const listQuery = useQuery(queries.channelSuppressions.get(undefined));
  const { formatDate } = useFormatters();
  const [search, setSearch] = useState("");
  const [blocking, setBlocking] = useState(false);
  const [removing, setRemoving] = useState<Suppression | null>(null);
  useShortcut({ key: "n", mod: true }, () => setBlocking(true));

  const rows = useMemo(
    () => filterSuppressions((listQuery.data ?? []) as Suppression[], search),
    [listQuery.data, search],
  );

  const remove = async (entry: Suppression) => {
    try {
      await mutations.channelSuppressions.delete(entry.id);
    } catch {
      toast.error("Failed to remove suppression");
      return;
    }
    toast.success("Suppression removed");
    await queryClient.invalidateQueries({ queryKey: queryKeys.channelSuppressions.root });
  };

  const columns = useMemo<ColumnDef<Suppression, unknown>[]>(
    () => [
      { id: "identifier", header: "Identifier", accessorKey: "identifier" },
      { id: "type", header: "Type", accessorFn: (row) => channelTypeLabel(row.channelType) },
      { id: "reason", header: "Reason", accessorFn: (row) => reasonLabel(row.reason) },
      {
        id: "added",
        header: "Added",
        cell: ({ row }) => <span className="text-muted-foreground">{formatDate(row.original.suppressedAt)}</span>,
      },
      {
        id: "actions",
        header: () => <span className="sr-only">Actions</span>,
        size: 48,
        cell: ({ row }) => (
          <RowMenu label={`Actions for ${row.original.identifier}`}>
            <DropdownMenuItem destructive onSelect={() => setRemoving(row.original)}>
              Remove
            </DropdownMenuItem>
          </RowMenu>
        ),
      },
    ],
    [formatDate],
  );

  return (
    <section aria-label="Block list" className="flex flex-col gap-3">
      <div>
        <h2 className="text-sm font-semibold">Block list</h2>
        <p className="text-sm text-muted-foreground">Contacts on this list will not receive any messages.</p>
      </div>
      <div className="flex items-center justify-between gap-3">
        <div className="relative w-full max-w-sm">
          <Search className="pointer-events-none absolute top-2.5 left-3 size-4 text-muted-foreground" />
          <Input
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Search by email or phone"
            aria-label="Search by email or phone"
            className="pl-9"
          />
        </div>
        <ShortcutTooltip text="Block contact" keys="Mod+N">
          <Button size="sm" onClick={() => setBlocking(true)}>
            <Plus />
            Block Contact
          </Button>
        </ShortcutTooltip>
      </div>
      <div className="rounded-lg border border-border bg-panel">
        {listQuery.isError ? (
          <QueryErrorState
            error={listQuery.error}
            onRetry={() => void listQuery.refetch()}
            retrying={listQuery.isFetching}
          />
        ) : (
          <TessarindTablePlain
            data={rows}
            columns={columns}
            getRowId={(row) => row.id}
            isLoading={listQuery.isPending}
            loadingRows={5}
            enableSorting={false}
          />
        )}
      </div>
      <BlockContactDialog open={blocking} onOpenChange={setBlocking} />
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        title="Unblock contact"
        description={
          <>
            Are you sure you want to unblock <strong>{removing?.identifier}</strong>? They will be able to receive
            messages again.
          </>
        }
        confirmLabel="Unblock"
        busyLabel="Unblocking..."
        onConfirm={() => (removing ? remove(removing) : Promise.resolve())}
      />
    </section>
  );
}
