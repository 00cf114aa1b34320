import { useMemo, type ReactNode } from "react";
import { FacetFormFields } from "@/components/facets/FacetFormFields";
import { useRecordFacetSave, useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import type { FacetDefinition } from "@/features/facets/types";
import { facetValuesToRecord } from "@/features/facets/values";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";
import type { ContactRecord } from "./hooks";

/** "Properties": every field of the contact, saved as the user goes, then who made and changed it when. */
export function ContactProperties(props: {
  contact: ContactRecord;
  definitions: readonly FacetDefinition[];
  idPrefix: string;
}) {
  const { contact, definitions } = props;
  const save = useRecordFacetSave("contact", contact.id);
  const values = useMemo(
    () => facetValuesToRecord(contact.facetValues, definitions),
    [contact.facetValues, definitions],
  );
  const users = useWorkspaceUsers();
  const { formatRelative } = useFormatters();
  const nameOf = (id: string | null | undefined) => {
    const user = id ? users.data?.find((candidate) => candidate.id === id) : undefined;
    return user ? workspaceUserLabel(user) : null;
  };
  const when = (value: ContactRecord["createdAt"]) => (value ? formatRelative(value) || "—" : "—");

  return (
    <section aria-labelledby={`${props.idPrefix}-properties`} className="flex flex-col gap-2">
      <h2 id={`${props.idPrefix}-properties`} className="text-sm font-semibold">
        Properties
      </h2>
      {definitions.length === 0 ? (
        <p className="text-sm text-muted-foreground">No properties defined.</p>
      ) : (
        <FacetFormFields
          mode="inline"
          idPrefix={props.idPrefix}
          definitions={definitions}
          values={values}
          autoSave
          onAutoSave={(latest) => save(definitions, latest)}
        />
      )}
      <dl className="grid grid-cols-[minmax(7rem,11rem)_1fr] gap-x-3 gap-y-2 px-1 pt-2 text-sm">
        <ReadOnlyRow label="Created at">{when(contact.createdAt)}</ReadOnlyRow>
        <ReadOnlyRow label="Updated at">{when(contact.updatedAt)}</ReadOnlyRow>
        <ReadOnlyRow label="Created by">{nameOf(contact.createdByWorkspaceUserId) ?? "Unknown"}</ReadOnlyRow>
        <ReadOnlyRow label="Updated by">{nameOf(contact.updatedByWorkspaceUserId) ?? "—"}</ReadOnlyRow>
      </dl>
    </section>
  );
}

/** A label and its value in the two-column list of a record panel. */
export function ReadOnlyRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="truncate">{children}</dd>
    </>
  );
}
