import { format } from "date-fns";

export interface KnowledgeEntry {
  id: string;
  title: string;
  content: string;
  expiresAt: Date | string | null;
  status: string;
  createdByWorkspaceUserId?: string | null;
  updatedByWorkspaceUserId?: string | null;
  updatedAt: Date | string;
}

/** What the entry form edits: the expiry as a calendar day "yyyy-MM-dd", or "" for none. */
export interface EntryForm {
  title: string;
  content: string;
  expiryDay: string;
}

export const emptyEntryForm: EntryForm = { title: "", content: "", expiryDay: "" };

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const pad = (n: number) => String(n).padStart(2, "0");

/**
 * The calendar day an expiry denotes. The service keeps it as that day's midnight UTC, which
 * arrives as an instant; reading it in the browser's zone would move it a day back west of
 * Greenwich, so the day is taken from its UTC fields.
 */
export function expiryDay(value: Date | string | null | undefined): string {
  if (value === null || value === undefined || value === "") return "";
  if (typeof value === "string") {
    if (DAY.test(value)) return value;
    const parsed = new Date(value);
    return Number.isNaN(parsed.getTime()) ? "" : expiryDay(parsed);
  }
  if (Number.isNaN(value.getTime())) return "";
  return `${value.getUTCFullYear()}-${pad(value.getUTCMonth() + 1)}-${pad(value.getUTCDate())}`;
}

/** The day as a local date, for a calendar that shows local days. */
export function dayToLocalDate(day: string): Date | undefined {
  const m = DAY.exec(day);
  return m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])) : undefined;
}

/** The local day a calendar picked. */
export function localDateToDay(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** "Mar 4, 2026" for "2026-03-04"; "" for no day. */
export function formatExpiryDay(day: string): string {
  const date = dayToLocalDate(day);
  return date ? format(date, "MMM d, yyyy") : "";
}

export function formOf(entry: KnowledgeEntry): EntryForm {
  return { title: entry.title, content: entry.content, expiryDay: expiryDay(entry.expiresAt) };
}

/** The form's own checks: a field left empty. Blank text goes through; the service decides. */
export function entryErrors(form: EntryForm): { title?: string; content?: string } {
  return {
    ...(form.title === "" ? { title: "Topic is required" } : {}),
    ...(form.content === "" ? { content: "Content is required" } : {}),
  };
}

/** A new entry leaves an empty expiry out; a change clears it with null. */
export function entryPayload(form: EntryForm, mode: "create" | "update") {
  const body: { title: string; content: string; expiresAt?: string | null } = {
    title: form.title.trim(),
    content: form.content.trim(),
  };
  if (form.expiryDay) body.expiresAt = form.expiryDay;
  else if (mode === "update") body.expiresAt = null;
  return body;
}

/** Entries whose topic or content holds the search text, ignoring case; a blank search keeps all. */
export function filterEntries(entries: readonly KnowledgeEntry[], search: string): KnowledgeEntry[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...entries];
  return entries.filter(
    (entry) => entry.title.toLowerCase().includes(needle) || entry.content.toLowerCase().includes(needle),
  );
}

/** "Updated Mar 4, 3:07 PM by Dana Demo", with "Unknown" for an editor the workspace no longer lists. */
export function updatedLine(
  entry: KnowledgeEntry,
  users: readonly { id: string; displayName?: string | null }[],
): string {
  const when = new Date(entry.updatedAt);
  const time = Number.isNaN(when.getTime()) ? "" : format(when, "MMM d, h:mm a");
  const editor = users.find((user) => user.id === entry.updatedByWorkspaceUserId)?.displayName || "Unknown";
  return `Updated ${time} by ${editor}`;
}
