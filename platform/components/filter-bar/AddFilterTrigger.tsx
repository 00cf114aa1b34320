import { Popover } from "radix-ui";
import { isValidElement, useId, useRef, useState, type ReactElement, type ReactNode } from "react";
import { ChevronRight } from "lucide-react";
import { Input } from "@/components/ui/input";
import { cn } from "@/components/ui/cn";
import {
  addableFields,
  isDateType,
  isNumberType,
  isSelectType,
  newFilterId,
  noFieldsText,
  pickOption,
  selectionOf,
  toggleOptionWhenAdding,
  type BarFilter,
  type FilterFieldDefinition,
} from "./filters";
import { useFilterBar } from "./FilterBarProvider";
import { BooleanEditor, DateEditor, InputEditor, OptionList } from "./ValueEditors";

function FieldIcon({ icon }: { icon: FilterFieldDefinition["icon"] }) {
  if (!icon) return null;
  if (isValidElement(icon)) return icon;
  if (typeof icon === "function") {
    const Icon = icon as React.ComponentType<{ className?: string }>;
    return <Icon className="size-4 text-muted-foreground" />;
  }
  return <>{icon as ReactNode}</>;
}

/** Turns its child (a button) into the opener of the add-filter popover. */
export function AddFilterTrigger({ children, align = "start" }: { children: ReactElement; align?: "start" | "end" }) {
  const bar = useFilterBar();
  const id = useId();
  const open = bar.openPopover === id;
  return (
    <Popover.Root open={open} onOpenChange={(next) => bar.setOpenPopover(next ? id : null)}>
      <Popover.Trigger asChild>{children}</Popover.Trigger>
      <Popover.Portal>
        <Popover.Content
          align={align}
          sideOffset={4}
          className="z-50 flex gap-2 rounded-md border border-border bg-panel p-2 text-foreground shadow-lg"
        >
          {/* Mounted per opening: the search and what this opening added start afresh. */}
          {open && <AddFilterPanel onClose={() => bar.setOpenPopover(null)} />}
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

function AddFilterPanel({ onClose }: { onClose: () => void }) {
  const bar = useFilterBar();
  const [search, setSearch] = useState("");
  const [fieldId, setFieldId] = useState<string | null>(null);
  // The filter this opening added per field: later values update it instead of adding another.
  // Screens that keep filters in their stored form remake ids from positions, so the
  // position is remembered too.
  const added = useRef(new Map<string, { id: string; index: number }>());
  const fields = addableFields(bar.definitions, bar.filters, search);
  const field = bar.definitions.find((d) => d.id === fieldId) ?? null;

  const addedFilter = (fid: string): BarFilter | undefined => {
    const mark = added.current.get(fid);
    if (!mark) return undefined;
    const atIndex = bar.filters[mark.index];
    return bar.filters.find((f) => f.id === mark.id) ?? (atIndex?.fieldId === fid ? atIndex : undefined);
  };

  const apply = (fid: string, operator: string, value: unknown, close: boolean) => {
    const existing = addedFilter(fid);
    if (existing) {
      bar.onChange(bar.filters.map((f) => (f === existing ? { ...f, operator, value } : f)));
    } else {
      const filter: BarFilter = { id: newFilterId(), fieldId: fid, operator, value };
      added.current.set(fid, { id: filter.id, index: bar.filters.length });
      bar.onChange([...bar.filters, filter]);
    }
    if (close) onClose();
  };

  return (
    <>
      <div className="flex w-56 flex-col gap-1">
        <Input
          autoFocus
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          placeholder="Add filter..."
          aria-label="Add filter..."
          className="h-8"
        />
        <div className="max-h-72 overflow-auto py-1" role="menu">
          {fields.length === 0 && (
            <p className="px-2 py-1.5 text-sm text-muted-foreground">{noFieldsText(bar.definitions)}</p>
          )}
          {fields.map((f) => (
            <button
              key={f.id}
              type="button"
              role="menuitem"
              aria-expanded={fieldId === f.id}
              onClick={() => setFieldId(f.id)}
              className={cn(
                "flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm hover:bg-accent",
                fieldId === f.id && "bg-accent",
              )}
            >
              <FieldIcon icon={f.icon} />
              <span className="flex-1 truncate">{f.label}</span>
              <ChevronRight className="size-4 text-muted-foreground" />
            </button>
          ))}
        </div>
      </div>
      {field && (
        <div className="border-l border-border pl-2">
          <AddValueEditor
            key={field.id}
            field={field}
            selection={selectionOf(addedFilter(field.id)?.value)}
            apply={(operator, value, close) => apply(field.id, operator, value, close)}
          />
        </div>
      )}
    </>
  );
}

function AddValueEditor(props: {
  field: FilterFieldDefinition;
  selection: string[];
  apply: (operator: string, value: unknown, close: boolean) => void;
}) {
  const { field, apply } = props;
  if (isSelectType(field.dataType)) {
    return (
      <OptionList
        field={field}
        placeholder="Filter..."
        selected={props.selection}
        onRowClick={(value) => {
          const change = pickOption(props.selection, value);
          apply(change.operator, change.value, true);
        }}
        onToggle={(value) => {
          const change = toggleOptionWhenAdding(props.selection, value);
          apply(change.operator, change.value, false);
        }}
      />
    );
  }
  if (field.dataType === "boolean") return <BooleanEditor onPick={(value) => apply("eq", value, true)} />;
  if (isDateType(field.dataType))
    return <DateEditor dataType={field.dataType} onApply={(value) => apply("gt", value, true)} />;
  if (isNumberType(field.dataType))
    return (
      <InputEditor kind="number" placeholder="Enter value..." onApply={(text) => apply("eq", Number(text), true)} />
    );
  return (
    <InputEditor
      kind="text"
      placeholder={`Enter ${field.label.toLowerCase()}...`}
      onApply={(text) => apply("eq", text.trim(), true)}
    />
  );
}
