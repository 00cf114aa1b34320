import { useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Plus, Search, Trash2 } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { ConfirmDialog } from "@/components/ui/confirm-dialog";
import { Input } from "@/components/ui/input";
import { useWorkspaceUsers } from "@/features/facets/hooks";
import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import { EntryForm } from "./EntryForm";
import {
  emptyEntryForm,
  entryPayload,
  filterEntries,
  formOf,
  updatedLine,
  type EntryForm as Form,
  type KnowledgeEntry,
} from "./knowledge";

const LIST_QUERY = { includeExpired: true };

export function KnowledgeBasePage() {
  const queryClient = useQueryClient();
  const entriesQuery = useQuery(queries.knowledgeBase.get(LIST_QUERY));
  const { data: users = [] } = useWorkspaceUsers();
  const [search, setSearch] = useState("");
  const [adding, setAdding] = useState(false);
  const [deleting, setDeleting] = useState<KnowledgeEntry | null>(null);

  const entries = useMemo(
    () => filterEntries((entriesQuery.data ?? []) as KnowledgeEntry[], search),
    [entriesQuery.data, search],
  );
  const reload = () => queryClient.invalidateQueries({ queryKey: queryKeys.knowledgeBase.root });

  const create = async (form: Form) => {
    try {
      await mutations.knowledgeBase.create(entryPayload(form, "create"));
    } catch {
      toast.error("Failed to create knowledge entry");
      return false;
    }
    toast.success("Knowledge entry created");
    setAdding(false);
    await reload();
    return true;
  };

  const update = async (entry: KnowledgeEntry, form: Form) => {
    try {
      await mutations.knowledgeBase.update({ id: entry.id, ...entryPayload(form, "update") });
    } catch {
      toast.error("Failed to save changes");
      return false;
    }
    toast.success("Changes saved");
    await reload();
    return true;
  };

  const remove = async (entry: KnowledgeEntry) => {
    try {
      await mutations.knowledgeBase.delete(entry.id);
    } catch {
      toast.error("Failed to delete knowledge entry");
      return;
    }
    toast.success("Knowledge entry deleted");
    await reload();
  };

  const searching = search.trim() !== "";
  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <SettingsPageHeader
        title="Knowledge base"
        description="Add knowledge entries that AI agents can reference when helping customers."
      />
      <div className="flex items-center justify-between gap-3">
        <div className="relative w-full max-w-sm">
          <Search className="pointer-events-none absolute top-2.5 left-3 size-4 text-muted-foreground" />
          <Input
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Search entries..."
            aria-label="Search entries..."
            className="pl-9"
          />
        </div>
        {!adding && (
          <Button size="sm" onClick={() => setAdding(true)}>
            <Plus />
            Add Entry
          </Button>
        )}
      </div>

      <div className="divide-y divide-border">
        {adding && (
          <EntryForm
            label="New knowledge entry"
            initial={emptyEntryForm}
            onSave={create}
            actions={
              <Button variant="outline" size="sm" onClick={() => setAdding(false)}>
                Cancel
              </Button>
            }
          />
        )}
        {entriesQuery.isError ? (
          <QueryErrorState
            error={entriesQuery.error}
            onRetry={() => void entriesQuery.refetch()}
            retrying={entriesQuery.isFetching}
          />
        ) : entriesQuery.isPending ? (
          [0, 1].map((i) => (
            <div key={i} className="flex flex-col gap-3 py-4">
              <Skeleton className="h-9 w-2/3" />
              <Skeleton className="h-24 w-full" />
            </div>
          ))
        ) : entries.length === 0 && !adding ? (
          <p className="py-10 text-center text-sm text-muted-foreground">
            {searching ? "No entries match your search." : "No knowledge entries yet. Add one to get started."}
          </p>
        ) : (
          entries.map((entry) => (
            <EntryForm
              key={`${entry.id}:${String(entry.updatedAt)}`}
              label={entry.title || "Knowledge entry"}
              initial={formOf(entry)}
              dimmed={entry.status === "expired"}
              onSave={(form) => update(entry, form)}
              footer={updatedLine(entry, users)}
              actions={
                <Button variant="ghost" size="icon" aria-label="Delete entry" onClick={() => setDeleting(entry)}>
                  <Trash2 />
                </Button>
              }
            />
          ))
        )}
      </div>

      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => !open && setDeleting(null)}
        title="Delete knowledge entry"
        description={
          <>
            Are you sure you want to delete <strong>{deleting?.title}</strong>? This action cannot be undone.
          </>
        }
        confirmLabel="Delete"
        busyLabel="Deleting..."
        onConfirm={() => (deleting ? remove(deleting) : Promise.resolve())}
      />
    </div>
  );
}
