import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { ChevronsUpDown, Plus } from "lucide-react";
import { useAppStore } from "@/app/app-store";
import { buildContactSupportErrorMessage, toast } from "@/app/notify";
import { queries } from "@/app/queries";
import { activeWorkspaceOf } from "@/app/workspace";
import { SearchablePopover, popoverItemClass } from "@/components/ui/searchable-popover";
import { filterWorkspaces } from "./members";
import { useSwitchWorkspace } from "./switch-workspace";

function WorkspaceAvatar({ name }: { name: string }) {
  return (
    <span className="flex size-6 shrink-0 items-center justify-center rounded bg-primary text-xs font-semibold text-primary-foreground">
      {name.charAt(0).toUpperCase()}
    </span>
  );
}

export function TessarindWorkspaceSwitcher() {
  const { data: session } = useQuery(queries.session.get());
  const { data: workspaces = [] } = useQuery(queries.workspace.get());
  const isAdmin = useAppStore((flags) => flags.isAdmin);
  const switchWorkspace = useSwitchWorkspace();
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [switching, setSwitching] = useState<string | null>(null);

  const activeId = activeWorkspaceOf(session, workspaces);
  const active = workspaces.find((workspace) => workspace.id === activeId) ?? workspaces[0];

  if (!active) return <div className="h-7 w-32 animate-pulse rounded bg-muted" aria-label="Loading workspaces" />;

  const label = (
    <span className="flex min-w-0 items-center gap-2 text-sm font-medium">
      <WorkspaceAvatar name={active.name} />
      <span className="truncate">{active.name}</span>
    </span>
  );

  if (workspaces.length <= 1 && !isAdmin) return <div className="flex min-w-0 px-1">{label}</div>;

  const choose = async (id: string) => {
    if (id === activeId) return setOpen(false);
    setSwitching(id);
    try {
      await switchWorkspace(id);
      setOpen(false);
      setSearch("");
    } catch {
      toast.error(buildContactSupportErrorMessage("Failed to switch workspace, please try again."));
    } finally {
      setSwitching(null);
    }
  };

  return (
    <SearchablePopover
      open={open}
      onOpenChange={setOpen}
      search={search}
      onSearchChange={setSearch}
      searchPlaceholder="Search workspaces..."
      searchLabel="Search workspaces"
      listLabel="Workspaces"
      emptyText="No workspaces found."
      trigger={
        <button
          type="button"
          // Says which workspace is open, as the button shows it.
          aria-label={`Switch workspace: ${active.name}`}
          className="flex min-w-0 items-center gap-1 rounded-md px-1 py-1 hover:bg-accent"
        >
          {label}
          <ChevronsUpDown className="size-3.5 shrink-0 text-muted-foreground" />
        </button>
      }
      options={filterWorkspaces(workspaces, search).map((workspace) => ({
        key: workspace.id,
        selected: workspace.id === activeId,
        disabled: switching !== null,
        content: (
          <>
            <WorkspaceAvatar name={workspace.name} />
            <span className="flex-1 truncate">{workspace.name}</span>
          </>
        ),
        onSelect: () => void choose(workspace.id),
      }))}
      footer={
        isAdmin && (
          <>
            <div className="my-1 h-px bg-border" />
            <button
              type="button"
              onClick={() => {
                setOpen(false);
                void navigate({ to: "/new-workspace", search: { b: true } });
              }}
              className={popoverItemClass}
            >
              <Plus className="size-4" />
              Create workspace
            </button>
          </>
        )
      }
    />
  );
}
