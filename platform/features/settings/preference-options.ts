// The choices the Profile and Workspace pages offer, and the values that stand
// in when a preference document does not hold a key.

export const DATE_FORMATS = [
  { label: "MM/DD/YYYY", pattern: "MM/dd/yyyy" },
  { label: "DD/MM/YYYY", pattern: "dd/MM/yyyy" },
  { label: "YYYY-MM-DD", pattern: "yyyy-MM-dd" },
  { label: "DD-MM-YYYY", pattern: "dd-MM-yyyy" },
  { label: "YYYY/MM/DD", pattern: "yyyy/MM/dd" },
  { label: "MMM DD, YYYY", pattern: "MMM dd, yyyy" },
  { label: "DD MMM YYYY", pattern: "dd MMM yyyy" },
] as const;

export type DateFormatLabel = (typeof DATE_FORMATS)[number]["label"];

export const TIME_FORMATS = [
  { label: "12-hour", value: "12h", pattern: "h:mm a" },
  { label: "24-hour", value: "24h", pattern: "HH:mm" },
] as const;

export type TimeFormat = (typeof TIME_FORMATS)[number]["value"];

export const HOME_VIEWS = [
  { label: "Up Next", value: "/up-next", route: "/up-next" },
  { label: "Contacts", value: "contacts", route: "/contacts" },
  { label: "Opportunities", value: "opportunities", route: "/opportunities" },
  { label: "Tasks", value: "tasks", route: "/tasks" },
  { label: "Schedules", value: "schedules", route: "/schedules" },
  { label: "Outbound", value: "outbound", route: "/outbound" },
  { label: "Analytics", value: "analytics", route: "/up-next" },
] as const;

export type HomeViewRoute = (typeof HOME_VIEWS)[number]["route"];

export const LANGUAGES = [
  { label: "English (Canada)", value: "en-CA" },
  { label: "English (US)", value: "en-US" },
  { label: "French", value: "fr" },
  { label: "Spanish", value: "es" },
] as const;

export const THEMES = [
  { label: "Light", value: "light" },
  { label: "Dark", value: "dark" },
  { label: "System", value: "system" },
] as const;

export const DEFAULT_DATE_FORMAT: DateFormatLabel = "MM/DD/YYYY";
export const DEFAULT_TIME_FORMAT: TimeFormat = "12h";
export const DEFAULT_HOME_VIEW = "/up-next";
export const DEFAULT_LANGUAGE = "en-US";
export const DEFAULT_TIMEZONE = "America/Toronto";

/** Weekday ranges that count as business hours when a workspace never set any. */
export const DEFAULT_BUSINESS_HOURS = {
  schedule: [1, 2, 3, 4, 5].map((day) => ({ day, start: "09:00", end: "17:00" })),
};

/** Where the signed-in index sends the user; unknown and retired values open Up Next. */
export function homeViewRoute(value: unknown): HomeViewRoute {
  const match = HOME_VIEWS.find((view) => view.value === value);
  return match ? match.route : "/up-next";
}

export function datePattern(label: unknown): string {
  const match = DATE_FORMATS.find((format) => format.label === label);
  return (match ?? DATE_FORMATS[0]).pattern;
}

export function timePattern(value: unknown): string {
  const match = TIME_FORMATS.find((format) => format.value === value);
  return (match ?? TIME_FORMATS[0]).pattern;
}

export function isDateFormatLabel(value: unknown): value is DateFormatLabel {
  return DATE_FORMATS.some((format) => format.label === value);
}

export function isTimeFormat(value: unknown): value is TimeFormat {
  return TIME_FORMATS.some((format) => format.value === value);
}
