import type { ReactNode } from "react";
import { Link, useParams } from "@tanstack/react-router";
import { ChevronRight, UserRound } from "lucide-react";
import { ServiceError } from "@/app/api";
import { RightPanelToggle, useRightPanelVisible } from "@/app/layout/RightPanelToggle";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { AISuggestionsPanel } from "@/features/facets/AISuggestionsPanel";
import { useFacetDefinitions } from "@/features/facets/hooks";
import type { FacetDefinition } from "@/features/facets/types";
import { ContactAISummary } from "./ContactAISummary";
import { resolveContactLabel } from "./contact-label";
import { ContactProperties } from "./ContactProperties";
import { ActivityTimeline } from "@/features/activity/ActivityTimeline";
import { CopyLinkButton } from "@/features/activity/CopyLinkButton";
import { ContactMeetings, ContactTasks } from "./ContactSections";
import { useContact, type ContactRecord } from "./hooks";

export type { ContactRecord } from "./hooks";

const isNotFound = (error: unknown) => error instanceof ServiceError && error.status === 404;

/** The contact's own page: the AI's proposals and summary beside its properties, meetings and tasks. */
export function ContactPage() {
  const { contactId } = useParams({ strict: false }) as { contactId: string };
  const contact = useContact(contactId);
  const definitions = useFacetDefinitions("contact");

  if (contact.isPending || definitions.isPending) return <ContactSkeleton />;
  if ((contact.isError && isNotFound(contact.error)) || (contact.isSuccess && !contact.data)) {
    return (
      <Centered>
        <UserRound className="size-8 text-muted-foreground" aria-hidden />
        <h1 className="text-lg font-semibold">Contact not found</h1>
        <Link to="/contacts" className="text-sm text-primary hover:underline">
          Back to contacts
        </Link>
      </Centered>
    );
  }
  if (contact.isError || definitions.isError) {
    const error = contact.error ?? definitions.error;
    return (
      <Centered>
        <h1 className="text-lg font-semibold">Failed to load contact.</h1>
        <p className="text-sm text-muted-foreground">{error?.message}</p>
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
      </Centered>
    );
  }
  return <ContactView contact={contact.data as ContactRecord} definitions={definitions.data ?? []} />;
}

function ContactView({ contact, definitions }: { contact: ContactRecord; definitions: FacetDefinition[] }) {
  const label = resolveContactLabel(contact.facetValues, definitions, contact.id);
  const rightPanelVisible = useRightPanelVisible();
  return (
    <div className="flex h-full min-h-0 flex-col">
      <header className="flex h-12 shrink-0 items-center gap-2 border-b border-border px-4">
        <nav aria-label="Breadcrumb" className="flex min-w-0 items-center gap-1 text-sm">
          <Link to="/contacts" className="text-muted-foreground hover:text-foreground">
            Contacts
          </Link>
          <ChevronRight className="size-4 shrink-0 text-muted-foreground" aria-hidden />
          <span className="truncate font-medium" aria-current="page">
            {label}
          </span>
        </nav>
        <div className="ml-auto flex items-center gap-1">
          <CopyLinkButton />
          <RightPanelToggle />
        </div>
      </header>
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1 overflow-y-auto">
          <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6">
            <div>
              <p className="text-xs font-medium text-muted-foreground uppercase">Contact</p>
              <h1 className="truncate text-xl font-semibold" data-testid="contact-label">
                {label}
              </h1>
            </div>
            <AISuggestionsPanel
              facetDefinitions={definitions}
              facetValues={contact.facetValues}
              targetObjectId={contact.id}
              targetObjectType="contact"
            />
            <ContactAISummary contact={contact} />
            <ActivityTimeline entityType="contact" entityId={contact.id} />
          </div>
        </div>
        <aside
          aria-label="Contact details"
          aria-hidden={!rightPanelVisible}
          inert={!rightPanelVisible}
          className="shrink-0 overflow-hidden border-l border-border transition-[width] duration-100 ease-drawer"
          style={{ width: rightPanelVisible ? "25rem" : 0, borderLeftWidth: rightPanelVisible ? undefined : 0 }}
        >
          <div className="flex h-full w-[25rem] flex-col gap-6 overflow-y-auto p-4">
            <ContactProperties contact={contact} definitions={definitions} idPrefix="contact" />
            <ContactMeetings contactId={contact.id} linked />
            <ContactTasks />
          </div>
        </aside>
      </div>
    </div>
  );
}

function Centered({ children }: { children: ReactNode }) {
  return <div className="flex flex-1 flex-col items-center justify-center gap-2 p-10 text-center">{children}</div>;
}

function ContactSkeleton() {
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6" data-testid="contact-loading">
      <Skeleton className="h-8 w-56" />
      <div className="flex flex-col gap-2">
        {[0, 1, 2, 3, 4].map((index) => (
          <Skeleton key={index} className="h-9 w-full" />
        ))}
      </div>
    </div>
  );
}
