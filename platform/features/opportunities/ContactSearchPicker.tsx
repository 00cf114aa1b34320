import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { ChevronsUpDown, X } from "lucide-react";
import { queries } from "@/app/queries";
import { recordsOf, referenceSearchParams, REFERENCE_SEARCH_DEBOUNCE_MS } from "@/components/reference-picker/search";
import { cn } from "@/components/ui/cn";
import { SearchablePopover } from "@/components/ui/searchable-popover";
import { useDebouncedValue, useFacetDefinitions, useReferenceLabel } from "@/features/facets/hooks";
import { resolveContactLabel } from "@/features/facets/record-names";

function ChosenContact({ id }: { id: string }) {
  return <>{useReferenceLabel("contact", id)}</>;
}

/** One contact, searched on the service by first name and named as the contact lists name it. */
export function ContactSearchPicker(props: {
  id?: string;
  value: string | null;
  onChange: (contactId: string | null) => void;
  disabled?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const definitions = useFacetDefinitions("contact");
  const firstName = definitions.data?.find((definition) => definition.key === "first_name");
  const term = useDebouncedValue(search, REFERENCE_SEARCH_DEBOUNCE_MS);
  const contacts = useQuery({
    ...queries.contacts.get(referenceSearchParams(firstName?.id, term)),
    enabled: open && !definitions.isLoading,
    placeholderData: keepPreviousData,
  });
  const options = recordsOf(contacts.data).map((contact) => ({
    key: contact.id,
    selected: contact.id === props.value,
    content: (
      <span className="flex-1 truncate">{resolveContactLabel(contact.facetValues, definitions.data, contact.id)}</span>
    ),
    onSelect: () => {
      setOpen(false);
      setSearch("");
      props.onChange(contact.id === props.value ? null : contact.id);
    },
  }));

  return (
    <div className="relative w-full">
      <SearchablePopover
        open={open}
        onOpenChange={setOpen}
        search={search}
        onSearchChange={setSearch}
        searchPlaceholder="Search contacts..."
        searchLabel="Search contacts"
        listLabel="Contacts"
        emptyText={contacts.isFetching ? "Loading..." : "No results found"}
        contentClassName="w-72"
        options={options}
        trigger={
          <button
            id={props.id}
            type="button"
            role="combobox"
            aria-expanded={open}
            disabled={props.disabled}
            className={cn(
              "flex h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 text-left text-sm disabled:opacity-50",
              props.value && "pr-9",
            )}
          >
            {props.value ? (
              <span className="truncate">
                <ChosenContact id={props.value} />
              </span>
            ) : (
              <span className="truncate text-muted-foreground">Search contacts...</span>
            )}
            {!props.value && <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />}
          </button>
        }
      />
      {props.value && !props.disabled && (
        <button
          type="button"
          aria-label="Clear contact"
          className="absolute top-1/2 right-2 -translate-y-1/2 rounded p-0.5 text-muted-foreground hover:bg-accent"
          onClick={() => props.onChange(null)}
        >
          <X className="size-3.5" />
        </button>
      )}
    </div>
  );
}
