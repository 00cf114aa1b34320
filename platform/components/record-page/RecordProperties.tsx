import { useMemo, type ReactNode } from "react";
import { FacetFormFields } from "@/components/facets/FacetFormFields";
import { useRecordFacetSave, useWorkspaceUsers, workspaceUserLabel } from "@/features/facets/hooks";
import type { FacetDefinition, RecordWithFacets } from "@/features/facets/types";
import { facetValuesToRecord } from "@/features/facets/values";
import { useFormatters } from "@/features/settings/useWorkspacePreferences";

type AuditedRecord = RecordWithFacets & {
  createdAt?: string | Date | null;
  updatedAt?: string | Date | null;
  createdByWorkspaceUserId?: string | null;
  updatedByWorkspaceUserId?: string | null;
};

/** Who made and changed a record and when, as the read-only rows show them. */
export interface RecordAudit {
  createdAt: string;
  updatedAt: string;
  createdBy: string;
  updatedBy: string;
}

/**
 * "Properties": every field of the record, saved as the user goes, then read-only rows that `rows` lays out from
 * the record's audit.
 */
export function RecordProperties(props: {
  targetObjectType: "contact" | "opportunity";
  record: AuditedRecord;
  definitions: readonly FacetDefinition[];
  idPrefix: string;
  rows: (audit: RecordAudit) => ReactNode;
}) {
  const { record, definitions } = props;
  const save = useRecordFacetSave(props.targetObjectType, record.id);
  const values = useMemo(() => facetValuesToRecord(record.facetValues, definitions), [record.facetValues, definitions]);
  const users = useWorkspaceUsers();
  const { formatRelative } = useFormatters();
  const nameOf = (id: string | null | undefined) => {
    const user = id ? users.data?.find((candidate) => candidate.id === id) : undefined;
    return user ? workspaceUserLabel(user) : null;
  };
  const when = (value: AuditedRecord["createdAt"]) => (value ? formatRelative(value) || "—" : "—");
  const audit: RecordAudit = {
    createdAt: when(record.createdAt),
    updatedAt: when(record.updatedAt),
    createdBy: nameOf(record.createdByWorkspaceUserId) ?? "Unknown",
    updatedBy: nameOf(record.updatedByWorkspaceUserId) ?? "—",
  };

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
      <dl className="grid grid-cols-[minmax(7rem,11rem)_1fr] gap-x-3 gap-y-2 px-1 pt-2 text-sm">{props.rows(audit)}</dl>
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
