// How a stored field value reads in tables, links and suggestion rows.
import { parsePhoneNumberFromString } from "libphonenumber-js";
import { countryOfNumber, flagOf } from "@/components/phone-input/phone";
import type { DateInput } from "@/features/settings/formatting";
import { currencyCodeOf, optionsOf, referenceConfigOf } from "./definitions";
import type { FacetDefinition, FacetValue } from "./types";
import { addressParts, formValueOf, isEmptyValue, timeOfDayText, toNumber } from "./values";

export interface DateFormatters {
  formatDate: (value: DateInput) => string;
  formatTime: (value: DateInput) => string;
  formatDateTime: (value: DateInput) => string;
}

export interface BadgeItem {
  label: string;
  color?: string;
}

export type FacetDisplay =
  | { kind: "text"; text: string }
  | { kind: "phone"; flag?: string; text: string }
  | { kind: "options"; options: BadgeItem[] }
  | { kind: "references"; ids: string[]; target?: string };

type DefinitionShape = Pick<FacetDefinition, "id" | "dataType" | "configJson">;

export function formatCurrency(amount: number, code: string): string {
  return new Intl.NumberFormat("en-US", { style: "currency", currency: code }).format(amount);
}

/** A telephone value with its country's flag, in international form; unparsable text as stored. */
export function describePhone(value: string): { flag?: string; text: string } {
  const parsed = parsePhoneNumberFromString(value, "US");
  if (!parsed) return { text: value };
  const country = countryOfNumber(parsed);
  return { flag: country ? flagOf(country) : undefined, text: parsed.formatInternational() };
}

/** A time of day "HH:mm" as a date today, so the time preference can format it. */
export function timeOfDay(value: string): Date | null {
  const match = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(value.trim());
  if (!match) return null;
  const date = new Date();
  date.setHours(Number(match[1]), Number(match[2]), Number(match[3] ?? 0), 0);
  return date;
}

export function optionBadges(definition: DefinitionShape, values: readonly string[]): BadgeItem[] {
  const options = optionsOf(definition);
  return values.map((value) => {
    const option = options.find((candidate) => candidate.value === value);
    return option ? { label: option.label, color: option.color } : { label: value };
  });
}

/** What a cell shows for a stored value, or null when there is nothing to show. */
export function describeFacetValue(
  definition: DefinitionShape,
  stored: FacetValue | undefined,
  formatters: DateFormatters,
): FacetDisplay | null {
  if (!stored) return null;
  if (definition.dataType === "address") {
    const parts = addressParts(stored.valueJson);
    if (parts.length) return { kind: "text", text: parts.join(", ") };
    // What the user typed, when the service kept no parts.
    return stored.valueText?.trim() ? { kind: "text", text: stored.valueText } : null;
  }
  const value = formValueOf(definition, stored);
  if (isEmptyValue(value)) return null;
  const text = (t: string): FacetDisplay | null => (t ? { kind: "text", text: t } : null);
  switch (definition.dataType) {
    case "telephone":
      return { kind: "phone", ...describePhone(String(value)) };
    case "number":
      return text(String(toNumber(value)));
    case "currency":
      return text(formatCurrency(toNumber(value)!, currencyCodeOf(definition)));
    case "boolean":
      return text(value ? "Yes" : "No");
    case "date":
      return text(formatters.formatDate(String(value)));
    case "datetime":
      return text(formatters.formatDateTime(String(value)));
    case "time": {
      const clock = timeOfDay(timeOfDayText(value) ?? "");
      return text(clock ? formatters.formatTime(clock) : String(value));
    }
    case "single_select":
    case "multi_select":
      return { kind: "options", options: optionBadges(definition, Array.isArray(value) ? value : [String(value)]) };
    case "reference":
      return {
        kind: "references",
        ids: Array.isArray(value) ? value : [String(value)],
        target: referenceConfigOf(definition)?.relatedTargetObjectType,
      };
    default:
      return text(Array.isArray(value) ? value.join(", ") : String(value));
  }
}

/** The display as one line of text. */
export function displayText(display: FacetDisplay | null): string {
  if (!display) return "";
  switch (display.kind) {
    case "text":
      return display.text;
    case "phone":
      return display.flag ? `${display.flag} ${display.text}` : display.text;
    case "options":
      return display.options.map((option) => option.label).join(", ");
    case "references":
      return display.ids.join(", ");
  }
}
