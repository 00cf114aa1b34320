import { useState } from "react";
import type { FilterLogic, StoredFilter } from "@/components/filter-bar/filters";
import { Button } from "@/components/ui/button";
import { useCurrentWorkspaceUserId, useViewActions, useViews } from "./hooks";
import { ViewNameDialog } from "./ViewNameDialog";
import { isViewModified, type Display, type SavedView, type ViewTarget } from "./views";

/** "Clear" and "Save" while the list differs from its view (or, without one, from the plain list). */
export function ViewSaveControls(props: {
  targetObjectType: ViewTarget;
  activeViewId?: string;
  filters: StoredFilter[];
  logic: FilterLogic;
  display: Display;
  defaultDisplay: Display;
  onSelectView: (view: SavedView | null) => void;
  onClear: () => void;
}) {
  const views = useViews(props.targetObjectType);
  const me = useCurrentWorkspaceUserId();
  const actions = useViewActions();
  const [saving, setSaving] = useState(false);
  const [naming, setNaming] = useState(false);
  const active = (views.data ?? []).find((v) => v.id === props.activeViewId) ?? null;
  const state = { filters: props.filters, logic: props.logic, display: props.display };
  if (!isViewModified(state, active, props.defaultDisplay)) return null;
  const ownsActive = !!active && !!me && active.createdByWorkspaceUserId === me;

  return (
    <div className="flex items-center gap-1">
      <Button variant="ghost" size="sm" onClick={props.onClear}>
        Clear
      </Button>
      <Button
        size="sm"
        disabled={saving || (!!active && !ownsActive)}
        onClick={async () => {
          if (!active) return setNaming(true);
          setSaving(true);
          await actions.save(active.id, state).finally(() => setSaving(false));
        }}
      >
        Save
      </Button>
      <ViewNameDialog
        open={naming}
        title="Save as View"
        onOpenChange={setNaming}
        onSave={async (name) => {
          const created = await actions.create(props.targetObjectType, name, state);
          if (created) props.onSelectView(created);
          return created != null;
        }}
      />
    </div>
  );
}
