import { useMemo, type ReactNode } from "react";
import { useQuery } from "@tanstack/react-query";
import { Link, useParams } from "@tanstack/react-router";
import { ArrowLeft, UserRound } from "lucide-react";
import { ServiceError } from "@/app/api";
import { queries } from "@/app/queries";
import { FacetFormFields } from "@/components/facets/FacetFormFields";
import { Button } from "@/components/ui/button";
import { Skeleton } from "@/components/ui/card";
import { AISuggestionsPanel } from "@/features/facets/AISuggestionsPanel";
import { useFacetDefinitions, useRecordFacetSave } from "@/features/facets/hooks";
import { resolveContactLabel } from "@/features/facets/record-names";
import type { FacetDefinition, RecordWithFacets } from "@/features/facets/types";
import { facetValuesToRecord } from "@/features/facets/values";

export type ContactRecord = RecordWithFacets & Record<string, unknown>;

const isNotFound = (error: unknown) => error instanceof ServiceError && error.status === 404;

/** The contact's page: its name, the AI's proposals and its properties, saved as the user goes. */
export function ContactPage() {
  const { contactId } = useParams({ strict: false }) as { contactId: string };
  const contact = useQuery(queries.contacts.detail(contactId));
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
  const label = resolveContactLabel(contact.facetValues, definitions, "Unnamed contact");
  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6">
      <header className="flex items-center gap-3">
        <Link
          to="/contacts"
          aria-label="Back to contacts"
          className="rounded p-1 text-muted-foreground hover:bg-accent"
        >
          <ArrowLeft className="size-4" />
        </Link>
        <span className="flex size-9 items-center justify-center rounded-full bg-muted">
          <UserRound className="size-4 text-muted-foreground" aria-hidden />
        </span>
        <h1 className="truncate text-xl font-semibold" data-testid="contact-label">
          {label}
        </h1>
      </header>
      <AISuggestionsPanel
        facetDefinitions={definitions}
        facetValues={contact.facetValues}
        targetObjectId={contact.id}
        targetObjectType="contact"
      />
      <ContactProperties contact={contact} definitions={definitions} />
    </div>
  );
}

function ContactProperties({ contact, definitions }: { contact: ContactRecord; definitions: FacetDefinition[] }) {
  const save = useRecordFacetSave("contact", contact.id);
  const values = useMemo(
    () => facetValuesToRecord(contact.facetValues, definitions),
    [contact.facetValues, definitions],
  );
  return (
    <section aria-labelledby="contact-properties" className="flex flex-col gap-2">
      <h2 id="contact-properties" className="text-sm font-semibold">
        Properties
      </h2>
      <div className="rounded-lg border border-border p-2">
        <FacetFormFields
          mode="inline"
          idPrefix="contact"
          definitions={definitions}
          values={values}
          autoSave
          onAutoSave={(latest) => save(definitions, latest)}
        />
      </div>
    </section>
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
