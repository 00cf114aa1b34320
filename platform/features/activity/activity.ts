import { parsePhoneNumberFromString } from "libphonenumber-js";
import type { FacetDefinition, FacetValue } from "@/features/facets/types";
import { valueKeyOf } from "@/features/facets/values";

/** An activity as the feed endpoint returns it. */
export interface Activity {
  id: string;
  action: string;
  entityType: string;
  entityId: string;
  actorWorkspaceUserId: string | null;
  occurredAt: string;
  metadata?: Record<string, unknown> | null;
  actor?: { displayName?: string | null } | null;
  entityName?: string | null;
  note?: { content?: string | null } | null;
  emailMessage?: {
    subject?: string | null;
    toAddresses?: string[] | null;
    fromAddress?: string | null;
    textBody?: string | null;
  } | null;
  smsMessage?: { messageBody?: string | null } | null;
  callMessage?: {
    recordingUrl?: string | null;
    transcript?: unknown;
    direction?: string | null;
    status?: string | null;
  } | null;
}

export interface ActivityGroup {
  activities: Activity[];
  actorName: string | null;
  isSystem: boolean;
}

const MESSAGE_ACTIONS = new Set([
  "email_sent",
  "email_received",
  "email_bounced",
  "email_failed",
  "sms_sent",
  "sms_received",
  "sms_bounced",
  "sms_failed",
  "call_placed",
  "call_received",
  "call_completed",
  "ai_decision",
]);

/** Notes, messages and decisions each get a row of their own. */
export function standsAlone(a: Activity): boolean {
  if (a.action === "note_added" || (a.note?.content ?? "") !== "") return true;
  return MESSAGE_ACTIONS.has(a.action);
}

const actorKey = (a: Activity) => a.actorWorkspaceUserId ?? "system";
const minuteOf = (a: Activity) => Math.floor(new Date(a.occurredAt).getTime() / 60_000);

/** Newest first; one actor's changes within the same clock minute fold into one group. */
export function groupActivities(activities: Activity[]): ActivityGroup[] {
  const sorted = [...activities].sort((a, b) => new Date(b.occurredAt).getTime() - new Date(a.occurredAt).getTime());
  const groups: ActivityGroup[] = [];
  for (const a of sorted) {
    const current = groups.at(-1);
    const first = current?.activities[0];
    if (
      current &&
      first &&
      !standsAlone(a) &&
      !standsAlone(first) &&
      actorKey(a) === actorKey(first) &&
      minuteOf(a) === minuteOf(first)
    ) {
      current.activities.push(a);
      continue;
    }
    groups.push({
      activities: [a],
      actorName: a.actor?.displayName ?? null,
      isSystem: a.actorWorkspaceUserId == null,
    });
  }
  return groups;
}

/** 45 → "45s", 59.6 → "1m", 125 → "2m 5s". */
export function formatCallDuration(seconds: number): string {
  const total = Math.round(seconds);
  if (total < 60) return `${total}s`;
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return rest === 0 ? `${minutes}m` : `${minutes}m ${rest}s`;
}

/** How a field's new value reads in a sentence. */
export function changeValueText(change: { newValue?: unknown; newDisplayValue?: unknown }): string {
  if (change.newDisplayValue !== undefined && change.newDisplayValue !== null) return String(change.newDisplayValue);
  const v = change.newValue;
  if (v === null || v === undefined) return "empty";
  if (typeof v === "boolean") return v ? "Yes" : "No";
  if (typeof v === "string") return v === "" ? "empty" : v;
  if (Array.isArray(v)) return v.length === 0 ? "empty" : v.join(", ");
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

/** A record kind as sentences name it; the known kinds read as their own type. */
export const kindName = (entityType: string): string => entityType;

const LINK_BASES: Record<string, string> = {
  contact: "/contacts/",
  opportunity: "/opportunities/",
  outbound: "/outbound/",
};

/**
 * A piece of a sentence: plain text, a link to another record, an error in red, or a field's
 * new value, which the feed shows through the value display of the field's type.
 */
export type Piece =
  { text: string } | { link: string; label: string } | { error: string } | { value: Change; entityType: string };

const underscoresToSpaces = (s: string) => s.replaceAll("_", " ");
const metaOf = (a: Activity) => (a.metadata ?? {}) as Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
const nameOf = (v: unknown) => (v && typeof v === "object" ? str((v as { name?: unknown }).name) : null);

export interface Change {
  field?: string;
  fieldLabel?: string;
  newValue?: unknown;
  newDisplayValue?: unknown;
  /** The field's definition and type, when the service knew them. */
  facetDefinitionId?: string;
  dataType?: string;
}

/**
 * The definition of a changed field: by the id the service recorded, else by its key or the
 * record column it shows (changes recorded before the id was kept).
 */
export function definitionOfChange<D extends Pick<FacetDefinition, "id" | "key" | "columnName">>(
  change: Change,
  definitions: readonly D[] | undefined,
): D | undefined {
  if (!definitions?.length) return undefined;
  if (change.facetDefinitionId) {
    const byId = definitions.find((d) => d.id === change.facetDefinitionId);
    if (byId) return byId;
  }
  if (!change.field) return undefined;
  return definitions.find((d) => d.key === change.field) ?? definitions.find((d) => d.columnName === change.field);
}

/** A change's new value as a stored value of its field, for the value display; null when empty. */
export function storedValueOfChange(
  definition: Pick<FacetDefinition, "id" | "dataType" | "configJson">,
  value: unknown,
): FacetValue | null {
  if (value === null || value === undefined || value === "" || (Array.isArray(value) && value.length === 0))
    return null;
  if (definition.dataType === "address")
    return typeof value === "object" && !Array.isArray(value)
      ? { facetDefinitionId: definition.id, valueJson: value }
      : { facetDefinitionId: definition.id, valueText: String(value) };
  return { facetDefinitionId: definition.id, [valueKeyOf(definition)]: value } as FacetValue;
}

/** The number at the contact's end of a call: the caller of an inbound call, the called of an outbound one. */
export function contactSideNumber(a: Activity): string | null {
  const meta = metaOf(a);
  const direction = str(a.callMessage?.direction) ?? str(meta.direction);
  if (direction === "inbound") return str(meta.fromNumber);
  if (direction === "outbound") return str(meta.toNumber);
  return str(meta.toNumber) ?? str(meta.fromNumber);
}

/** A phone number as people read it (international form), or as stored when it is not a valid number. */
function phoneText(value: string): string {
  const parsed = parsePhoneNumberFromString(value, "US");
  return parsed?.isValid() ? parsed.formatInternational() : value;
}

export function changesOf(a: Activity): Change[] {
  const changes = metaOf(a).changes;
  return Array.isArray(changes) ? (changes as Change[]) : [];
}

/** The link to the activity's own record when the feed belongs to another one. */
export function crossRecordLink(a: Activity, feedEntityType: string): Piece | null {
  if (a.entityType === feedEntityType) return null;
  const base = LINK_BASES[a.entityType];
  if (!base) return null;
  return { link: base + a.entityId, label: a.entityName || kindName(a.entityType) };
}

/** "set Email to a@b.c", or its cross-record form. */
export function changeSentence(change: Change | undefined, a: Activity, feedEntityType: string): Piece[] {
  if (!change) return [{ text: "updated field" }];
  const label = change.fieldLabel || change.field || "field";
  const value: Piece = { value: change, entityType: a.entityType };
  const link = crossRecordLink(a, feedEntityType);
  if (link) return [{ text: `set ${label} for the ${kindName(a.entityType)} ` }, link, { text: " to " }, value];
  return [{ text: `set ${label} to ` }, value];
}

/** What the actor did, as the feed reads it after their name. */
export function activitySentence(a: Activity, feedEntityType: string): Piece[] {
  const meta = metaOf(a);
  const link = crossRecordLink(a, feedEntityType);
  const withLink = (text: string): Piece[] => (link ? [{ text: `${text} ` }, link] : [{ text }]);
  const kind = kindName(a.entityType);
  switch (a.action) {
    case "note":
    case "note_added":
      return link ? [{ text: "added a note to " }, link] : [{ text: "added a note" }];
    case "call_placed":
      return [{ text: "placed a call" + (str(meta.toNumber) ? ` to ${phoneText(meta.toNumber as string)}` : "") }];
    case "call_received":
      return [
        { text: "received a call" + (str(meta.fromNumber) ? ` from ${phoneText(meta.fromNumber as string)}` : "") },
      ];
    case "call_completed": {
      const number = contactSideNumber(a);
      const other = number ? phoneText(number) : null;
      const seconds = Number(meta.durationSeconds);
      const duration =
        meta.durationSeconds !== undefined &&
        meta.durationSeconds !== null &&
        meta.durationSeconds !== "" &&
        Number.isFinite(seconds)
          ? ` (${formatCallDuration(seconds)})`
          : "";
      return [{ text: "completed a call" + (other ? ` with ${other}` : "") + duration }];
    }
    case "stage_changed": {
      const from = nameOf(meta.previousStage);
      const to = nameOf(meta.newStage);
      if (!from || !to) return withLink(link ? "changed stage for" : "changed stage");
      if (link) return [{ text: "moved " }, link, { text: ` from ${from} to ${to}` }];
      return [{ text: `moved from ${from} to ${to}` }];
    }
    case "email_sent": {
      const subject = str(a.emailMessage?.subject);
      const to = (a.emailMessage?.toAddresses ?? []).filter(Boolean);
      return [{ text: "sent an email" + (subject ? ` ${subject}` : "") + (to.length ? ` to ${to.join(", ")}` : "") }];
    }
    case "email_received": {
      const subject = str(a.emailMessage?.subject);
      const from = str(a.emailMessage?.fromAddress);
      return [{ text: "received an email" + (subject ? ` ${subject}` : "") + (from ? ` from ${from}` : "") }];
    }
    case "email_bounced":
      return str(meta.bounceType)
        ? [{ text: "email bounced " }, { error: `(${meta.bounceType as string})` }]
        : [{ text: "email bounced" }];
    case "email_failed":
    case "sms_bounced":
    case "sms_failed": {
      const base = { email_failed: "email failed", sms_bounced: "SMS bounced", sms_failed: "SMS failed" }[a.action]!;
      return str(meta.errorMessage)
        ? [{ text: `${base} ` }, { error: `- ${meta.errorMessage as string}` }]
        : [{ text: base }];
    }
    case "sms_sent":
      return [{ text: "sent an SMS" }];
    case "sms_received":
      return [{ text: "received an SMS" }];
    case "field_changed":
    case "updated": {
      const changes = changesOf(a);
      if (a.action === "updated" && changes.length === 0)
        return link ? [{ text: `updated ${kind} ` }, link] : [{ text: "updated" }];
      if (changes.length === 0) return [{ text: "updated fields" }];
      if (changes.length === 1) return changeSentence(changes[0], a, feedEntityType);
      const text = `updated ${changes.length} fields`;
      return link ? [{ text: `${text} for the ${kind} ` }, link] : [{ text }];
    }
    case "assigned": {
      const name = nameOf(meta.newOwner) ?? "someone";
      return link ? [{ text: "assigned " }, link, { text: ` to ${name}` }] : [{ text: `assigned to ${name}` }];
    }
    case "appointment_scheduled":
    case "appointment_updated":
    case "appointment_cancelled": {
      const verb = {
        appointment_scheduled: "scheduled",
        appointment_updated: "updated",
        appointment_cancelled: "cancelled",
      }[a.action];
      const title = str(meta.title);
      return [{ text: `${verb} appointment` + (title ? ` ${title}` : "") }];
    }
    case "outbound_enrolled":
    case "outbound_removed":
    case "outbound_skipped":
    case "outbound_completed": {
      const verb = {
        outbound_enrolled: "enrolled in outbound",
        outbound_removed: "removed from outbound",
        outbound_skipped: "skipped in outbound",
        outbound_completed: "completed outbound",
      }[a.action];
      const name = str(meta.outboundName);
      return [{ text: verb + (name ? ` ${name}` : "") }];
    }
    case "ai_decision": {
      const decision = str(meta.decision);
      return [{ text: `decided to ${decision ? underscoresToSpaces(decision) : "take action"}` }];
    }
    case "created":
    case "deleted":
      return link ? [{ text: `${a.action} ${kind} ` }, link] : [{ text: `${a.action} the ${kind}` }];
    default:
      return withLink(underscoresToSpaces(a.action));
  }
}

/** Plain text of a sentence, for tests and accessible names. */
export function sentenceText(pieces: Piece[]): string {
  return pieces
    .map((p) => ("text" in p ? p.text : "link" in p ? p.label : "error" in p ? p.error : changeValueText(p.value)))
    .join("");
}

export type ActivityIconKind =
  | "note"
  | "email"
  | "sms"
  | "call"
  | "ai"
  | "stage"
  | "edit"
  | "person"
  | "calendar"
  | "outbound"
  | "outbound-done"
  | "created"
  | "deleted";

export function iconKindOf(action: string): ActivityIconKind {
  if (action === "note" || action === "note_added") return "note";
  if (action.startsWith("email_")) return "email";
  if (action.startsWith("sms_")) return "sms";
  if (action.startsWith("call_")) return "call";
  if (action === "ai_decision") return "ai";
  if (action === "stage_changed") return "stage";
  if (action === "assigned") return "person";
  if (action.startsWith("appointment_")) return "calendar";
  if (action === "outbound_completed") return "outbound-done";
  if (action.startsWith("outbound_")) return "outbound";
  if (action === "created") return "created";
  if (action === "deleted") return "deleted";
  return "edit";
}
