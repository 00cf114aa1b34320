import type { QueryClient } from "@tanstack/react-query";
import { redirect } from "@tanstack/react-router";
import { authClient, type SessionRecord, type Workspace } from "./auth/auth-client";
import { queries } from "./queries";
import { queryKeys } from "./query-keys";

export type WorkspaceDecision =
  { kind: "ok"; workspaceId: string } | { kind: "activate"; workspaceId: string } | { kind: "none" };

/** What entering the signed-in layout does with the session's active workspace. */
export function decideActiveWorkspace(activeId: string | null | undefined, workspaces: Workspace[]): WorkspaceDecision {
  if (activeId && workspaces.some((w) => w.id === activeId)) return { kind: "ok", workspaceId: activeId };
  if (workspaces.length > 0) return { kind: "activate", workspaceId: workspaces[0].id };
  return { kind: "none" };
}

const toNewWorkspace = () => redirect({ to: "/new-workspace", search: { b: false } });

/**
 * Ensures the session names one of the user's workspaces, making the first one active
 * when it does not; without any workspace the user is sent to create one.
 */
export async function resolveActiveWorkspace(queryClient: QueryClient, { activate }: { activate: boolean }) {
  const [session, workspaces] = await Promise.all([
    queryClient.fetchQuery(queries.session.get()),
    queryClient.ensureQueryData(queries.workspace.get()),
  ]);
  const decision = decideActiveWorkspace(session?.session.activeOrganizationId, workspaces ?? []);
  if (decision.kind === "none") throw toNewWorkspace();
  if (decision.kind === "activate") {
    if (!activate) throw toNewWorkspace();
    const { error } = await authClient.organization.setActive({ organizationId: decision.workspaceId });
    if (error) throw new Error(error.message || "Failed to switch workspace, please try again.");
    await queryClient.invalidateQueries({ queryKey: queryKeys.session });
    await queryClient.fetchQuery(queries.session.get());
  }
  return decision.workspaceId;
}

/** The active workspace as the cached session and workspace list say, or null. */
export function activeWorkspaceOf(session: SessionRecord | null | undefined, workspaces: Workspace[] | undefined) {
  const decision = decideActiveWorkspace(session?.session.activeOrganizationId, workspaces ?? []);
  return decision.kind === "ok" ? decision.workspaceId : null;
}
