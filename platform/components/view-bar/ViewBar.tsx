import { ContextMenu } from "radix-ui";
import { useState } from "react";
import { ChevronRight, Globe, Plus } from "lucide-react";
import type { FilterLogic, StoredFilter } from "@/components/filter-bar/filters";
import { Button } from "@/components/ui/button";
import { cn } from "@/components/ui/cn";
import { useCurrentWorkspaceUserId, useViewActions, useViews } from "./hooks";
import { ViewNameDialog } from "./ViewNameDialog";
import { DEFAULT_DISPLAYS, isViewModified, pluralOf, type Display, type SavedView, type ViewTarget } from "./views";

export interface ViewBarProps {
  targetObjectType: ViewTarget;
  activeViewId?: string;
  filters: StoredFilter[];
  logic: FilterLogic;
  display: Display;
  onSelectView: (view: SavedView | null) => void;
}

const itemClass =
  "flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none select-none data-[highlighted]:bg-accent data-[disabled]:opacity-50";
const menuClass = "z-50 min-w-40 rounded-md border border-border bg-panel p-1 text-foreground shadow-lg";

/** The saved views of a record type, as buttons after "All …"; right click for a view's menu. */
export function ViewBar(props: ViewBarProps) {
  const views = useViews(props.targetObjectType);
  const me = useCurrentWorkspaceUserId();
  const actions = useViewActions();
  const [naming, setNaming] = useState<{ title: string; view?: SavedView } | null>(null);
  const list = views.data ?? [];
  const active = list.find((v) => v.id === props.activeViewId);
  const state = { filters: props.filters, logic: props.logic, display: props.display };
  const modified = !!active && isViewModified(state, active, DEFAULT_DISPLAYS[props.targetObjectType]);

  const save = async (name: string) => {
    if (naming?.view) return (await actions.rename(naming.view.id, name)) != null;
    const created = await actions.create(props.targetObjectType, name, state);
    if (created) props.onSelectView(created);
    return created != null;
  };

  return (
    <div className="flex min-w-0 items-center gap-1 overflow-x-auto" role="toolbar" aria-label="Views">
      <Button
        variant={props.activeViewId ? "ghost" : "outline"}
        size="sm"
        aria-pressed={!props.activeViewId}
        onClick={() => props.onSelectView(null)}
      >
        All {pluralOf(props.targetObjectType)}
      </Button>
      {list.map((view) => {
        const isOwner = !!me && view.createdByWorkspaceUserId === me;
        const isActive = view.id === props.activeViewId;
        return (
          <ContextMenu.Root key={view.id}>
            <ContextMenu.Trigger asChild>
              <Button
                variant={isActive ? "outline" : "ghost"}
                size="sm"
                aria-pressed={isActive}
                data-view-id={view.id}
                onClick={() => props.onSelectView(view)}
              >
                {view.visibility === "workspace" && <Globe aria-label="Shared with everyone" />}
                {view.name}
                {isActive && modified && (
                  <span role="img" aria-label="Modified" className="size-1.5 rounded-full bg-blue-500" />
                )}
              </Button>
            </ContextMenu.Trigger>
            <ContextMenu.Portal>
              <ContextMenu.Content className={menuClass}>
                <ContextMenu.Item
                  className={itemClass}
                  disabled={!isOwner}
                  onSelect={() => setNaming({ title: "Rename View", view })}
                >
                  Rename
                </ContextMenu.Item>
                <ContextMenu.Item
                  className={itemClass}
                  onSelect={async () => {
                    const copy = await actions.duplicate(view.id);
                    if (copy) props.onSelectView(copy);
                  }}
                >
                  Duplicate
                </ContextMenu.Item>
                <ContextMenu.Sub>
                  <ContextMenu.SubTrigger className={itemClass} disabled={!isOwner}>
                    Visibility
                    <ChevronRight className="ml-auto size-4" />
                  </ContextMenu.SubTrigger>
                  <ContextMenu.Portal>
                    <ContextMenu.SubContent className={menuClass} sideOffset={4}>
                      <ContextMenu.RadioGroup
                        value={view.visibility}
                        onValueChange={(value) => {
                          if (value !== view.visibility)
                            void actions.setVisibility(view.id, value as "private" | "workspace");
                        }}
                      >
                        <ContextMenu.RadioItem className={itemClass} value="private">
                          Only you
                        </ContextMenu.RadioItem>
                        <ContextMenu.RadioItem className={itemClass} value="workspace">
                          Everyone
                        </ContextMenu.RadioItem>
                      </ContextMenu.RadioGroup>
                    </ContextMenu.SubContent>
                  </ContextMenu.Portal>
                </ContextMenu.Sub>
                <ContextMenu.Item
                  className={cn(itemClass, "text-destructive")}
                  disabled={!isOwner}
                  onSelect={async () => {
                    if (await actions.remove(view.id)) props.onSelectView(null);
                  }}
                >
                  Delete
                </ContextMenu.Item>
              </ContextMenu.Content>
            </ContextMenu.Portal>
          </ContextMenu.Root>
        );
      })}
      <Button variant="ghost" size="icon" aria-label="Create view" onClick={() => setNaming({ title: "Create View" })}>
        <Plus />
      </Button>
      <ViewNameDialog
        open={!!naming}
        title={naming?.title ?? ""}
        initialName={naming?.view?.name}
        onOpenChange={(open) => !open && setNaming(null)}
        onSave={save}
      />
    </div>
  );
}
