import { useQuery } from "@tanstack/react-query";
import { queries } from "@/app/queries";
import type { RecordWithFacets } from "@/features/facets/types";

export type ContactRecord = RecordWithFacets & {
  aiSummary?: string | null;
  contactAgentStatus?: string | null;
  createdAt?: string | Date | null;
  updatedAt?: string | Date | null;
  createdByWorkspaceUserId?: string | null;
  updatedByWorkspaceUserId?: string | null;
} & Record<string, unknown>;

// A queued summary is written on the service a moment later; the contact is read again
// until it arrives, for at most two minutes after it was asked for.
const SUMMARY_POLL_MS = 1500;
const SUMMARY_WAIT_MS = 120_000;

export function summaryPending(contact: ContactRecord | null | undefined, now = Date.now()): boolean {
  if (contact?.contactAgentStatus !== "queued") return false;
  const askedAt = contact.updatedAt ? new Date(contact.updatedAt).getTime() : NaN;
  return Number.isNaN(askedAt) || now - askedAt < SUMMARY_WAIT_MS;
}

/** One contact, with its field values; null when the service has no such contact. */
export function useContact(contactId: string) {
  return useQuery({
    ...queries.contacts.detail(contactId),
    select: (data) => data as ContactRecord | null,
    refetchInterval: (query) => (summaryPending(query.state.data as ContactRecord | null) ? SUMMARY_POLL_MS : false),
  });
}
