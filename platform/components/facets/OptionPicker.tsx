import { useState } from "react";
import { ChevronsUpDown } from "lucide-react";
import { OptionBadge } from "@/components/facet-value/OptionBadge";
import { cn } from "@/components/ui/cn";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import type { FacetOption } from "@/features/facets/types";

/** The picker of select fields: at most one option, or many. Picking the chosen option again clears it. */
export function OptionPicker(props: {
  id?: string;
  options: FacetOption[];
  multiple?: boolean;
  value: string | string[] | null | undefined;
  onChange: (value: string | string[] | null) => void;
  placeholder?: string;
  disabled?: boolean;
  invalid?: boolean;
  inline?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const selected = Array.isArray(props.value) ? props.value : props.value ? [props.value] : [];
  const needle = search.trim().toLowerCase();
  const visible = props.options.filter((option) => !needle || option.label.toLowerCase().includes(needle));

  const pick = (value: string) => {
    if (props.multiple) {
      props.onChange(selected.includes(value) ? selected.filter((other) => other !== value) : [...selected, value]);
      return;
    }
    setOpen(false);
    setSearch("");
    props.onChange(selected[0] === value ? null : value);
  };

  const badgeOf = (value: string) => {
    const option = props.options.find((candidate) => candidate.value === value);
    return <OptionBadge key={value} label={option?.label ?? value} color={option?.color} />;
  };

  return (
    <SearchablePopover
      open={open}
      onOpenChange={setOpen}
      search={search}
      onSearchChange={setSearch}
      searchPlaceholder="Search options..."
      searchLabel="Search options"
      listLabel="Options"
      emptyText="No options found"
      trigger={
        <button
          id={props.id}
          type="button"
          role="combobox"
          aria-expanded={open}
          aria-invalid={props.invalid ? true : undefined}
          disabled={props.disabled}
          className={cn(
            "flex min-h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 py-1 text-left text-sm disabled:opacity-50 aria-invalid:border-destructive",
            props.inline && "border-transparent bg-transparent hover:bg-accent",
          )}
        >
          <span className="flex min-w-0 flex-1 flex-wrap gap-1">
            {selected.length === 0 ? (
              <span className="truncate text-muted-foreground">{props.placeholder}</span>
            ) : (
              selected.map(badgeOf)
            )}
          </span>
          <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />
        </button>
      }
      options={visible.map((option) => ({
        key: option.value,
        selected: selected.includes(option.value),
        content: (
          <span className="flex-1">
            <OptionBadge label={option.label} color={option.color} />
          </span>
        ),
        onSelect: () => pick(option.value),
      }))}
    />
  );
}
