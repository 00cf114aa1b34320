import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import {
  DndContext,
  KeyboardSensor,
  MouseSensor,
  TouchSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import {
  SortableContext,
  arrayMove,
  sortableKeyboardCoordinates,
  useSortable,
  verticalListSortingStrategy,
} from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { GripVertical, MoreHorizontal, Plus } from "lucide-react";
import { ColorPicker, ColorSwatch } from "@/components/color-picker/ColorPicker";
import { PALETTE, isPaletteColor } from "@/components/color-picker/palette";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { FieldError, Input } from "@/components/ui/input";

export interface EditableOption {
  id: string;
  label: string;
  color?: string;
  value?: string;
}

type Draft = { id: string | null; label: string; color?: string; error: string | null };

/** The check of the inline option editor. */
export function optionDraftError(label: string, color: unknown): string | null {
  if (label.trim() === "") return "Name is required";
  if (!isPaletteColor(color)) return "Please choose a valid color.";
  return null;
}

/** The colour a new option starts with: the next one along the palette. */
export const defaultOptionColor = (count: number) => PALETTE[count % PALETTE.length]!;

let nextId = 0;
export const newOptionId = () => `option-${(nextId += 1)}`;

/**
 * The option list of a select field: add, edit in place, remove (when allowed) and
 * reorder by dragging, by touch after a short press, or with the keyboard.
 */
export function OptionsEditor(props: {
  options: EditableOption[];
  onChange: (options: EditableOption[]) => void;
  canRemove: boolean;
  error?: string | null;
  onEditingChange?: (editing: boolean) => void;
}) {
  const [draft, setDraft] = useState<Draft | null>(null);
  const { onEditingChange } = props;
  useEffect(() => onEditingChange?.(draft !== null), [draft, onEditingChange]);

  const sensors = useSensors(
    useSensor(MouseSensor, { activationConstraint: { distance: 4 } }),
    useSensor(TouchSensor, { activationConstraint: { delay: 200, tolerance: 5 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const from = props.options.findIndex((option) => option.id === active.id);
    const to = props.options.findIndex((option) => option.id === over.id);
    if (from >= 0 && to >= 0) props.onChange(arrayMove(props.options, from, to));
  };

  const save = () => {
    if (!draft) return;
    const error = optionDraftError(draft.label, draft.color);
    if (error) return setDraft({ ...draft, error });
    const label = draft.label.trim();
    if (draft.id === null) {
      props.onChange([...props.options, { id: newOptionId(), label, color: draft.color }]);
    } else {
      props.onChange(
        props.options.map((option) => (option.id === draft.id ? { ...option, label, color: draft.color } : option)),
      );
    }
    setDraft(null);
  };

  const editing = draft !== null;

  return (
    <div className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <span className="text-sm font-medium" id="options-heading">
          Options
        </span>
        <Button
          variant="outline"
          size="sm"
          disabled={editing}
          onClick={() =>
            setDraft({ id: null, label: "", color: defaultOptionColor(props.options.length), error: null })
          }
        >
          <Plus />
          Add option
        </Button>
      </div>
      <div className="rounded-md border border-border">
        {props.options.length === 0 && !draft && (
          <p className="px-3 py-4 text-center text-sm text-muted-foreground">No options yet. Add one above.</p>
        )}
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={onDragEnd}>
          <SortableContext items={props.options.map((option) => option.id)} strategy={verticalListSortingStrategy}>
            <ul className="divide-y divide-border" aria-labelledby="options-heading">
              {props.options.map((option) =>
                draft?.id === option.id ? (
                  <li key={option.id}>
                    <OptionEditorRow
                      draft={draft}
                      colorLabel={`Pick color for ${option.label}`}
                      onChange={setDraft}
                      onSave={save}
                      onCancel={() => setDraft(null)}
                    />
                  </li>
                ) : (
                  <SortableOption
                    key={option.id}
                    option={option}
                    dragDisabled={editing}
                    canRemove={props.canRemove}
                    onEdit={() => setDraft({ id: option.id, label: option.label, color: option.color, error: null })}
                    onRemove={() => props.onChange(props.options.filter((other) => other.id !== option.id))}
                  />
                ),
              )}
            </ul>
          </SortableContext>
        </DndContext>
        {draft && draft.id === null && (
          <div className={props.options.length ? "border-t border-border" : ""}>
            <OptionEditorRow
              draft={draft}
              colorLabel="Pick color for new option"
              onChange={setDraft}
              onSave={save}
              onCancel={() => setDraft(null)}
            />
          </div>
        )}
      </div>
      <FieldError>{props.error ?? undefined}</FieldError>
    </div>
  );
}

function OptionEditorRow(props: {
  draft: Draft;
  colorLabel: string;
  onChange: (draft: Draft) => void;
  onSave: () => void;
  onCancel: () => void;
}) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      // Enter here saves the option; it must not also submit the field dialog.
      event.preventDefault();
      event.stopPropagation();
      props.onSave();
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      props.onCancel();
    }
  };
  return (
    <div className="flex flex-col gap-1 p-2">
      <div className="flex items-center gap-2">
        <ColorPicker
          value={props.draft.color}
          label={props.colorLabel}
          onChange={(color) => props.onChange({ ...props.draft, color, error: null })}
        />
        <Input
          ref={input}
          aria-label="Option name"
          placeholder="Option name"
          value={props.draft.label}
          aria-invalid={props.draft.error ? true : undefined}
          onKeyDown={onKeyDown}
          onChange={(event) => props.onChange({ ...props.draft, label: event.target.value, error: null })}
        />
        <Button size="sm" onClick={props.onSave}>
          Save option
        </Button>
        <Button size="sm" variant="ghost" onClick={props.onCancel}>
          Cancel
        </Button>
      </div>
      <FieldError>{props.draft.error ?? undefined}</FieldError>
    </div>
  );
}

function SortableOption(props: {
  option: EditableOption;
  dragDisabled: boolean;
  canRemove: boolean;
  onEdit: () => void;
  onRemove: () => void;
}) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({
    id: props.option.id,
    disabled: props.dragDisabled,
  });
  return (
    <li
      ref={setNodeRef}
      style={{ transform: CSS.Transform.toString(transform), transition }}
      className={`flex items-center gap-2 bg-panel px-2 py-1.5 ${isDragging ? "relative z-10 shadow-md" : ""}`}
    >
      <button
        type="button"
        ref={setActivatorNodeRef}
        aria-label={`Reorder ${props.option.label}`}
        disabled={props.dragDisabled}
        className="flex size-6 cursor-grab touch-none items-center justify-center rounded text-muted-foreground hover:bg-accent disabled:cursor-default disabled:opacity-40"
        {...attributes}
        {...listeners}
      >
        <GripVertical className="size-4" />
      </button>
      <ColorSwatch color={props.option.color} />
      <span className="min-w-0 flex-1 truncate text-sm">{props.option.label}</span>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="ghost" size="icon" aria-label={`Actions for ${props.option.label}`}>
            <MoreHorizontal />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={props.onEdit}>Edit</DropdownMenuItem>
          <DropdownMenuItem destructive disabled={!props.canRemove} onSelect={props.onRemove}>
            Remove
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </li>
  );
}
