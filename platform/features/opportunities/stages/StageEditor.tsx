import { useState, type FormEvent, type KeyboardEvent } from "react";
import { ColorIconPicker } from "@/components/color-picker/ColorIconPicker";
import { Button } from "@/components/ui/button";
import { shortcutKeys } from "@/components/ui/form-dialog";
import { FieldError, Input } from "@/components/ui/input";
import { Tooltip } from "@/components/ui/tooltip";
import { DEFAULT_STAGE_COLOR, DEFAULT_STAGE_ICON, STAGE_ICONS } from "./StageIcon";
import type { OpportunityStage } from "./stages";

export interface StageDraft {
  name: string;
  iconColor: string;
  iconName: string;
}

/**
 * The inline editor of a new or an existing stage. `onSave` answers the message to show under
 * the name when the draft is refused, and closes the editor itself when it was saved.
 */
export function StageEditor(props: {
  stage?: OpportunityStage;
  onSave: (draft: StageDraft) => Promise<string | null | void>;
  onCancel: () => void;
}) {
  const { stage } = props;
  const [draft, setDraft] = useState<StageDraft>({
    name: stage?.name ?? "",
    iconColor: stage?.iconColor ?? DEFAULT_STAGE_COLOR,
    iconName: stage?.iconName ?? DEFAULT_STAGE_ICON,
  });
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const canSave = !saving && draft.name.trim() !== "";

  const save = async () => {
    if (!canSave) return;
    setSaving(true);
    try {
      const refusal = await props.onSave({ ...draft, name: draft.name.trim() });
      if (refusal) setError(refusal);
    } finally {
      setSaving(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    void save();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    // Keys pressed in the picker's popover reach here through the portal; Escape there closes only it.
    if (!event.currentTarget.contains(event.target as Node)) return;
    if (event.key === "Escape") {
      event.preventDefault();
      props.onCancel();
    } else if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      void save();
    }
  };

  return (
    <form className="flex flex-col gap-1 p-2" onSubmit={onSubmit} onKeyDown={onKeyDown} noValidate>
      <div className="flex items-center gap-2">
        <ColorIconPicker
          color={draft.iconColor}
          icon={draft.iconName}
          icons={STAGE_ICONS}
          label={stage ? `Pick color and icon for ${stage.name}` : "Pick color and icon for new stage"}
          onChange={({ color, icon }) => setDraft({ ...draft, iconColor: color, iconName: icon })}
        />
        <Input
          autoFocus
          aria-label="Name"
          placeholder="Name"
          value={draft.name}
          aria-invalid={error ? true : undefined}
          onChange={(event) => {
            setDraft({ ...draft, name: event.target.value });
            setError(null);
          }}
        />
        <Button type="button" size="sm" variant="ghost" onClick={props.onCancel}>
          Cancel
        </Button>
        <Tooltip
          content={
            <>
              Save stage <kbd className="ml-1 opacity-70">{shortcutKeys("Mod+Enter")}</kbd>
            </>
          }
        >
          <Button type="submit" size="sm" disabled={!canSave}>
            Save
          </Button>
        </Tooltip>
      </div>
      <FieldError>{error ?? undefined}</FieldError>
    </form>
  );
}
