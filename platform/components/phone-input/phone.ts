// Phone numbers as typed and as stored: national digits formatted for the chosen
// country while typing; stored as E.164 once valid.
import {
  AsYouType,
  getCountries,
  getCountryCallingCode,
  Metadata,
  parsePhoneNumberFromString,
  type CountryCode,
  type PhoneNumber,
} from "libphonenumber-js";

export type { CountryCode };

export const DEFAULT_COUNTRY: CountryCode = "US";

/** The flag emoji: the two regional-indicator symbols of the ISO code. */
export function flagOf(code: string): string {
  return String.fromCodePoint(...[...code.toUpperCase()].map((c) => 0x1f1e6 + c.charCodeAt(0) - 65));
}

export interface Country {
  code: CountryCode;
  name: string;
  callingCode: string;
  flag: string;
}

let countries: Country[] | null = null;

/** Every country the library knows, the United States first, then by English name. */
export function allCountries(): Country[] {
  if (countries) return countries;
  const names = new Intl.DisplayNames(["en"], { type: "region" });
  const list = getCountries().map((code) => ({
    code,
    name: names.of(code) ?? code,
    callingCode: getCountryCallingCode(code),
    flag: flagOf(code),
  }));
  list.sort((a, b) => (a.code === "US" ? -1 : b.code === "US" ? 1 : a.name.localeCompare(b.name, "en")));
  countries = list;
  return list;
}

/** By name, calling code (with or without "+") or ISO code, ignoring case. */
export function filterCountries(list: readonly Country[], search: string): Country[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return [...list];
  const digits = needle.replace(/^\+/, "");
  return list.filter(
    (country) =>
      country.name.toLowerCase().includes(needle) ||
      country.code.toLowerCase() === needle ||
      (digits !== "" && /^\d+$/.test(digits) && country.callingCode.startsWith(digits)),
  );
}

export const digitsOf = (text: string) => text.replace(/\D/g, "");

/** National digits formatted as the user types for the country. */
export function formatAsTyped(digits: string, country: CountryCode): string {
  if (!digits) return "";
  return new AsYouType(country).input(digits);
}

/** What is stored for typed digits: E.164 when valid, else the calling code and the digits, else empty. */
export function storedPhoneValue(digits: string, country: CountryCode): string {
  if (!digits) return "";
  const parsed = parsePhoneNumberFromString(digits, country);
  if (parsed?.isValid()) return parsed.number;
  return `+${getCountryCallingCode(country)}${digits}`;
}

export interface PhoneView {
  country: CountryCode;
  /** The national digits the user works on. */
  digits: string;
  /** What the text box shows. */
  text: string;
}

/**
 * The country of a parsed number; for a number too short or unknown to say, the
 * main country of its calling code (+1 is the United States, +44 the United Kingdom).
 */
export function countryOfNumber(parsed: PhoneNumber): CountryCode | undefined {
  if (parsed.country) return parsed.country;
  const code = parsed.countryCallingCode;
  // The metadata lists the main country first; its typings omit the method.
  const metadata = new Metadata() as unknown as { getCountryCodesForCallingCode?: (c: string) => string[] | undefined };
  const owner = metadata.getCountryCodesForCallingCode?.(code)?.[0] as CountryCode | undefined;
  return owner ?? allCountries().find((country) => country.callingCode === code)?.code;
}

/** How a stored value shows: parsed into its country and national format, or unchanged. */
export function viewOfStored(
  value: string | null | undefined,
  fallbackCountry: CountryCode = DEFAULT_COUNTRY,
): PhoneView {
  const stored = (value ?? "").trim();
  if (!stored) return { country: fallbackCountry, digits: "", text: "" };
  const parsed = parsePhoneNumberFromString(stored, DEFAULT_COUNTRY);
  const country = parsed && countryOfNumber(parsed);
  if (parsed && country) {
    const digits = String(parsed.nationalNumber);
    return { country, digits, text: parsed.country ? parsed.formatNational() : formatAsTyped(digits, country) };
  }
  return { country: fallbackCountry, digits: digitsOf(stored), text: stored };
}

/**
 * The digits after an edit of the text box. A deleted formatting character (the
 * digits did not change although text was removed) takes the digit before it along,
 * or Backspace over ") " would never get anywhere.
 */
export function digitsAfterEdit(previousText: string, nextText: string, caret: number | null): string {
  const previousDigits = digitsOf(previousText);
  const nextDigits = digitsOf(nextText);
  if (nextDigits !== previousDigits || nextText.length >= previousText.length) return nextDigits;
  const position = caret ?? nextText.length;
  const before = digitsOf(nextText.slice(0, position)).length;
  if (before === 0) return nextDigits;
  return nextDigits.slice(0, before - 1) + nextDigits.slice(before);
}
