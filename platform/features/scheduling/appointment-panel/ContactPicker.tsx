import { useState } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { ChevronsUpDown, Plus, X } from "lucide-react";
import { queries } from "@/app/queries";
import { recordsOf } from "@/components/reference-picker/search";
import { cn } from "@/components/ui/cn";
import { popoverItemClass, SearchablePopover } from "@/components/ui/searchable-popover";
import { resolveContactLabel } from "@/features/contacts/contact-label";
import { TessarindNewContactDialog } from "@/features/contacts/TessarindNewContactDialog";
import { useDebouncedValue, useFacetDefinitions, useReferenceLabel } from "@/features/facets/hooks";
import type { FacetDefinition, RecordWithFacets } from "@/features/facets/types";

const FIRST_CONTACTS = 100;
const SEARCHED_CONTACTS = 50;
const SEARCHED_KEYS = ["first_name", "last_name", "email", "phone"];

/**
 * The first contacts for blank text; otherwise the service is asked for contacts whose name,
 * e-mail or phone holds the text, so a workspace of any size can be searched.
 */
export function contactSearchParams(definitions: readonly Pick<FacetDefinition, "id" | "key">[], text: string) {
  const term = text.trim();
  const searched = definitions.filter((d) => SEARCHED_KEYS.includes(d.key));
  if (!term || searched.length === 0) return { limit: FIRST_CONTACTS };
  return {
    limit: SEARCHED_CONTACTS,
    facetFilterLogic: "or",
    facetFilters: JSON.stringify(
      searched.map((d) => ({ facetDefinitionId: d.id, operator: "like", value: `%${term}%` })),
    ),
  };
}

function valueOf(record: RecordWithFacets, definitions: readonly FacetDefinition[], key: string) {
  const id = definitions.find((d) => d.key === key)?.id;
  const text = id && record.facetValues?.find((v) => v.facetDefinitionId === id)?.valueText;
  return typeof text === "string" ? text.trim() : "";
}

function SelectedContact({ id }: { id: string }) {
  return <>{useReferenceLabel("contact", id)}</>;
}

export function ContactPicker(props: {
  id?: string;
  value: string | null;
  onChange: (id: string | null, record?: RecordWithFacets) => void;
}) {
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const [search, setSearch] = useState("");
  const definitions = useFacetDefinitions("contact");
  const defs = definitions.data ?? [];
  const term = useDebouncedValue(search, 300);
  const contacts = useQuery({
    ...queries.contacts.get(contactSearchParams(defs, term)),
    enabled: open && !definitions.isLoading,
    placeholderData: keepPreviousData,
  });
  const records = recordsOf(contacts.data);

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
        emptyText={contacts.isFetching ? "Loading..." : "No contacts found"}
        contentClassName="w-80"
        trigger={
          <button
            id={props.id}
            type="button"
            role="combobox"
            aria-expanded={open}
            aria-label="Contact"
            className={cn(
              "flex min-h-9 w-full items-center justify-between gap-2 rounded-md border border-border bg-panel px-3 py-1 text-left text-sm",
              props.value && "pr-9",
            )}
          >
            <span className="min-w-0 flex-1 truncate">
              {props.value ? (
                <SelectedContact id={props.value} />
              ) : (
                <span className="text-muted-foreground">Select contact</span>
              )}
            </span>
            {!props.value && <ChevronsUpDown className="size-4 shrink-0 text-muted-foreground" />}
          </button>
        }
        options={records.map((record) => {
          const description = valueOf(record, defs, "email") || valueOf(record, defs, "phone");
          return {
            key: record.id,
            selected: record.id === props.value,
            content: (
              <span className="flex min-w-0 flex-1 flex-col">
                <span className="truncate">{resolveContactLabel(record.facetValues, defs, record.id)}</span>
                {description && <span className="truncate text-xs text-muted-foreground">{description}</span>}
              </span>
            ),
            onSelect: () => {
              setOpen(false);
              props.onChange(record.id, record);
            },
          };
        })}
        footer={
          <div className="border-t border-border pt-1">
            <button
              type="button"
              className={popoverItemClass}
              onClick={() => {
                setOpen(false);
                setCreating(true);
              }}
            >
              <Plus className="size-4" />
              Create new contact
            </button>
          </div>
        }
      />
      {props.value && (
        <button
          type="button"
          aria-label="Clear contact"
          className="absolute top-1/2 right-2 -translate-y-1/2 rounded p-0.5 text-muted-foreground hover:bg-accent"
          onClick={() => props.onChange(null)}
        >
          <X className="size-3.5" />
        </button>
      )}
      <TessarindNewContactDialog open={creating} onOpenChange={setCreating} onCreated={(id) => props.onChange(id)} />
    </div>
  );
}
