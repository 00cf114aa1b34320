export interface Suppression {
  id: string;
  channelType: string;
  identifier: string;
  reason: string;
  suppressedAt: Date | string;
}

export const FREQUENCIES = [
  { value: "day", label: "Day" },
  { value: "week", label: "Week" },
  { value: "month", label: "Month" },
  { value: "year", label: "Year" },
  { value: "total", label: "Total" },
] as const;

export const CONTACT_LIMIT_DEFAULTS = { enabled: false, limit: 3, frequency: "month" } as const;

/**
 * What leaving the limit field does: the number to save when it is a whole number from 1 to 100
 * that differs from the stored one, or null, in which case the stored number comes back.
 */
export function limitToSave(text: string, stored: number): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  if (value < 1 || value > 100 || value === stored) return null;
  return value;
}

const REASONS: Record<string, string> = {
  bounce: "Bounced",
  complaint: "Complaint",
  manual: "Manual",
  unsubscribe: "Unsubscribed",
};

export const reasonLabel = (reason: string) => REASONS[reason] ?? reason;
export const channelTypeLabel = (type: string) => (type === "phone" ? "Phone" : "Email");

/** Entries whose identifier holds the search text, ignoring case; a blank search keeps all. */
export function filterSuppressions(entries: readonly Suppression[], search: string): Suppression[] {
  const needle = search.trim().toLowerCase();
  return needle ? entries.filter((e) => e.identifier.toLowerCase().includes(needle)) : [...entries];
}
