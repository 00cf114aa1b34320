// The rules of an outbound's settings tab: who may change what, how senders and members
// read, and which value each control sends.
import type { StoredFilter } from "@/components/filter-bar";
import { internationalNumber, type PhoneNumber } from "@/features/channels/channels";
import type {
  AssignmentStrategy,
  AutoAddContacts,
  Cadence,
  CadencePeriod,
  ContactFilters,
  Outbound,
  OutboundMember,
  OutboundSender,
} from "@/features/outbound/types";

export const DEFAULT_CADENCE: Cadence = { maxTouches: 3, period: "week" };
export const MIN_TOUCHES = 1;
export const MAX_TOUCHES = 50;

export const PERIODS: readonly { value: CadencePeriod; label: string }[] = [
  { value: "day", label: "Day" },
  { value: "week", label: "Week" },
  { value: "month", label: "Month" },
];

export const AUTO_ADD_OPTIONS: readonly { value: AutoAddContacts; label: string; description: string }[] = [
  { value: "none", label: "Off", description: "New contacts won't be added automatically" },
  { value: "daily", label: "Daily", description: "Add new matching contacts every day while live" },
  { value: "weekly", label: "Weekly", description: "Add new matching contacts every week while live" },
];

export const ASSIGNMENT_STRATEGIES: readonly { value: AssignmentStrategy; label: string }[] = [
  { value: "round_robin", label: "Round robin" },
  { value: "contact_owner_round_robin", label: "Contact owner, then round robin" },
];

const PREFERENCE_LABELS: Record<string, string> = {
  sms_and_voice: "SMS & Voice",
  sms_only: "SMS only",
  voice_only: "Voice only",
};
export const senderPreferenceLabel = (preference: string | null | undefined) =>
  PREFERENCE_LABELS[preference ?? "sms_and_voice"] ?? PREFERENCE_LABELS.sms_and_voice;

/** Whether the settings may be changed, and the notice that says why not. */
export function editAccess(
  outbound: Pick<Outbound, "status" | "createdByWorkspaceUserId">,
  currentWorkspaceUserId: string | null | undefined,
): { canEdit: boolean; notice: string | null } {
  const creator = !!currentWorkspaceUserId && outbound.createdByWorkspaceUserId === currentWorkspaceUserId;
  if (!creator) return { canEdit: false, notice: "Only the creator can edit this outbound" };
  if (outbound.status === "archived") return { canEdit: false, notice: "Unarchive to make changes" };
  if (outbound.status !== "draft") return { canEdit: false, notice: "Unpublish to make changes" };
  return { canEdit: true, notice: null };
}

/** The workspace user's own membership decides who adds and removes members. */
export const isOutboundOwner = (members: readonly OutboundMember[], workspaceUserId: string | null | undefined) =>
  !!workspaceUserId && members.some((m) => m.workspaceUserId === workspaceUserId && m.role === "owner");

/** "Dana Demo" → "DD", "Ana María López" → "AL", "milo" → "MI". */
export function memberInitials(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0]![0]! + words.at(-1)![0]!).toUpperCase();
  return (words[0] ?? "").slice(0, 2).toUpperCase();
}

/** The senders that still send or reply: e-mail addresses first, then phone numbers. */
export function listedSenders(senders: readonly OutboundSender[]): OutboundSender[] {
  const shown = senders.filter((s) => s.status === "active" || s.status === "archiving");
  return [...shown.filter((s) => s.type === "email"), ...shown.filter((s) => s.type === "phone")];
}

export function senderLabel(sender: OutboundSender, numbers: readonly PhoneNumber[]): string {
  if (sender.type === "email") {
    if (sender.fromName && sender.fromEmail) return `${sender.fromName} <${sender.fromEmail}>`;
    return sender.fromEmail || "Email";
  }
  const number = numbers.find((n) => n.id === sender.channelPhoneNumberId && n.status === "assigned");
  return number ? internationalNumber(number.phoneNumber) : "Phone";
}

export const cadenceOf = (outbound: Pick<Outbound, "cadence">): Cadence => ({
  maxTouches: outbound.cadence?.maxTouches ?? DEFAULT_CADENCE.maxTouches,
  period: outbound.cadence?.period ?? DEFAULT_CADENCE.period,
});

/** The outreach limit a typed text stands for: an emptied field counts as the least, and it stays in range. */
export function touchesFromText(text: string): number {
  const n = Number.parseInt(text, 10);
  if (Number.isNaN(n)) return MIN_TOUCHES;
  return Math.min(MAX_TOUCHES, Math.max(MIN_TOUCHES, n));
}

const storedFilters = (c: ContactFilters | null | undefined): StoredFilter[] =>
  Array.isArray(c?.filters) ? c.filters : [];

export const contactMode = (c: ContactFilters | null | undefined): "prompt" | "manual" =>
  c?.mode === "manual" ? "manual" : "prompt";

/** Every change of the filter editor sends the whole object, keeping the stored prompt. */
function withChange(c: ContactFilters | null | undefined, change: Partial<ContactFilters>): ContactFilters {
  const next: ContactFilters = {
    filters: storedFilters(c),
    logic: c?.logic ?? "and",
    mode: "manual",
    ...change,
  };
  if (c?.prompt != null) next.prompt = c.prompt;
  return next;
}

export const filtersChange = (c: ContactFilters | null | undefined, filters: StoredFilter[]) =>
  withChange(c, { filters, mode: "manual" });

export const logicChange = (c: ContactFilters | null | undefined, logic: "and" | "or") =>
  withChange(c, { logic, mode: "manual" });

export const modeChange = (c: ContactFilters | null | undefined, mode: "prompt" | "manual") => withChange(c, { mode });

/** The count request for the stored filters, or null when there are none to count. */
export function contactCountQuery(c: ContactFilters | null | undefined) {
  const filters = storedFilters(c);
  if (filters.length === 0) return null;
  return { facetFilters: JSON.stringify(filters), facetFilterLogic: c?.logic ?? "and" };
}

export function matchCountText(hasFilters: boolean, count: number | undefined): string {
  if (!hasFilters) return "No matching contacts";
  if (count === undefined) return "Counting matching contacts...";
  if (count === 0) return "No matching contacts";
  return `${count} ${count === 1 ? "contact" : "contacts"} matching`;
}

/** A target description can be turned into filters when it says something new and nothing runs. */
export const canGenerate = (
  typed: string,
  storedPrompt: string | null | undefined,
  canEdit: boolean,
  running: boolean,
) => canEdit && !running && typed.trim() !== "" && typed.trim() !== (storedPrompt ?? "");
