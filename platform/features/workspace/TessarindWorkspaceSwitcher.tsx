import { useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useNavigate } from "@tanstack/react-router";
import { Popover } from "radix-ui";
import { Check, ChevronsUpDown, Plus, Search } from "lucide-react";
import { useAppStore } from "../../app/app-store";
import { buildContactSupportErrorMessage, toast } from "../../app/notify";
import { queries } from "../../app/queries";
import { activeWorkspaceOf } from "../../app/workspace";
import { cn } from "../../components/ui/cn";
import { filterWorkspaces } from "./members";
import { useSwitchWorkspace } from "./switch-workspace";
import { moveOptionFocus } from "./option-keys";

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
      <span className="truncate" data-testid="active-workspace-name">
        {active.name}
      </span>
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

  const shown = filterWorkspaces(workspaces, search);

  return (
    <Popover.Root
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (!next) setSearch("");
      }}
    >
      <Popover.Trigger asChild>
        <button
          type="button"
          aria-label="Switch workspace"
          className="flex min-w-0 items-center gap-1 rounded-md px-1 py-1 hover:bg-accent"
        >
          {label}
          <ChevronsUpDown className="size-3.5 shrink-0 text-muted-foreground" />
        </button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          onKeyDown={moveOptionFocus}
          align="start"
          sideOffset={4}
          className="z-50 w-64 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg"
        >
          <div className="flex items-center gap-2 border-b border-border px-2 pb-1">
            <Search className="size-4 text-muted-foreground" />
            <input
              autoFocus
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              placeholder="Search workspaces..."
              aria-label="Search workspaces"
              className="h-8 w-full bg-transparent text-sm outline-none placeholder:text-muted-foreground"
            />
          </div>
          <div role="listbox" aria-label="Workspaces" className="max-h-64 overflow-y-auto py-1">
            {shown.length === 0 && <p className="px-2 py-4 text-center text-sm text-muted-foreground">No workspaces found.</p>}
            {shown.map((workspace) => (
              <button
                key={workspace.id}
                type="button"
                role="option"
                aria-selected={workspace.id === activeId}
                disabled={switching !== null}
                onClick={() => choose(workspace.id)}
                className={cn(
                  "flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none",
                )}
              >
                <WorkspaceAvatar name={workspace.name} />
                <span className="flex-1 truncate">{workspace.name}</span>
                {workspace.id === activeId && <Check className="size-4" />}
              </button>
            ))}
          </div>
          {isAdmin && (
            <>
              <div className="my-1 h-px bg-border" />
              <button
                type="button"
                onClick={() => {
                  setOpen(false);
                  void navigate({ to: "/new-workspace", search: { b: true } });
                }}
                className="flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none"
              >
                <Plus className="size-4" />
                Create workspace
              </button>
            </>
          )}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}
