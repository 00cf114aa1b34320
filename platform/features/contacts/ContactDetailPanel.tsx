import type { ReactNode } from "react";
import { Link } from "@tanstack/react-router";
import { Maximize2, X } from "lucide-react";
import { Button, buttonVariants } from "@/components/ui/button";
import { AISuggestionsPanel } from "@/features/facets/AISuggestionsPanel";
import { useFacetDefinitions } from "@/features/facets/hooks";
import { ContactAISummary } from "./ContactAISummary";
import { resolveContactLabel } from "./contact-label";
import { ContactProperties } from "./ContactProperties";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { CopyLinkButton } from "@/features/activity/CopyLinkButton";
import { ContactMeetings, ContactTasks } from "./ContactSections";
import { useContact } from "./hooks";

/** A contact in the right-hand panel: the page's sections in one column, with a way to the full page. */
export function ContactDetailPanel({ contactId, onClose }: { contactId: string; onClose: () => void }) {
  const contact = useContact(contactId);
  const definitions = useFacetDefinitions("contact");

  const header = (
    <div className="flex h-12 shrink-0 items-center gap-1 border-b border-border px-4">
      <h2 className="text-sm font-semibold">Contact</h2>
      <div className="ml-auto flex items-center gap-1">
        <CopyLinkButton />
        {contact.data && (
          <Link
            to="/contacts/$contactId"
            params={{ contactId }}
            className={buttonVariants({ variant: "ghost", size: "sm" })}
          >
            <Maximize2 />
            Open in full view
          </Link>
        )}
        <Button variant="ghost" size="icon" aria-label="Close" title="Close" onClick={onClose}>
          <X />
        </Button>
      </div>
    </div>
  );

  let body: ReactNode;
  if (contact.isPending || definitions.isPending) {
    body = <Message>Loading...</Message>;
  } else if (contact.isError || definitions.isError) {
    const error = contact.error ?? definitions.error;
    body = (
      <Message>
        <span>{error?.message || "Failed to load contact."}</span>
        <Button
          variant="outline"
          size="sm"
          onClick={() => {
            if (contact.isError) void contact.refetch();
            if (definitions.isError) void definitions.refetch();
          }}
        >
          Try again
        </Button>
      </Message>
    );
  } else if (!contact.data) {
    body = <Message>Contact not found</Message>;
  } else {
    const record = contact.data;
    const list = definitions.data ?? [];
    body = (
      <div className="flex flex-col gap-6 p-4">
        <div>
          <p className="text-xs font-medium text-muted-foreground uppercase">Contact</p>
          <p className="truncate text-lg font-semibold" data-testid="contact-panel-label">
            {resolveContactLabel(record.facetValues, list, record.id)}
          </p>
        </div>
        <AISuggestionsPanel
          facetDefinitions={list}
          facetValues={record.facetValues}
          targetObjectId={record.id}
          targetObjectType="contact"
        />
        <ContactAISummary contact={record} />
        <ContactProperties contact={record} definitions={list} idPrefix="contact-panel" />
        <ContactMeetings contactId={record.id} />
        <ContactTasks />
        <ActivityTimeline entityType="contact" entityId={record.id} />
      </div>
    );
  }

  return (
    <div className="flex h-full min-h-0 flex-col" data-testid="contact-detail-panel">
      {header}
      <div className="min-h-0 flex-1 overflow-y-auto">{body}</div>
    </div>
  );
}

function Message({ children }: { children: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-3 p-8 text-center text-sm text-muted-foreground">{children}</div>
  );
}
