import { ReadOnlyRow, RecordProperties } from "@/components/record-page/RecordProperties";
import type { FacetDefinition } from "@/features/facets/types";
import type { ContactRecord } from "./hooks";

export { ReadOnlyRow } from "@/components/record-page/RecordProperties";

/** "Properties": every field of the contact, saved as the user goes, then who made and changed it when. */
export function ContactProperties(props: {
  contact: ContactRecord;
  definitions: readonly FacetDefinition[];
  idPrefix: string;
}) {
  return (
    <RecordProperties
      targetObjectType="contact"
      record={props.contact}
      definitions={props.definitions}
      idPrefix={props.idPrefix}
      rows={(audit) => (
        <>
          <ReadOnlyRow label="Created at">{audit.createdAt}</ReadOnlyRow>
          <ReadOnlyRow label="Updated at">{audit.updatedAt}</ReadOnlyRow>
          <ReadOnlyRow label="Created by">{audit.createdBy}</ReadOnlyRow>
          <ReadOnlyRow label="Updated by">{audit.updatedBy}</ReadOnlyRow>
        </>
      )}
    />
  );
}
