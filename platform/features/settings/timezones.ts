// The time zones a workspace may choose from, west to east.
export const TIMEZONE_NAMES = [
  "Pacific/Midway",
  "Pacific/Honolulu",
  "America/Anchorage",
  "America/Los_Angeles",
  "America/Tijuana",
  "America/Vancouver",
  "America/Phoenix",
  "America/Denver",
  "America/Edmonton",
  "America/Chicago",
  "America/Mexico_City",
  "America/Regina",
  "America/Winnipeg",
  "America/Guatemala",
  "America/Bogota",
  "America/Lima",
  "America/New_York",
  "America/Toronto",
  "America/Halifax",
  "America/Caracas",
  "America/Santiago",
  "America/St_Johns",
  "America/Sao_Paulo",
  "America/Argentina/Buenos_Aires",
  "America/Montevideo",
  "Atlantic/South_Georgia",
  "Atlantic/Azores",
  "Atlantic/Cape_Verde",
  "Europe/London",
  "Europe/Dublin",
  "Europe/Lisbon",
  "Africa/Casablanca",
  "Europe/Paris",
  "Europe/Berlin",
  "Europe/Madrid",
  "Europe/Rome",
  "Europe/Amsterdam",
  "Europe/Stockholm",
  "Africa/Lagos",
  "Europe/Athens",
  "Europe/Helsinki",
  "Africa/Cairo",
  "Africa/Johannesburg",
  "Asia/Jerusalem",
  "Europe/Istanbul",
  "Europe/Moscow",
  "Asia/Riyadh",
  "Africa/Nairobi",
  "Asia/Tehran",
  "Asia/Dubai",
  "Asia/Baku",
  "Asia/Kabul",
  "Asia/Karachi",
  "Asia/Tashkent",
  "Asia/Kolkata",
  "Asia/Kathmandu",
  "Asia/Dhaka",
  "Asia/Yangon",
  "Asia/Bangkok",
  "Asia/Jakarta",
  "Asia/Shanghai",
  "Asia/Hong_Kong",
  "Asia/Singapore",
  "Australia/Perth",
  "Asia/Tokyo",
  "Asia/Seoul",
  "Australia/Adelaide",
  "Australia/Brisbane",
  "Australia/Sydney",
  "Pacific/Guam",
  "Pacific/Noumea",
  "Pacific/Auckland",
  "Pacific/Fiji",
  "Pacific/Tongatapu",
] as const;

export interface TimezoneOption {
  value: string;
  label: string;
}

function zoneNamePart(timeZone: string, style: "longOffset" | "long", at: Date): string {
  const parts = new Intl.DateTimeFormat("en-US", { timeZone, timeZoneName: style }).formatToParts(at);
  return parts.find((part) => part.type === "timeZoneName")?.value ?? "";
}

/** "GMT-05:00 Eastern Standard Time — Toronto", as of the given instant. */
export function timezoneLabel(timeZone: string, at: Date = new Date()): string {
  let offset = zoneNamePart(timeZone, "longOffset", at);
  if (offset === "GMT") offset = "GMT+00:00";
  const longName = zoneNamePart(timeZone, "long", at);
  const city = (timeZone.split("/").pop() ?? timeZone).replace(/_/g, " ");
  return `${offset} ${longName} — ${city}`;
}

export function buildTimezoneOptions(at: Date = new Date()): TimezoneOption[] {
  return TIMEZONE_NAMES.map((value) => ({ value, label: timezoneLabel(value, at) }));
}

/** Labels are computed once per page load: offsets change only twice a year. */
export const TIMEZONE_OPTIONS: TimezoneOption[] = buildTimezoneOptions();

/** The zone's label from the list, or its IANA name when the list lacks it. */
export function describeTimezone(timeZone: string, options: TimezoneOption[] = TIMEZONE_OPTIONS): string {
  return options.find((option) => option.value === timeZone)?.label ?? timeZone;
}

export function filterTimezones(search: string, options: TimezoneOption[] = TIMEZONE_OPTIONS): TimezoneOption[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return options;
  return options.filter(
    (option) => option.label.toLowerCase().includes(needle) || option.value.toLowerCase().includes(needle),
  );
}
