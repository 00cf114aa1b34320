// What the members screen shows and offers, computed from the membership list.

export type WorkspaceRole = "owner" | "admin" | "member";

export interface Member {
  id: string;
  role: string;
  createdAt: Date | string;
  user: { id: string; email: string; name?: string | null };
}

export interface MemberRow {
  id: string;
  memberId: string;
  name: string;
  email: string;
  role: string;
  createdAt: Date | string;
  organizationId: string;
  isCurrentUser: boolean;
}

export function canManageMembers(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}

/** Rows sorted by name (or e-mail when nameless), ignoring case. */
export function toMemberRows(
  members: Member[] | null | undefined,
  context: { organizationId: string; currentUserId: string | undefined },
): MemberRow[] {
  const rows = (members ?? []).map((member) => ({
    id: member.id,
    memberId: member.id,
    name: member.user.name?.trim() ?? "",
    email: member.user.email,
    role: member.role,
    createdAt: member.createdAt,
    organizationId: context.organizationId,
    isCurrentUser: member.user.id === context.currentUserId,
  }));
  const sortKey = (row: MemberRow) => (row.name || row.email).toLowerCase();
  return rows.sort((a, b) => sortKey(a).localeCompare(sortKey(b)));
}

export function filterMemberRows(rows: MemberRow[], search: string): MemberRow[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return rows;
  return rows.filter((row) => row.email.toLowerCase().includes(needle) || row.name.toLowerCase().includes(needle));
}

/** First letters of the first two words of the name, or of the e-mail, in capitals. */
export function initials(name: string | null | undefined, email?: string | null): string {
  const source = name?.trim() || email?.trim() || "";
  return source
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((word) => word[0]!.toUpperCase())
    .join("");
}

export function roleLabel(role: string): string {
  return role ? role[0]!.toUpperCase() + role.slice(1) : role;
}

export interface RowMenuState {
  makeAdminDisabled: boolean;
  makeMemberDisabled: boolean;
  removeDisabled: boolean;
}

/**
 * Nobody changes or removes himself here, and only owners and admins manage.
 * No entry promotes to owner: ownership moves by other means.
 */
export function rowMenuState(
  row: Pick<MemberRow, "role" | "isCurrentUser">,
  viewerRole: string | null | undefined,
): RowMenuState {
  const locked = !canManageMembers(viewerRole) || row.isCurrentUser;
  return {
    makeAdminDisabled: locked || row.role === "admin",
    makeMemberDisabled: locked || row.role === "member",
    removeDisabled: locked,
  };
}

export const WORKSPACE_NAME_MIN_LENGTH = 3;

export function workspaceNameError(name: string): string | null {
  return name.trim().length < WORKSPACE_NAME_MIN_LENGTH ? "Name must be at least 3 characters" : null;
}

/** The workspace switcher's search: by name, ignoring case. */
export function filterWorkspaces<T extends { name: string }>(workspaces: T[], search: string): T[] {
  const needle = search.trim().toLowerCase();
  if (!needle) return workspaces;
  return workspaces.filter((workspace) => workspace.name.toLowerCase().includes(needle));
}

/** A workspace slug is never shown; it only has to be unique. */
export function newWorkspaceSlug(): string {
  return crypto.randomUUID();
}
