import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { ChevronsUpDown, X } from "lucide-react";
import { queries } from "@/app/queries";
import { cn } from "@/components/ui/cn";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import {
  useDebouncedValue,
  useFacetDefinitions,
  useReferenceLabel,
  useWorkspaceUsers,
  workspaceUserLabel,
} from "@/features/facets/hooks";
import {
  REFERENCE_SEARCH_DEBOUNCE_MS,
  recordOptionLabel,
  recordsOf,
  referenceSearchParams,
  searchKeyOf,
} from "./search";

interface Option {
  id: string;
  label: string;
}

/** Members come from the workspace list and are filtered here; records are searched on the service. */
function useReferenceOptions(target: string, search: string, open: boolean): { options: Option[]; loading: boolean } {
  const isRecord = target === "contact" || target === "opportunity";
  const users = useWorkspaceUsers();
  const definitions = useFacetDefinitions(isRecord ? target : undefined);
  const definition = definitions.data?.find((candidate) => candidate.key === searchKeyOf(target));
  const term = useDebouncedValue(search, REFERENCE_SEARCH_DEBOUNCE_MS);
  const params = referenceSearchParams(definition?.id, term);
  const list = (
    target === "opportunity" ? queries.opportunities.get(params) : queries.contacts.get(params)
  ) as ReturnType<typeof queries.contacts.get>;
  const records = useQuery({
    ...list,
    enabled: open && isRecord && !definitions.isLoading,
    placeholderData: keepPreviousData,
  });

  if (target === "workspace_user") {
    const needle = search.trim().toLowerCase();
    const options = (users.data ?? [])
      .filter((user) => user.status !== "removed")
      .map((user) => ({ id: user.id, label: workspaceUserLabel(user) }))
      .filter((option) => !needle || option.label.toLowerCase().includes(needle));
    return { options, loading: users.isLoading };
  }
  if (!isRecord) return { options: [], loading: false };
  const options = recordsOf(records.data).map((record) => ({
    id: record.id,
    label: recordOptionLabel(record, definition),
  }));
  return { options, loading: records.isFetching };
}

function SelectedLabel({ target, id }: { target: string; id: string }) {
  return <>{useReferenceLabel(target, id)}</>;
}

/** The record picker of reference fields: one record for single references, several for multi. */
export function ReferencePicker(props: {
  id?: string;
  target: string;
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
  const { options, loading } = useReferenceOptions(props.target, search, open);

  const toggle = (id: string) => {
    if (props.multiple) {
      const next = selected.includes(id) ? selected.filter((other) => other !== id) : [...selected, id];
      props.onChange(next);
      return;
    }
    setOpen(false);
    setSearch("");
    props.onChange(selected[0] === id ? null : id);
  };

  const clearable = selected.length > 0 && !props.disabled;
  return (
    // The clear button sits beside the trigger, not inside it: a control within a control has
    // no name of its own for keyboards and screen readers.
    <div className="relative w-full">
      <SearchablePopover
        open={open}
        onOpenChange={setOpen}
        search={search}
        onSearchChange={setSearch}
        searchPlaceholder="Search..."
        searchLabel="Search records"
        listLabel="Records"
        emptyText={loading ? "Loading..." : "No results found"}
        contentClassName="w-72"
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
              clearable && "pr-9",
            )}
          >
            <span className="flex min-w-0 flex-1 flex-wrap gap-1">
              {selected.length === 0 ? (
                <span className="truncate text-muted-foreground">{props.placeholder}</span>
              ) : (
                selected.map((id) => (
                  <span key={id} className="truncate rounded bg-muted px-1.5 py-0.5 text-xs">
                    <SelectedLabel target={props.target} id={id} />
                  </span>
                ))
              )}
            </span>
            {!clearable && <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />}
          </button>
        }
        options={options.map((option) => ({
          key: option.id,
          selected: selected.includes(option.id),
          content: <span className="flex-1 truncate">{option.label}</span>,
          onSelect: () => toggle(option.id),
        }))}
      />
      {clearable && (
        <button
          type="button"
          aria-label="Clear"
          className="absolute top-1/2 right-2 -translate-y-1/2 rounded p-0.5 text-muted-foreground hover:bg-accent"
          onClick={() => props.onChange(props.multiple ? [] : null)}
        >
          <X className="size-3.5" />
        </button>
      )}
    </div>
  );
}
