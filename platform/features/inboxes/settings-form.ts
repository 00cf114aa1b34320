import type { BusinessHours } from "@/components/weekly-schedule-editor";
import { receiverBody, type Agent, type Inbox, type PendingReceivers } from "./inboxes";

export interface InboxSettingsForm {
  name: string;
  iconColor: string;
  iconName: string;
  agentTrafficPercent: number;
  assignmentStrategy: string;
  businessHours: BusinessHours | null;
  humanForwardingPhone: string;
  failedTransferAutoReply: boolean;
  failedTransferSmsMessage: string;
  prompt: string;
  enabledJobs: string[];
  allowedAppointmentTypeIds: string[];
}

const INBOX_KEYS = [
  "name",
  "iconColor",
  "iconName",
  "agentTrafficPercent",
  "assignmentStrategy",
  "businessHours",
  "humanForwardingPhone",
  "failedTransferAutoReply",
  "failedTransferSmsMessage",
] as const;
const AGENT_KEYS = ["prompt", "enabledJobs", "allowedAppointmentTypeIds"] as const;

export function initialForm(inbox: Inbox, agent: Agent | null | undefined): InboxSettingsForm {
  return {
    name: inbox.name ?? "",
    iconColor: inbox.iconColor ?? "blue",
    iconName: inbox.iconName ?? "inbox",
    agentTrafficPercent: inbox.agentTrafficPercent ?? 100,
    assignmentStrategy: inbox.assignmentStrategy ?? "round_robin",
    businessHours: inbox.businessHours ?? null,
    humanForwardingPhone: inbox.humanForwardingPhone ?? "",
    failedTransferAutoReply: inbox.failedTransferAutoReply ?? true,
    failedTransferSmsMessage: inbox.failedTransferSmsMessage ?? "",
    prompt: agent?.prompt ?? "",
    enabledJobs: agent?.enabledJobs ?? [],
    allowedAppointmentTypeIds: agent?.allowedAppointmentTypeIds ?? [],
  };
}

const blankToNull = (text: string) => (text.trim() === "" ? null : text.trim());
const sorted = (list: readonly string[]) => JSON.stringify([...list].sort());

/** Whether one field differs, compared the way it would be sent. */
function fieldChanged(key: keyof InboxSettingsForm, a: InboxSettingsForm, b: InboxSettingsForm): boolean {
  switch (key) {
    case "name":
    case "humanForwardingPhone":
    case "failedTransferSmsMessage":
    case "prompt":
      return a[key].trim() !== b[key].trim();
    case "businessHours":
      return JSON.stringify(a.businessHours) !== JSON.stringify(b.businessHours);
    case "enabledJobs":
    case "allowedAppointmentTypeIds":
      return sorted(a[key]) !== sorted(b[key]);
    default:
      return a[key] !== b[key];
  }
}

/** The inbox fields to PATCH, each only when it differs from what was loaded. */
export function inboxChanges(initial: InboxSettingsForm, form: InboxSettingsForm): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of INBOX_KEYS) {
    if (!fieldChanged(key, initial, form)) continue;
    if (key === "name") out.name = form.name.trim();
    else if (key === "humanForwardingPhone" || key === "failedTransferSmsMessage") out[key] = blankToNull(form[key]);
    else out[key] = form[key];
  }
  return out;
}

export function agentChanges(initial: InboxSettingsForm, form: InboxSettingsForm): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (fieldChanged("prompt", initial, form)) out.prompt = blankToNull(form.prompt);
  if (fieldChanged("enabledJobs", initial, form)) out.enabledJobs = form.enabledJobs;
  if (fieldChanged("allowedAppointmentTypeIds", initial, form))
    out.allowedAppointmentTypeIds = form.allowedAppointmentTypeIds;
  return out;
}

export const formChanged = (initial: InboxSettingsForm, form: InboxSettingsForm) =>
  [...INBOX_KEYS, ...AGENT_KEYS].some((key) => fieldChanged(key, initial, form));

export const needsForwardingNumber = (form: InboxSettingsForm) =>
  form.agentTrafficPercent < 100 && form.humanForwardingPhone.trim() === "";

/**
 * The form once new inbox or agent data has arrived: fields the user left alone
 * take the new values, fields the user changed and has not saved keep theirs.
 */
export function rebaseForm(
  oldInitial: InboxSettingsForm,
  form: InboxSettingsForm,
  newInitial: InboxSettingsForm,
): InboxSettingsForm {
  const next = { ...newInitial };
  for (const key of [...INBOX_KEYS, ...AGENT_KEYS])
    if (fieldChanged(key, oldInitial, form)) (next as Record<string, unknown>)[key] = form[key];
  return next;
}

export interface SaveCalls {
  updateInbox: (body: Record<string, unknown>) => Promise<unknown>;
  updateAgent: (body: Record<string, unknown>) => Promise<unknown>;
  addReceiver: (body: ReturnType<typeof receiverBody>) => Promise<unknown>;
  archiveReceiver: (id: string) => Promise<unknown>;
  unarchiveReceiver: (id: string) => Promise<unknown>;
}

export interface SaveOutcome {
  /** What is still waiting: only the items whose calls failed. */
  pending: PendingReceivers;
  inboxFailed: boolean;
  agentFailed: boolean;
  /** The first failure, when there was one. */
  error: unknown;
  failed: boolean;
}

/** Sends every change at once; a retry after a partial failure sends only what failed. */
export async function saveSettings(
  initial: InboxSettingsForm,
  form: InboxSettingsForm,
  pending: PendingReceivers,
  calls: SaveCalls,
): Promise<SaveOutcome> {
  const inbox = inboxChanges(initial, form);
  const agent = agentChanges(initial, form);
  const settle = <T>(items: readonly T[], call: (item: T) => Promise<unknown>) =>
    Promise.allSettled(items.map((item) => call(item)));
  const [inboxResult, agentResult, added, archived, unarchived] = await Promise.all([
    Object.keys(inbox).length > 0 ? settle([inbox], calls.updateInbox) : Promise.resolve([]),
    Object.keys(agent).length > 0 ? settle([agent], calls.updateAgent) : Promise.resolve([]),
    settle(pending.additions, (r) => calls.addReceiver(receiverBody(r))),
    settle(pending.archiveIds, calls.archiveReceiver),
    settle(pending.unarchiveIds, calls.unarchiveReceiver),
  ]);
  const failedOf = <T>(items: readonly T[], results: PromiseSettledResult<unknown>[]) =>
    items.filter((_, i) => results[i]?.status === "rejected");
  const all = [...inboxResult, ...agentResult, ...added, ...archived, ...unarchived];
  const firstFailure = all.find((r): r is PromiseRejectedResult => r.status === "rejected");
  return {
    pending: {
      additions: failedOf(pending.additions, added),
      archiveIds: failedOf(pending.archiveIds, archived),
      unarchiveIds: failedOf(pending.unarchiveIds, unarchived),
    },
    inboxFailed: inboxResult[0]?.status === "rejected",
    agentFailed: agentResult[0]?.status === "rejected",
    error: firstFailure?.reason,
    failed: firstFailure !== undefined,
  };
}
