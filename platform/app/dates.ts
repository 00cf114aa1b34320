// Timestamps arrive as text; the client works with Date values. Whole-value matches
// only: a sentence that mentions a timestamp stays text.
const ISO_WITH_ZONE = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})$/i;
// What Date.prototype.toString produces, e.g. "Tue Dec 15 2026 11:51:01 GMT+0000 (Coordinated Universal Time)".
const BROWSER_DATE_TEXT = /^[A-Z][a-z]{2} [A-Z][a-z]{2} \d{2} \d{4} \d{2}:\d{2}:\d{2} GMT[+-]\d{4}(?: \([^)]+\))?$/;
const DAY_MONTH_YEAR = /^(\d{1,2})\/(\d{1,2})\/(\d{4})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$/;
const YEAR_MONTH_DAY = /^(\d{4})\/(\d{1,2})\/(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?$/;

function calendarDate(y: number, m: number, d: number, h = 0, min = 0, s = 0): Date | null {
  const date = new Date(y, m - 1, d, h, min, s);
  // Date rolls 31/02 over into March; such text is not a date.
  const valid =
    date.getFullYear() === y && date.getMonth() === m - 1 && date.getDate() === d && h < 24 && min < 60 && s < 60;
  return valid ? date : null;
}

/** The date a text denotes, or null when it is not (wholly) a date. */
export function parseDateText(value: string): Date | null {
  const text = value.replaceAll('"', "").trim();
  if (text.length < 8 || text.length > 80) return null;
  if (ISO_WITH_ZONE.test(text) || BROWSER_DATE_TEXT.test(text)) {
    const date = new Date(text);
    return Number.isNaN(date.getTime()) ? null : date;
  }
  let m = DAY_MONTH_YEAR.exec(text);
  if (m) return calendarDate(+m[3], +m[2], +m[1], +(m[4] ?? 0), +(m[5] ?? 0), +(m[6] ?? 0));
  m = YEAR_MONTH_DAY.exec(text);
  if (m) return calendarDate(+m[1], +m[2], +m[3], +(m[4] ?? 0), +(m[5] ?? 0), +(m[6] ?? 0));
  return null;
}

/** JSON.parse with every date-like string value turned into a Date. */
export function parseJsonWithDates(text: string): unknown {
  return JSON.parse(text, (_key, value) => {
    if (typeof value !== "string") return value;
    return parseDateText(value) ?? value;
  });
}
