import { Link } from "@tanstack/react-router";
import { RecordDetailPanel } from "@/components/record-page/RecordDetailPanel";
import { AISuggestionsPanel } from "@/features/facets/AISuggestionsPanel";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { ContactAISummary } from "./ContactAISummary";
import { resolveContactLabel } from "./contact-label";
import { ContactProperties } from "./ContactProperties";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { ContactMeetings, ContactTasks } from "./ContactSections";
import { useContact } from "./hooks";

/** A contact in the right-hand panel: the page's sections in one column, with a way to the full page. */
export function ContactDetailPanel({ contactId, onClose }: { contactId: string; onClose: () => void }) {
  const contact = useContact(contactId);
  const definitions = useFacetDefinitions("contact");

  return (
    <RecordDetailPanel
      title="Contact"
      record={contact}
      definitions={definitions}
      failedText="Failed to load contact."
      notFoundText="Contact not found"
      fullViewLink={(props) => <Link to="/contacts/$contactId" params={{ contactId }} {...props} />}
      name={(record, list) => resolveContactLabel(record.facetValues, list, record.id)}
      onClose={onClose}
    >
      {(record, list) => (
        <>
          <AISuggestionsPanel
            facetDefinitions={list}
            facetValues={record.facetValues}
            targetObjectId={record.id}
            targetObjectType="contact"
          />
          <ContactAISummary contact={record} />
          <ContactProperties contact={record} definitions={list} idPrefix="contact-panel" />
          <ContactMeetings contactId={record.id} />
          <ContactTasks contactId={record.id} />
          <ActivityTimeline entityType="contact" entityId={record.id} />
        </>
      )}
    </RecordDetailPanel>
  );
}
