import { format, formatDistance, parseISO } from "date-fns";
import { TZDate } from "@date-fns/tz";
import { datePattern, timePattern } from "./preference-options";

/** The keys of the effective preferences that decide how dates read. */
export interface FormattingPreferences {
  dateFormat?: unknown;
  timeFormat?: unknown;
}

export interface FormattingOptions {
  /** IANA zone to show the instant in; the browser's own zone when absent. */
  timeZone?: string;
}

export type DateInput = Date | string | number | null | undefined;

/**
 * Reads what the service or a form hands over as an instant. Texts are parsed
 * as ISO 8601 first (so a bare "2026-03-05" is that local day, not UTC midnight),
 * then by the browser's own parser. Anything unreadable gives null.
 */
export function toDate(value: DateInput): Date | null {
  if (value === null || value === undefined || value === "") return null;
  let date: Date;
  if (value instanceof Date) date = value;
  else if (typeof value === "number") date = new Date(value);
  else {
    date = parseISO(value);
    if (Number.isNaN(date.getTime())) date = new Date(value);
  }
  return Number.isNaN(date.getTime()) ? null : date;
}

function inZone(date: Date, timeZone?: string): Date {
  return timeZone ? new TZDate(date, timeZone) : date;
}

function formatWith(value: DateInput, pattern: string, options?: FormattingOptions): string {
  const date = toDate(value);
  if (!date) return "";
  return format(inZone(date, options?.timeZone), pattern);
}

export function formatDate(
  value: DateInput,
  preferences: FormattingPreferences = {},
  options?: FormattingOptions,
): string {
  return formatWith(value, datePattern(preferences.dateFormat), options);
}

export function formatTime(
  value: DateInput,
  preferences: FormattingPreferences = {},
  options?: FormattingOptions,
): string {
  return formatWith(value, timePattern(preferences.timeFormat), options);
}

export function formatDateTime(
  value: DateInput,
  preferences: FormattingPreferences = {},
  options?: FormattingOptions,
): string {
  const pattern = `${datePattern(preferences.dateFormat)} ${timePattern(preferences.timeFormat)}`;
  return formatWith(value, pattern, options);
}

/** Distance to now in words: "5 minutes ago", "in 2 days". */
export function formatRelative(value: DateInput, now: Date = new Date()): string {
  const date = toDate(value);
  if (!date) return "";
  return formatDistance(date, now, { addSuffix: true });
}

/** The helpers with the preferences bound, as screens use them. */
export function createFormatters(preferences: FormattingPreferences, options?: FormattingOptions) {
  return {
    formatDate: (value: DateInput) => formatDate(value, preferences, options),
    formatTime: (value: DateInput) => formatTime(value, preferences, options),
    formatDateTime: (value: DateInput) => formatDateTime(value, preferences, options),
    formatRelative: (value: DateInput) => formatRelative(value),
  };
}
