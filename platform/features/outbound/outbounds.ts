// Small rules the outbound screens share: names, status badges, templates and figures.
import { formatDistance } from "date-fns";
import type { Outbound, OutboundStatus } from "./types";

export const UNTITLED_OUTBOUND = "Untitled Outbound";

export const outboundName = (outbound: Pick<Outbound, "name"> | null | undefined) =>
  outbound?.name || UNTITLED_OUTBOUND;

export const STATUS_BADGES: Record<OutboundStatus, { label: string; className: string }> = {
  draft: { label: "Draft", className: "bg-amber-500/15 text-amber-700 dark:text-amber-400" },
  published: { label: "Live", className: "bg-green-500/15 text-green-700 dark:text-green-400" },
  archived: { label: "Archived", className: "bg-muted text-muted-foreground" },
};

/** A status the client does not know reads as a draft, the state every outbound starts in. */
export const statusBadge = (status: string | null | undefined) =>
  STATUS_BADGES[(status ?? "draft") as OutboundStatus] ?? STATUS_BADGES.draft;

export interface OutboundTemplate {
  id: string;
  title: string;
  description: string;
  prompt: string;
}

export const OUTBOUND_TEMPLATES: readonly OutboundTemplate[] = [
  {
    id: "lease-renewal",
    title: "Lease renewals",
    description: "Reach out to customers whose leases are expiring soon to schedule a test drive for new models",
    prompt:
      "Follow up with customers whose leases are expiring in the next 90 days to schedule a test drive for the new models",
  },
  {
    id: "service-reminder",
    title: "Service reminders",
    description: "Contact customers who are due for their next scheduled service based on mileage or time",
    prompt: "Reach out to customers who are due for their next scheduled maintenance service to book an appointment",
  },
  {
    id: "post-purchase",
    title: "Post-purchase",
    description: "Follow up with recent buyers to ensure satisfaction and address any questions",
    prompt:
      "Check in with customers who purchased a vehicle in the last 30 days to see how they're enjoying it and if they have questions",
  },
  {
    id: "special-offer",
    title: "Promotions",
    description: "Notify qualified customers about current promotions, discounts, or limited-time offers",
    prompt: "Reach out to customers who might be interested in our current special offers and promotions",
  },
  {
    id: "recall-notice",
    title: "Recall notices",
    description: "Notify affected customers about a vehicle recall and help them schedule a service visit",
    prompt: "Contact customers affected by the recent recall to inform them and schedule a service appointment",
  },
  {
    id: "trade-in",
    title: "Trade-ins",
    description: "Reach out to customers with high-equity vehicles about trade-in and upgrade options",
    prompt:
      "Contact customers whose vehicles have high trade-in value right now to let them know about upgrade opportunities",
  },
];

/** "Dana Demo · 3 days ago": the creator (display name, else e-mail) and how long ago it was made. */
export function creatorLine(outbound: Pick<Outbound, "createdByWorkspaceUser" | "createdAt">, now: Date): string {
  const user = outbound.createdByWorkspaceUser;
  const who = user?.displayName || user?.email || "";
  const created = outbound.createdAt ? new Date(outbound.createdAt as string | Date) : null;
  const when = created && !Number.isNaN(created.getTime()) ? formatDistance(created, now, { addSuffix: true }) : "";
  return [who, when].filter(Boolean).join(" · ");
}

/** A figure the service left out counts as 0. */
export const figure = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** Responded out of contacted, one decimal: "37.5%"; "0.0%" when nobody was contacted. */
export function responseRate(responded: unknown, contacted: unknown): string {
  const reached = figure(contacted);
  const rate = reached > 0 ? (figure(responded) / reached) * 100 : 0;
  return `${rate.toFixed(1)}%`;
}
