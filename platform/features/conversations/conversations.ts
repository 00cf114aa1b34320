// What the conversation screens compute from the service's answers: the list's filters,
// labels and previews, and the timeline of one conversation.
import { format, formatDistance, isSameDay, subDays } from "date-fns";
import type { BarFilter, FilterFieldDefinition } from "@/components/filter-bar";
import type { FacetValue } from "@/features/facets/types";
import { toDate, type DateInput } from "@/features/settings/formatting";

export type ChannelType = "call" | "sms" | "email";

export interface ConversationContact {
  id: string;
  facetValues?: FacetValue[] | null;
}

/** A conversation as the inbox and outbound lists return it. */
export interface ConversationListItem {
  id: string;
  contactId: string;
  agentId?: string | null;
  inboxId?: string | null;
  outboundId?: string | null;
  status?: string | null;
  sentiment?: string | null;
  lastMessageAt?: DateInput;
  createdAt?: DateInput;
  contact?: ConversationContact | null;
  lastMessage?: { channelType?: string | null; preview?: string | null } | null;
}

export interface TranscriptEntry {
  speaker?: string | null;
  text?: string | null;
  timestamp?: number | string | null;
}

export interface CallMessage {
  status?: string | null;
  durationSeconds?: number | string | null;
  recordingUrl?: string | null;
  transcript?: TranscriptEntry[] | null;
}

export interface MessageItem {
  id: string;
  conversationId?: string;
  channelType?: string | null;
  role?: string | null;
  sequence?: number | null;
  messageAt?: DateInput;
  preview?: string | null;
  sentByWorkspaceUserId?: string | null;
  emailMessage?: { textBody?: string | null } | null;
  smsMessage?: { messageBody?: string | null } | null;
  callMessage?: CallMessage | null;
}

/** An "ai_decision" activity of the conversation. */
export interface AiDecision {
  id: string;
  occurredAt?: DateInput;
  metadata?: { decision?: unknown; reasoning?: unknown } | null;
}

// ---- the list ----

/**
 * The list request's filters: `sentiment` and `status` keep a value or any of a list,
 * `excludeSentiment` and `excludeStatus` leave one out. The service applies them, so they
 * hold across every page of the list.
 */
export type ConversationFilterObject = {
  sentiment?: string | string[];
  status?: string | string[];
  excludeSentiment?: string;
  excludeStatus?: string;
};

const option = (label: string, value: string, order: number) => ({ label, value, order });

/** The two page-local filters; neither is saved nor put in the address. */
export const CONVERSATION_FILTER_FIELDS: FilterFieldDefinition[] = [
  {
    id: "sentiment",
    label: "Sentiment",
    dataType: "single_select",
    singular: true,
    configJson: {
      options: [option("Positive", "positive", 0), option("Neutral", "neutral", 1), option("Negative", "negative", 2)],
    },
  },
  {
    id: "status",
    label: "Status",
    dataType: "single_select",
    singular: true,
    configJson: {
      options: [
        option("Active", "active", 0),
        option("Completed", "completed", 1),
        option("Handed off", "handed_off", 2),
        option("Unsubscribed", "unsubscribed", 3),
      ],
    },
  },
];

const EXCLUDE_KEYS = { sentiment: "excludeSentiment", status: "excludeStatus" } as const;
type FilterKey = keyof typeof EXCLUDE_KEYS;
const isFilterKey = (id: string): id is FilterKey => Object.hasOwn(EXCLUDE_KEYS, id);

/**
 * The list request's filters, in order: "is" with one text keeps that value, "is any of"
 * a non-empty list keeps those, "is not" with one text leaves it out; a later filter on a
 * field replaces an earlier one, and any other value is ignored.
 */
export function conversationRequestFilter(filters: readonly BarFilter[]): ConversationFilterObject {
  const request: ConversationFilterObject = {};
  for (const filter of filters) {
    if (!isFilterKey(filter.fieldId)) continue;
    const field = filter.fieldId;
    const { value } = filter;
    const text = typeof value === "string" && value !== "" ? value : null;
    const list =
      Array.isArray(value) && value.length > 0 && value.every((v) => typeof v === "string")
        ? (value as string[])
        : null;
    let include: string | string[] | null = null;
    let exclude: string | null = null;
    if (filter.operator === "eq") include = text;
    else if (filter.operator === "in") include = list;
    else if (filter.operator === "neq") exclude = text;
    if (include === null && exclude === null) continue;
    delete request[field];
    delete request[EXCLUDE_KEYS[field]];
    if (include !== null) request[field] = include;
    if (exclude !== null) request[EXCLUDE_KEYS[field]] = exclude;
  }
  return request;
}

export const CHANNEL_NAMES: Record<ChannelType, string> = { call: "Call", email: "Email", sms: "SMS" };

export const channelName = (type: string | null | undefined) =>
  type && type in CHANNEL_NAMES ? CHANNEL_NAMES[type as ChannelType] : "";

/** The list item's second line. */
export function listPreview(item: Pick<ConversationListItem, "lastMessage">): string {
  const last = item.lastMessage;
  return last?.preview || channelName(last?.channelType) || "No messages yet";
}

/** Today: "3:07 PM"; yesterday: "Yesterday"; otherwise "Mar 4" (local time). */
export function listTimeLabel(value: DateInput, now: Date = new Date()): string {
  const date = toDate(value);
  if (!date) return "";
  if (isSameDay(date, now)) return format(date, "h:mm a");
  if (isSameDay(date, subDays(now, 1))) return "Yesterday";
  return format(date, "MMM d");
}

/** "3:07 PM (5 minutes ago)". */
export function timelineTimeLabel(value: DateInput, now: Date = new Date()): string {
  const date = toDate(value);
  if (!date) return "";
  return `${format(date, "h:mm a")} (${formatDistance(date, now, { addSuffix: true })})`;
}

// ---- words ----

export const firstUnderscoreToSpace = (value: string) => value.replace("_", " ");

export const capitalizeWords = (value: string) =>
  value.replace(/(^|\s)(\S)/g, (_match, space: string, letter: string) => space + letter.toUpperCase());

/** "handed_off" → "Handed Off". */
export const statusLabel = (status: string | null | undefined) => capitalizeWords(firstUnderscoreToSpace(status ?? ""));

const DECISION_LABELS: Record<string, string> = {
  call: "call",
  complete: "complete the conversation",
  give_up: "stop trying",
  respond: "respond",
  send_email: "send an email",
  send_sms: "send an SMS",
  wait: "wait",
};

/** What follows "Tessarind decided to ". */
export function decisionLabel(decision: unknown): string {
  if (typeof decision !== "string" || decision === "") return "act";
  return Object.hasOwn(DECISION_LABELS, decision) ? DECISION_LABELS[decision]! : firstUnderscoreToSpace(decision);
}

// ---- calls ----

/** Whole seconds of a duration the service gives as a number or numeric text; null when there is none. */
export function durationOf(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined || (typeof value === "string" && value.trim() === "")) return null;
  const seconds = Number(value);
  return Number.isFinite(seconds) && seconds >= 0 ? Math.floor(seconds) : null;
}

/** 65.4 → "1:05". */
export function formatDuration(seconds: number): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

/** A call without recording or transcript: "Call Completed (1:05)". */
export function callSummary(call: CallMessage): string {
  const parts = ["Call"];
  if (call.status) parts.push(firstUnderscoreToSpace(call.status));
  const duration = durationOf(call.durationSeconds);
  if (duration !== null) parts.push(`(${formatDuration(duration)})`);
  return capitalizeWords(parts.join(" "));
}

export const hasTranscript = (call: CallMessage) => Array.isArray(call.transcript) && call.transcript.length > 0;
export const callHasMedia = (call: CallMessage) => !!call.recordingUrl || hasTranscript(call);

/** A transcript bubble's label and side. */
export function transcriptSpeaker(speaker: string | null | undefined) {
  const text = speaker ?? "";
  return { label: text === "Agent" ? "Tessarind" : text, caller: text.startsWith("Caller") };
}

// ---- the timeline ----

export type TimelineEntry =
  | { kind: "message"; key: string; at: number; message: MessageItem }
  | { kind: "decision"; key: string; at: number; decision: AiDecision };

const timeOf = (value: DateInput) => toDate(value)?.getTime() ?? 0;

/** Messages then decisions, by time; at equal times the earlier place wins, so messages first. */
export function buildTimeline(messages: readonly MessageItem[], decisions: readonly AiDecision[]): TimelineEntry[] {
  const entries: TimelineEntry[] = [
    ...messages.map((message) => ({
      kind: "message" as const,
      key: `m-${message.id}`,
      at: timeOf(message.messageAt),
      message,
    })),
    ...decisions.map((decision) => ({
      kind: "decision" as const,
      key: `d-${decision.id}`,
      at: timeOf(decision.occurredAt),
      decision,
    })),
  ];
  return entries.sort((a, b) => a.at - b.at);
}

const isQuoteHeader = (line: string) =>
  /^on .*wrote:$/i.test(line) ||
  line.startsWith("---------- Forwarded message") ||
  /^-{2,}\s*original message\s*-{2,}$/i.test(line);

/** The e-mail text before its quoted history (replies, forwards and ">" quotes), its end trimmed. */
export function cutQuotedHistory(text: string): string {
  const lines = text.split(/\r?\n/);
  let cut = lines.length;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i]!.trim();
    if (isQuoteHeader(line)) {
      cut = i;
      break;
    }
    // A quote block after an empty line; a body that opens with a quote keeps it.
    if (line.startsWith(">") && i >= 2 && lines[i - 1]!.trim() === "") {
      cut = i - 1;
      break;
    }
  }
  return lines.slice(0, cut).join("\n").trimEnd();
}

/** The text a non-call message shows, line breaks kept. */
export function messageBody(message: MessageItem): string {
  if (message.channelType === "email") {
    return cutQuotedHistory(message.emailMessage?.textBody || message.preview || "");
  }
  if (message.channelType === "sms") return message.smsMessage?.messageBody ?? "";
  return message.preview ?? "";
}

export interface NamedUser {
  id: string;
  displayName?: string | null;
  email?: string | null;
}

/** Who a message is from: a workspace user or the agent on our side, else the contact. */
export function senderName(message: MessageItem, users: readonly NamedUser[] | undefined, contactLabel: string) {
  if (message.role !== "agent") return contactLabel;
  const user = message.sentByWorkspaceUserId
    ? users?.find((candidate) => candidate.id === message.sentByWorkspaceUserId)
    : undefined;
  return user?.displayName || user?.email || "Tessarind";
}
