// Names, links and numbers of appointment types as the screens derive them.

/** Lower-case, accents dropped, every run of other characters turned into one separator. */
export function slugify(text: string, separator: "-" | "_" = "-"): string {
  const plain = text
    .toLowerCase()
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .trim()
    .replace(/[^a-z0-9]+/g, separator);
  const edges = separator === "-" ? /^-+|-+$/g : /^_+|_+$/g;
  return plain.replace(edges, "");
}

export const FALLBACK_SLUG = "appointment-type";

/** A new type's slug: its title's, else the fallback, made unique with -2, -3, … */
export function uniqueSlug(title: string, taken: Iterable<string>): string {
  const base = slugify(title) || FALLBACK_SLUG;
  const used = new Set(taken);
  if (!used.has(base)) return base;
  for (let n = 2; ; n++) if (!used.has(`${base}-${n}`)) return `${base}-${n}`;
}

/** The slug the editor sends back: the stored one, or one derived again from the title when blank. */
export function slugForSave(storedSlug: string | null | undefined, title: string): string {
  return storedSlug?.trim() ? storedSlug : slugify(title);
}

/** A question's machine name from its label, made unique (ignoring case) with _2, _3, … */
export function uniqueIdentifier(label: string, others: Iterable<string>): string {
  const base = slugify(label, "_");
  if (!base) return "";
  const used = new Set([...others].map((id) => id.toLowerCase()));
  if (!used.has(base)) return base;
  for (let n = 2; ; n++) if (!used.has(`${base}_${n}`)) return `${base}_${n}`;
}

export type NoticeUnit = "minutes" | "hours" | "days";
export const NOTICE_UNIT_MINUTES: Record<NoticeUnit, number> = { minutes: 1, hours: 60, days: 1440 };

export function noticeToValueAndUnit(minutes: number): { value: number; unit: NoticeUnit } {
  if (minutes > 0 && minutes % 1440 === 0) return { value: minutes / 1440, unit: "days" };
  if (minutes > 0 && minutes % 60 === 0) return { value: minutes / 60, unit: "hours" };
  return { value: minutes, unit: "minutes" };
}

export function formatDuration(minutes: number): string {
  return minutes % 60 === 0 && minutes > 0 ? `${minutes / 60}h` : `${minutes}m`;
}

export function bookingLink(
  baseUrl: string | null | undefined,
  workspaceSlug: string | null | undefined,
  typeSlug: string | null | undefined,
): string | null {
  if (!baseUrl || !workspaceSlug || !typeSlug) return null;
  return `${baseUrl.replace(/\/+$/, "")}/book/${encodeURIComponent(workspaceSlug)}/${encodeURIComponent(typeSlug)}`;
}

/** A whole number parsed from a form field, or null. */
export function wholeNumber(text: string | number): number | null {
  const trimmed = String(text).trim();
  if (!/^-?\d+$/.test(trimmed)) return null;
  return Number(trimmed);
}
