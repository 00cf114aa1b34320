// Three screens show a task's people by slightly different rules; each has its own function so one can change
// without moving the others.

export interface TaskPerson {
  displayName?: string | null;
  email?: string | null;
  /** The account behind the workspace user, when the service sends it. */
  user?: { name?: string | null } | null;
}

const words = (text: string) => text.trim().split(/\s+/).filter(Boolean);

/** The name the task's own page and panel show: display name, account name, e-mail, else "Unknown". */
export function taskDetailName(person: TaskPerson | null | undefined): string {
  return person?.displayName?.trim() || person?.user?.name?.trim() || person?.email?.trim() || "Unknown";
}

/**
 * Initials on the task's page and panel: the first letters of the first two words of its name, or the first two
 * characters of a one-word name, upper-cased; without any name the e-mail's first two characters, else "??".
 */
export function taskDetailInitials(person: TaskPerson | null | undefined): string {
  const name = person?.displayName?.trim() || person?.user?.name?.trim() || "";
  if (name) {
    const parts = words(name);
    if (parts.length === 1) return parts[0].slice(0, 2).toUpperCase();
    return parts
      .slice(0, 2)
      .map((part) => part.charAt(0))
      .join("")
      .toUpperCase();
  }
  const email = person?.email?.trim();
  return email ? email.slice(0, 2).toUpperCase() : "??";
}

/** Initials in the tasks list: the first letter of every word of the display name (else e-mail), case kept, two at most. */
export function taskListInitials(person: TaskPerson | null | undefined): string {
  const source = person?.displayName || person?.email || "";
  return source
    .split(" ")
    .filter(Boolean)
    .map((part) => part.charAt(0))
    .join("")
    .slice(0, 2);
}

/** The name Up Next shows: display name, else e-mail. */
export function upNextName(person: TaskPerson | null | undefined): string {
  return person?.displayName?.trim() || person?.email?.trim() || "";
}

/** Initials in Up Next: first letters of the first two words of the trimmed display name, or of its one word, upper-cased. */
export function upNextInitials(person: TaskPerson | null | undefined): string {
  const parts = words(person?.displayName ?? "");
  return parts
    .slice(0, 2)
    .map((part) => part.charAt(0).toUpperCase())
    .join("");
}
