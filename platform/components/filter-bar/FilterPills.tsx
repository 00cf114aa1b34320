import { Popover } from "radix-ui";
import { useState } from "react";
import { ChevronDown, X } from "lucide-react";
import { isPaletteColor, SWATCH_CLASS } from "@/components/color-picker/palette";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { cn } from "@/components/ui/cn";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import {
  describeFilterValue,
  isDateType,
  isNumberType,
  isSelectType,
  isTextEditedType,
  operatorLabel,
  operatorsFor,
  selectionOf,
  switchOperator,
  textForEditing,
  toggleOptionInPill,
  valueFromText,
  type BarFilter,
  type FilterFieldDefinition,
  type FilterLogic,
} from "./filters";
import { useFilterBar } from "./FilterBarProvider";
import { BooleanEditor, DateEditor, InputEditor, OptionList } from "./ValueEditors";

/** "AND" or "OR" between the filters; shown once there are two. */
export function FilterLogicToggle() {
  const bar = useFilterBar();
  if (bar.filters.length < 2) return null;
  const next: FilterLogic = bar.logic === "and" ? "or" : "and";
  return (
    <button
      type="button"
      aria-label={`Match ${next === "or" ? "any" : "all"} filters`}
      onClick={() => bar.onLogicChange?.(next)}
      className="h-7 rounded-md border border-border px-2 text-xs font-semibold hover:bg-accent"
    >
      {bar.logic === "and" ? "AND" : "OR"}
    </button>
  );
}

export function FilterPills({ showLogicToggle = false }: { showLogicToggle?: boolean }) {
  const bar = useFilterBar();
  const shown = bar.filters.flatMap((filter) => {
    const field = bar.definitions.find((d) => d.id === filter.fieldId);
    return field ? [{ filter, field }] : [];
  });
  const update = (next: BarFilter) => bar.onChange(bar.filters.map((f) => (f.id === next.id ? next : f)));
  return (
    <>
      {shown.map(({ filter, field }) => (
        <FilterPill
          key={filter.id}
          filter={filter}
          field={field}
          onChange={update}
          onRemove={() => bar.onChange(bar.filters.filter((f) => f.id !== filter.id))}
        />
      ))}
      {showLogicToggle && <FilterLogicToggle />}
    </>
  );
}

function hasPillEditor(dataType: string) {
  return (
    isSelectType(dataType) ||
    dataType === "boolean" ||
    isDateType(dataType) ||
    isTextEditedType(dataType) ||
    isNumberType(dataType)
  );
}

function FilterPill(props: {
  filter: BarFilter;
  field: FilterFieldDefinition;
  onChange: (filter: BarFilter) => void;
  onRemove: () => void;
}) {
  const { filter, field } = props;
  const formatters = useFormatters();
  const [editing, setEditing] = useState(false);
  const shown = describeFilterValue(field, filter.value, formatters);
  const valueText = (
    <>
      {shown.color && isPaletteColor(shown.color) && (
        <span aria-hidden className={cn("size-2 rounded-full", SWATCH_CLASS[shown.color])} />
      )}
      <span className="max-w-48 truncate">{shown.text}</span>
    </>
  );
  return (
    <div
      role="group"
      aria-label={`${field.label} filter`}
      className="flex h-7 items-center rounded-md border border-border bg-panel text-xs"
    >
      <span className="px-2 font-medium">{field.label}</span>
      <DropdownMenu>
        <DropdownMenuTrigger
          aria-label={`Operator of ${field.label}`}
          className="flex h-full items-center gap-0.5 border-l border-border px-2 text-muted-foreground hover:bg-accent"
        >
          {operatorLabel(field, filter.operator)}
          <ChevronDown className="size-3" />
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start" className="min-w-28">
          {operatorsFor(field).map((option) => (
            <DropdownMenuItem key={option.value} onSelect={() => props.onChange(switchOperator(filter, option.value))}>
              {option.label}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      {hasPillEditor(field.dataType) ? (
        <Popover.Root open={editing} onOpenChange={setEditing}>
          <Popover.Trigger
            aria-label={`Value of ${field.label}`}
            className="flex h-full items-center gap-1 border-l border-border px-2 hover:bg-accent"
          >
            {valueText}
          </Popover.Trigger>
          <Popover.Portal>
            <Popover.Content
              align="start"
              sideOffset={4}
              className="z-50 rounded-md border border-border bg-panel p-2 text-foreground shadow-lg"
            >
              <PillValueEditor
                filter={filter}
                field={field}
                onChange={props.onChange}
                close={() => setEditing(false)}
              />
            </Popover.Content>
          </Popover.Portal>
        </Popover.Root>
      ) : (
        <span className="flex h-full items-center gap-1 border-l border-border px-2">{valueText}</span>
      )}
      {!field.nonRemovable && (
        <button
          type="button"
          aria-label={`Remove ${field.label} filter`}
          onClick={props.onRemove}
          className="flex h-full items-center border-l border-border px-1.5 text-muted-foreground hover:bg-accent"
        >
          <X className="size-3" />
        </button>
      )}
    </div>
  );
}

function PillValueEditor(props: {
  filter: BarFilter;
  field: FilterFieldDefinition;
  onChange: (filter: BarFilter) => void;
  close: () => void;
}) {
  const { filter, field, onChange, close } = props;
  const setValue = (value: unknown) => onChange({ ...filter, value });
  if (isSelectType(field.dataType)) {
    const selected = filter.operator === "in" ? selectionOf(filter.value) : selectionOf(filter.value).slice(0, 1);
    return (
      <OptionList
        field={field}
        placeholder={`Search ${field.label.toLowerCase()}...`}
        selected={selected}
        onToggle={(value) => onChange({ ...filter, ...toggleOptionInPill(filter, value) })}
      />
    );
  }
  if (field.dataType === "boolean")
    return (
      <BooleanEditor
        current={filter.value}
        onPick={(value) => {
          setValue(value);
          close();
        }}
      />
    );
  if (isDateType(field.dataType))
    return (
      <DateEditor
        dataType={field.dataType}
        onApply={(value) => {
          setValue(value);
          close();
        }}
      />
    );
  if (isNumberType(field.dataType))
    return (
      <InputEditor
        kind="number"
        placeholder="Enter value..."
        initial={filter.value == null ? "" : String(filter.value)}
        onApply={(text) => {
          setValue(Number(text));
          close();
        }}
      />
    );
  return (
    <InputEditor
      kind="text"
      placeholder={`Enter ${field.label.toLowerCase()}...`}
      initial={textForEditing(filter)}
      onApply={(text) => {
        setValue(valueFromText(filter.operator, text));
        close();
      }}
    />
  );
}
