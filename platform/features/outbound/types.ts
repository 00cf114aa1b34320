import type { BusinessHours } from "@/components/weekly-schedule-editor";
import type { StoredFilter } from "@/components/filter-bar";
import type { ChannelPreference } from "@/features/inboxes/inboxes";

export type { ChannelPreference };

export type OutboundStatus = "draft" | "published" | "archived";
export type AutoAddContacts = "none" | "daily" | "weekly";
export type AssignmentStrategy = "round_robin" | "contact_owner_round_robin";
export type CadencePeriod = "day" | "week" | "month";

export interface ContactFilters {
  prompt?: string | null;
  filters: StoredFilter[];
  logic: "and" | "or";
  mode: "prompt" | "manual";
}

export interface Cadence {
  maxTouches: number;
  period: CadencePeriod;
}

export interface Outbound {
  id: string;
  name?: string | null;
  status: OutboundStatus;
  agentId: string;
  contactFilters?: ContactFilters | null;
  autoAddContacts?: AutoAddContacts | null;
  cadence?: Cadence | null;
  allowUnsubscribe?: boolean | null;
  businessHours?: BusinessHours | null;
  scheduledAt?: string | null;
  startedAt?: string | null;
  completedAt?: string | null;
  archivedAt?: string | null;
  assignmentStrategy?: AssignmentStrategy | null;
  createdByWorkspaceUserId?: string | null;
  createdAt?: string | null;
  /** Added by the list endpoint. */
  createdByWorkspaceUser?: { displayName?: string | null; email?: string | null } | null;
}

export interface OutboundSender {
  id: string;
  outboundId?: string;
  type: "phone" | "email";
  channelPhoneNumberId?: string | null;
  channelPreference?: ChannelPreference | null;
  channelEmailDomainId?: string | null;
  fromEmail?: string | null;
  fromName?: string | null;
  replyTo?: string | null;
  status: "active" | "archiving" | "archived";
  weight?: number | null;
}

export interface OutboundMember {
  id: string;
  workspaceUserId: string;
  role: "owner" | "member";
  lastAssignedAt?: string | null;
  workspaceUser?: { displayName?: string | null; email?: string | null } | null;
}

/** A sender chosen in the "Add Channel" dialog, not yet sent. */
export type NewSender =
  | { type: "phone"; channelPhoneNumberId: string; channelPreference: ChannelPreference }
  | { type: "email"; channelEmailDomainId: string; fromEmail: string; fromName: string | null };

export interface OutboundStats {
  totalRecipients: number;
  contacted: number;
  responded: number;
  meetingsBooked: number;
}
export interface AggregateOutboundStats extends OutboundStats {
  skipped: number;
}
export interface DailyActivity {
  date: string;
  count: number;
}
export interface StatusCount {
  status: string;
  count: number;
}
