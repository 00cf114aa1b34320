/** A workspace address is kept on one line: pasted line breaks become single spaces. */
export function normalizeLocation(text: string): string {
  return text.replace(/[\r\n]+/g, " ").trim();
}

/** The location to save after editing, or null when nothing changed. */
export function locationChange(edited: string, stored: string | null | undefined): string | null {
  const next = normalizeLocation(edited);
  return next === (stored ?? "") ? null : next;
}
