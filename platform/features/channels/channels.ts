import { parsePhoneNumberFromString } from "libphonenumber-js";

export interface NumberUsage {
  outboundSender: { outboundName: string } | null;
  inboxReceiver: { inboxName: string } | null;
  appointmentTypes: { title: string }[];
}

export interface PhoneNumber {
  id: string;
  phoneNumber: string;
  friendlyName: string | null;
  capabilities: { sms?: boolean; voice?: boolean; mms?: boolean };
  status: string;
  reservedForAppointmentReminders: boolean;
  usage?: NumberUsage | null;
}

export interface NumberOffer {
  phoneNumber: string;
  friendlyName: string;
  locality: string;
  capabilities: { sms?: boolean; voice?: boolean };
}

export interface DnsRecord {
  type: string;
  name: string;
  value: string;
}

export interface EmailDomain {
  id: string;
  domain: string;
  type: string;
  status: string;
  dkimStatus: string;
  mailFromStatus: string;
  dkimTokens: { name: string; value: string }[] | null;
  mailFromRecords: DnsRecord[] | null;
  inboundMxRecord?: DnsRecord | null;
  usage?: { outboundSenders: { count: number; items: { outboundName: string }[] } } | null;
}

// ---- phone numbers ----

/** "+1 415 765 0123"; a number the library cannot read stays as stored. */
export function internationalNumber(e164: string): string {
  return parsePhoneNumberFromString(e164)?.formatInternational() ?? e164;
}

/** "+1 415 765 0123 (Front desk)": the number, and its friendly name when it has one. */
export const numberOptionLabel = (n: Pick<PhoneNumber, "phoneNumber" | "friendlyName">) =>
  n.friendlyName ? `${internationalNumber(n.phoneNumber)} (${n.friendlyName})` : internationalNumber(n.phoneNumber);

export function numberInUse(usage: NumberUsage | null | undefined): boolean {
  return !!usage && (!!usage.outboundSender || !!usage.inboxReceiver || usage.appointmentTypes.length > 0);
}

/** The "In use" tooltip: each place the number is used, joined with " • ". */
export function usageText(usage: NumberUsage | null | undefined): string {
  if (!usage) return "";
  const parts: string[] = [];
  if (usage.outboundSender) parts.push(`Outbound: ${usage.outboundSender.outboundName}`);
  if (usage.inboxReceiver) parts.push(`Inbox: ${usage.inboxReceiver.inboxName}`);
  if (usage.appointmentTypes.length > 0)
    parts.push(`Appointment types: ${usage.appointmentTypes.map((t) => t.title).join(", ")}`);
  return parts.join(" • ");
}

/**
 * A number kept for reminders may not serve an outbound or an inbox, and one that appointment
 * types send from may not be given up; a number in use may not be archived.
 */
export function numberMenuState(number: PhoneNumber, toggling: boolean) {
  const usage = number.usage;
  const reserved = number.reservedForAppointmentReminders;
  const usedByOutboundOrInbox = !!usage?.outboundSender || !!usage?.inboxReceiver;
  const usedByAppointmentTypes = (usage?.appointmentTypes.length ?? 0) > 0;
  return {
    reserveLabel: reserved ? "Unreserve for appt. reminders" : "Reserve for appt. reminders",
    reserveDisabled: toggling || (!reserved && usedByOutboundOrInbox) || (reserved && usedByAppointmentTypes),
    archiveDisabled: numberInUse(usage) || number.status === "archiving",
  };
}

/** The area code as a whole number, or nothing when empty, not a number, or 0. */
export function parseAreaCode(text: string): number | undefined {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return undefined;
  const code = Number(trimmed);
  return code === 0 ? undefined : code;
}

export function offerSearch(country: string, areaCodeText: string) {
  const areaCode = parseAreaCode(areaCodeText);
  return { country, ...(areaCode === undefined ? {} : { areaCode }), limit: 10 };
}

// ---- e-mail domains ----

export type DomainBadge = "Archiving" | "Verified" | "Failed" | "Partial" | "Pending";

export function isFullyVerified(d: Pick<EmailDomain, "status" | "dkimStatus" | "mailFromStatus">): boolean {
  return d.status === "verified" && d.dkimStatus === "success" && d.mailFromStatus === "success";
}

/** The state a domain shows, decided in this order. */
export function domainBadge(d: Pick<EmailDomain, "status" | "dkimStatus" | "mailFromStatus">): DomainBadge {
  if (d.status === "archiving") return "Archiving";
  if (isFullyVerified(d)) return "Verified";
  if (d.status === "failed" || d.dkimStatus === "failed" || d.mailFromStatus === "failed") return "Failed";
  if (d.status === "verified" && d.dkimStatus === "success") return "Partial";
  return "Pending";
}

export function verifyDisabled(d: EmailDomain, verifying: boolean): boolean {
  return verifying || d.status === "archiving" || d.status === "archived" || isFullyVerified(d);
}

export function hasDnsRecords(d: EmailDomain): boolean {
  return (d.dkimTokens?.length ?? 0) > 0 || (d.mailFromRecords?.length ?? 0) > 0;
}

/** The DNS dialog's rows: DKIM as CNAMEs, then the MAIL FROM records, then the inbound MX. */
export function dnsRows(d: EmailDomain): DnsRecord[] {
  return [
    ...(d.dkimTokens ?? []).map((t) => ({ type: "CNAME", name: t.name, value: t.value })),
    ...(d.mailFromRecords ?? []),
    ...(d.inboundMxRecord ? [d.inboundMxRecord] : []),
  ];
}

const DOMAIN = /^(?!-)[A-Za-z0-9-]+(?<!-)(\.(?!-)[A-Za-z0-9-]+(?<!-))+$/;

/** The add-domain field's message, or null when the name will do. */
export function domainError(text: string): string | null {
  const name = text.trim();
  if (name === "") return "Domain is required";
  return DOMAIN.test(name) ? null : "Please enter a valid domain (e.g. example.com)";
}
