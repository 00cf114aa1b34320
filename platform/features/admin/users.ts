// What the users list shows of an account, apart from the screen that draws it.
import { formatRelative, type DateInput } from "@/features/settings/formatting";

export interface AdminUser {
  id: string;
  name?: string | null;
  email?: string | null;
  role?: string | null;
  workspaces?: { id: string; name?: string | null }[] | null;
  emailVerified?: boolean | null;
  lastActive?: DateInput | null;
  createdAt?: DateInput | null;
}

export interface WaitlistEntry {
  id: string;
  name?: string | null;
  email?: string | null;
  companyName?: string | null;
  createdAt?: DateInput | null;
}

/** The role as its badge reads; an account without one is an ordinary user. */
export function roleBadge(role: string | null | undefined): { label: string; destructive: boolean } {
  const value = role?.trim() || "user";
  return { label: value.toUpperCase(), destructive: value === "admin" };
}

/** The names of the first two workspaces, and how many more there are (0 when none). */
export function workspaceBadges(workspaces: AdminUser["workspaces"]): { names: string[]; more: number } {
  const list = workspaces ?? [];
  return { names: list.slice(0, 2).map((w) => w.name || w.id), more: Math.max(0, list.length - 2) };
}

/** How long ago the account was last active, or "Never" for one that never signed in. */
export function lastActiveText(value: DateInput | null | undefined, now: Date = new Date()): string {
  if (value === null || value === undefined || value === "") return "Never";
  return formatRelative(value, now) || "Never";
}
