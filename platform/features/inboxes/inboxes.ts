import type { BusinessHours } from "@/components/weekly-schedule-editor";

export interface Inbox {
  id: string;
  name?: string | null;
  iconColor?: string | null;
  iconName?: string | null;
  status?: string | null;
  agentId: string;
  agentTrafficPercent?: number | null;
  humanForwardingPhone?: string | null;
  failedTransferAutoReply?: boolean | null;
  failedTransferSmsMessage?: string | null;
  assignmentStrategy?: string | null;
  businessHours?: BusinessHours | null;
}

export interface Agent {
  id: string;
  prompt?: string | null;
  enabledJobs?: string[] | null;
  allowedAppointmentTypeIds?: string[] | null;
}

export type ChannelPreference = "sms_and_voice" | "sms_only" | "voice_only";

export interface Receiver {
  id: string;
  type: "phone" | "email";
  channelPhoneNumberId?: string | null;
  channelPreference?: ChannelPreference | null;
  channelEmailDomainId?: string | null;
  emailAddress?: string | null;
  fromName?: string | null;
  status: "active" | "archiving" | "archived";
}

export type InboxRole = "owner" | "admin" | "member";

export interface InboxMember {
  id: string;
  workspaceUserId: string;
  role: InboxRole;
  canBeAssigned: boolean;
  workspaceUser?: { displayName?: string | null; email?: string | null } | null;
}

export interface WorkspaceUser {
  id: string;
  userId?: string | null;
  displayName?: string | null;
  email?: string | null;
  status?: string | null;
}

/** A channel chosen in the "Add Receiving Channel" dialog, not yet sent. */
export type NewReceiver =
  | { type: "phone"; channelPhoneNumberId: string; channelPreference: ChannelPreference }
  | { type: "email"; channelEmailDomainId: string; emailAddress: string; prefix: string; fromName: string | null };

export const UNTITLED_INBOX = "Untitled Inbox";

export const PREFERENCE_LABELS: Record<ChannelPreference, string> = {
  sms_and_voice: "SMS & Voice",
  sms_only: "SMS only",
  voice_only: "Voice only",
};

export const preferenceLabel = (value: string | null | undefined) =>
  PREFERENCE_LABELS[(value ?? "sms_and_voice") as ChannelPreference] ?? PREFERENCE_LABELS.sms_and_voice;

export const ASSIGNMENT_STRATEGIES = [
  { value: "round_robin", label: "Round robin" },
  { value: "load_balanced", label: "First available" },
  { value: "contact_owner_round_robin", label: "Contact owner, then round robin" },
] as const;

export const ROLE_LABELS: Record<InboxRole, string> = { owner: "Owner", admin: "Admin", member: "Member" };

export const DEFAULT_FAILED_TRANSFER_SMS = "Sorry we missed your call. A team member will follow up with you shortly.";

/** The viewer's role in an inbox, through the workspace user whose userId is the signed-in user's. */
export function viewerInboxRole(
  members: readonly InboxMember[] | undefined,
  workspaceUsers: readonly WorkspaceUser[] | undefined,
  userId: string | undefined,
): InboxRole | null {
  if (!members || !workspaceUsers || !userId) return null;
  const me = workspaceUsers.find((wu) => wu.userId === userId);
  if (!me) return null;
  return members.find((m) => m.workspaceUserId === me.id)?.role ?? null;
}

export const canEditInbox = (role: InboxRole | null) => role === "owner" || role === "admin";

/** "Dana Demo" → "DD"; at most two letters. */
export function memberInitials(name: string | null | undefined): string {
  return (name ?? "")
    .split(" ")
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join("");
}

/** Numbers a receiver may take: not kept for reminders, not used by an outbound or an inbox. */
export function offerableNumbers<
  T extends {
    id: string;
    status: string;
    reservedForAppointmentReminders: boolean;
    usage?: { outboundSender: unknown; inboxReceiver: unknown } | null;
  },
>(numbers: readonly T[], options: { assignedOnly: boolean; exclude?: readonly string[] }): T[] {
  return numbers.filter(
    (n) =>
      (!options.assignedOnly || n.status === "assigned") &&
      !n.reservedForAppointmentReminders &&
      !n.usage?.outboundSender &&
      !n.usage?.inboxReceiver &&
      !(options.exclude ?? []).includes(n.id),
  );
}

export function trafficCaptions(percent: number): { humans: string; agent: string } {
  const routed = 100 - percent;
  return {
    humans: routed === 0 ? "All conversations handled by agent" : `${routed}% routed to humans`,
    agent: percent === 0 ? "All conversations routed to humans" : `${percent}% handled by agent`,
  };
}

// ---- receivers on the settings page ----

export interface PendingReceivers {
  additions: NewReceiver[];
  archiveIds: string[];
  unarchiveIds: string[];
}

export const NO_PENDING: PendingReceivers = { additions: [], archiveIds: [], unarchiveIds: [] };

export type ReceiverAction = "archive" | "unarchive" | "undo-archive" | "undo-unarchive";

/** What a listed receiver shows and offers, given what is waiting for "Save". */
export function receiverState(receiver: Receiver, pending: PendingReceivers) {
  const archivePending = pending.archiveIds.includes(receiver.id);
  const unarchivePending = pending.unarchiveIds.includes(receiver.id);
  const archivingBadge = archivePending || (receiver.status === "archiving" && !unarchivePending);
  let action: ReceiverAction;
  if (archivePending) action = "undo-archive";
  else if (receiver.status === "archiving") action = unarchivePending ? "undo-unarchive" : "unarchive";
  else action = "archive";
  const actionLabel = action === "undo-archive" || action === "unarchive" ? "Unarchive" : "Archive";
  return { archivingBadge, canEdit: receiver.status === "active" && !archivePending, action, actionLabel };
}

export function applyReceiverAction(pending: PendingReceivers, id: string, action: ReceiverAction): PendingReceivers {
  const without = (list: string[]) => list.filter((x) => x !== id);
  switch (action) {
    case "archive":
      return { ...pending, archiveIds: [...without(pending.archiveIds), id] };
    case "undo-archive":
      return { ...pending, archiveIds: without(pending.archiveIds) };
    case "unarchive":
      return { ...pending, unarchiveIds: [...without(pending.unarchiveIds), id] };
    case "undo-unarchive":
      return { ...pending, unarchiveIds: without(pending.unarchiveIds) };
  }
}

export const hasPending = (p: PendingReceivers) =>
  p.additions.length > 0 || p.archiveIds.length > 0 || p.unarchiveIds.length > 0;

export function receiverBody(r: NewReceiver) {
  return r.type === "phone"
    ? { type: r.type, channelPhoneNumberId: r.channelPhoneNumberId, channelPreference: r.channelPreference }
    : {
        type: r.type,
        channelEmailDomainId: r.channelEmailDomainId,
        emailAddress: r.emailAddress,
        fromName: r.fromName,
      };
}
