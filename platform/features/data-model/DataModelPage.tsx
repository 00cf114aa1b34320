import { useEffect, useMemo, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { Tabs } from "radix-ui";
import { MoreHorizontal, Plus, Search } from "lucide-react";
import { mutations } from "@/app/mutations";
import { toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { queryKeys } from "@/app/query-keys";
import { isFormField, matchesShortcut } from "@/app/shortcuts";
import { QueryErrorState } from "@/components/query-error-state";
import { Button } from "@/components/ui/button";
import { Badge, Skeleton } from "@/components/ui/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { Input } from "@/components/ui/input";
import { dataTypeText } from "@/features/facets/definitions";
import type { FacetDefinition } from "@/features/facets/types";
import { SettingsPageHeader } from "@/features/settings/SettingsSection";
import {
  MESSAGES,
  dataModelRows,
  editableByText,
  isArchived,
  rowMenuState,
  targetOfTab,
  type DataModelTab,
} from "./data-model";
import { FieldDialog } from "./FieldDialog";
import { ShortcutTooltip } from "./ShortcutTooltip";

const ALL_DEFINITIONS = { includeArchived: true };

export function DataModelPage() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const { model } = useSearch({ strict: false }) as { model?: DataModelTab };
  const tab: DataModelTab = model === "opportunities" ? "opportunities" : "contacts";
  const targetObjectType = targetOfTab(tab);
  const query = useQuery({ ...queries.facets.get(ALL_DEFINITIONS), select: (data) => data as FacetDefinition[] });
  const definitions = useMemo(() => query.data ?? [], [query.data]);
  const [search, setSearch] = useState("");
  const [dialog, setDialog] = useState<{ mode: "create" | "edit"; definition?: FacetDefinition } | null>(null);
  const [pendingId, setPendingId] = useState<string | null>(null);

  // Mod+C opens the dialog, except in a field or while text is selected: copying still copies.
  const dialogOpen = dialog !== null;
  useEffect(() => {
    if (dialogOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || isFormField(event.target) || !matchesShortcut(event, { key: "c", mod: true }))
        return;
      if (window.getSelection()?.toString()) return;
      event.preventDefault();
      setDialog({ mode: "create" });
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [dialogOpen]);

  const rows = useMemo(
    () => dataModelRows(definitions, targetObjectType, search),
    [definitions, targetObjectType, search],
  );

  const switchTab = (next: string) => {
    setSearch("");
    void navigate({ to: ".", search: (prev: Record<string, unknown>) => ({ ...prev, model: next }) } as never);
  };

  const edit = (definition: FacetDefinition) => {
    if (isArchived(definition)) return void toast.error(MESSAGES.editArchived);
    setDialog({ mode: "edit", definition });
  };

  const toggleArchive = async (definition: FacetDefinition) => {
    if (definition.createdBySystem) return void toast.error(MESSAGES.systemArchive);
    const archiving = !isArchived(definition);
    setPendingId(definition.id);
    try {
      await mutations.facets.update({ id: definition.id, status: archiving ? "archived" : "active" });
      await queryClient.invalidateQueries({ queryKey: queryKeys.facets.root });
      toast.success(archiving ? MESSAGES.archived : MESSAGES.unarchived);
    } catch {
      toast.error(archiving ? MESSAGES.archiveFailed : MESSAGES.unarchiveFailed);
    } finally {
      setPendingId(null);
    }
  };

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-6">
      <SettingsPageHeader title="Data model" description="Manage field definitions of the objects in your CRM.">
        <ShortcutTooltip text="New field" keys="Mod+C">
          <Button size="sm" onClick={() => setDialog({ mode: "create" })}>
            <Plus />
            New Field
          </Button>
        </ShortcutTooltip>
      </SettingsPageHeader>

      <Tabs.Root value={tab} onValueChange={switchTab}>
        <div className="flex flex-wrap items-center justify-between gap-3">
          <Tabs.List aria-label="Objects" className="inline-flex rounded-md bg-muted p-0.5">
            {(
              [
                ["contacts", "Contacts"],
                ["opportunities", "Opportunities"],
              ] as const
            ).map(([value, label]) => (
              <Tabs.Trigger
                key={value}
                value={value}
                className="h-8 rounded px-3 text-sm text-muted-foreground data-[state=active]:bg-panel data-[state=active]:font-medium data-[state=active]:text-foreground data-[state=active]:shadow-sm"
              >
                {label}
              </Tabs.Trigger>
            ))}
          </Tabs.List>
          <div className="relative w-full max-w-xs">
            <Search className="pointer-events-none absolute top-2.5 left-3 size-4 text-muted-foreground" />
            <Input
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search fields..."
              aria-label="Search fields"
              className="pl-9"
            />
          </div>
        </div>
      </Tabs.Root>

      {query.isError ? (
        <div className="rounded-lg border border-border">
          <QueryErrorState error={query.error} onRetry={() => void query.refetch()} retrying={query.isFetching} />
        </div>
      ) : (
        <div className="overflow-hidden rounded-lg border border-border bg-panel">
          <table className="w-full text-sm">
            <thead className="border-b border-border text-left text-xs text-muted-foreground">
              <tr>
                <th className="px-4 py-2 font-medium">Name</th>
                <th className="px-4 py-2 font-medium">Type</th>
                <th className="px-4 py-2 font-medium">Editable by</th>
                <th className="w-12 px-4 py-2">
                  <span className="sr-only">Actions</span>
                </th>
              </tr>
            </thead>
            <tbody className="divide-y divide-border">
              {query.isPending
                ? [0, 1, 2, 3].map((index) => (
                    <tr key={index}>
                      <td colSpan={4} className="px-4 py-3">
                        <Skeleton className="h-5 w-full" />
                      </td>
                    </tr>
                  ))
                : rows.map((definition) => (
                    <tr key={definition.id} className="hover:bg-accent/40">
                      <td className="px-4 py-2.5">
                        <div className="flex items-center gap-2">
                          <span className={isArchived(definition) ? "text-muted-foreground" : "font-medium"}>
                            {definition.label}
                          </span>
                          {isArchived(definition) && <Badge className="bg-muted text-muted-foreground">Archived</Badge>}
                        </div>
                      </td>
                      <td className="px-4 py-2.5 text-muted-foreground">{dataTypeText(definition)}</td>
                      <td className="px-4 py-2.5 text-muted-foreground">{editableByText(definition)}</td>
                      <td className="px-4 py-2.5">
                        <RowMenu
                          definition={definition}
                          pending={pendingId === definition.id}
                          onEdit={() => edit(definition)}
                          onToggleArchive={() => void toggleArchive(definition)}
                        />
                      </td>
                    </tr>
                  ))}
              {!query.isPending && rows.length === 0 && (
                <tr>
                  <td colSpan={4} className="px-4 py-8 text-center text-muted-foreground">
                    {search.trim() ? "No fields match your search." : "No fields yet."}
                  </td>
                </tr>
              )}
            </tbody>
          </table>
        </div>
      )}

      <FieldDialog
        open={dialog !== null}
        onOpenChange={(open) => !open && setDialog(null)}
        mode={dialog?.mode ?? "create"}
        targetObjectType={targetObjectType}
        definition={dialog?.definition}
        definitions={definitions}
      />
    </div>
  );
}

function RowMenu(props: {
  definition: FacetDefinition;
  pending: boolean;
  onEdit: () => void;
  onToggleArchive: () => void;
}) {
  const state = rowMenuState(props.definition, props.pending);
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label={`Open actions for ${props.definition.label}`}>
          <MoreHorizontal />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem disabled={state.editDisabled} onSelect={props.onEdit}>
          Edit
        </DropdownMenuItem>
        <DropdownMenuItem disabled={state.archiveDisabled} onSelect={props.onToggleArchive}>
          {state.archiveLabel}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
