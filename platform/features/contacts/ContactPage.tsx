import { useParams } from "@tanstack/react-router";
import { UserRound } from "lucide-react";
import { RecordPageLayout, RecordPageStates } from "@/components/record-page/RecordPage";
import { AISuggestionsPanel } from "@/features/facets/AISuggestionsPanel";
import { useFacetDefinitions } from "@/features/facets/hooks";
import type { FacetDefinition } from "@/features/facets/types";
import { ContactAISummary } from "./ContactAISummary";
import { resolveContactLabel } from "./contact-label";
import { ContactProperties } from "./ContactProperties";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { SuggestedTasks } from "@/features/tasks/SuggestedTasks";
import { ContactMeetings, ContactTasks } from "./ContactSections";
import { useContact, type ContactRecord } from "./hooks";

export type { ContactRecord } from "./hooks";

/** The contact's own page: the AI's proposals and summary beside its properties, meetings and tasks. */
export function ContactPage() {
  const { contactId } = useParams({ strict: false }) as { contactId: string };
  const contact = useContact(contactId);
  const definitions = useFacetDefinitions("contact");

  return (
    <RecordPageStates
      record={contact}
      definitions={definitions}
      icon={UserRound}
      notFoundText="Contact not found"
      listTo="/contacts"
      backText="Back to contacts"
      failedText="Failed to load contact."
      skeletonProps={{ "aria-busy": "true" }}
    >
      {(record, list) => <ContactView contact={record} definitions={list} />}
    </RecordPageStates>
  );
}

function ContactView({ contact, definitions }: { contact: ContactRecord; definitions: FacetDefinition[] }) {
  const label = resolveContactLabel(contact.facetValues, definitions, contact.id);
  return (
    <RecordPageLayout
      listTo="/contacts"
      listText="Contacts"
      name={label}
      detailsLabel="Contact details"
      main={
        <>
          <div>
            <p className="text-xs font-medium text-muted-foreground uppercase">Contact</p>
            <h1 className="truncate text-xl font-semibold">{label}</h1>
          </div>
          <AISuggestionsPanel
            facetDefinitions={definitions}
            facetValues={contact.facetValues}
            targetObjectId={contact.id}
            targetObjectType="contact"
          />
          <SuggestedTasks contactId={contact.id} />
          <ContactAISummary contact={contact} />
          <ActivityTimeline entityType="contact" entityId={contact.id} />
        </>
      }
      aside={
        <>
          <ContactProperties contact={contact} definitions={definitions} idPrefix="contact" />
          <ContactMeetings contactId={contact.id} linked />
          <ContactTasks contactId={contact.id} />
        </>
      }
    />
  );
}
