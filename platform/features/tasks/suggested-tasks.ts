import { shortDate } from "@/features/facets/suggestions";

export interface TaskSuggestion {
  id: string;
  contactId: string;
  title: string;
  description?: string | null;
  reasoning?: string | null;
  confidence?: string | null;
  dueDateHint?: string | null;
  status?: string | null;
  createdAt?: string | Date | null;
  contactFirstName?: string | null;
  contactLastName?: string | null;
}

const HINT_LABELS: Record<string, string> = {
  today: "Today",
  tomorrow: "Tomorrow",
  this_week: "This week",
  next_week: "Next week",
};

/** "<first> <last>" of the parts that are there, else "Unknown contact". */
export function suggestionContactName(s: Pick<TaskSuggestion, "contactFirstName" | "contactLastName">): string {
  const name = [s.contactFirstName, s.contactLastName]
    .map((part) => part?.trim())
    .filter(Boolean)
    .join(" ");
  return name || "Unknown contact";
}

/** The label of a due-date hint; null when there is none or the service sent one this screen does not know. */
export const dueHintLabel = (hint: string | null | undefined): string | null => (hint && HINT_LABELS[hint]) || null;

/** The pending suggestions a panel lists: all of them, or one contact's. */
export function suggestionsFor(list: readonly TaskSuggestion[] | undefined, contactId?: string): TaskSuggestion[] {
  const all = list ?? [];
  return contactId ? all.filter((s) => s.contactId === contactId) : [...all];
}

/** "Date created" on the card: a short en-US date. */
export const suggestionCreatedOn = (s: TaskSuggestion) => (s.createdAt ? shortDate(s.createdAt) : "");
