import { useCallback } from "react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useRouter } from "@tanstack/react-router";
import { authClient } from "../../app/auth/auth-client";

interface SwitchDependencies {
  queryClient: Pick<QueryClient, "resetQueries">;
  router: { invalidate: () => Promise<unknown> };
  setActive?: (organizationId: string) => Promise<{ error: { message?: string } | null }>;
}

const setActiveWorkspace = (organizationId: string) => authClient.organization.setActive({ organizationId });

/**
 * Makes another workspace active without reloading the page. Every cached
 * result belongs to the old workspace, so the whole cache is reset before the
 * current route loads again; the signed-in providers follow the session's new
 * active workspace from there.
 */
export async function switchWorkspace(id: string, { queryClient, router, setActive = setActiveWorkspace }: SwitchDependencies) {
  const { error } = await setActive(id);
  if (error) throw new Error(error.message || "Failed to switch workspace");
  await queryClient.resetQueries();
  await router.invalidate();
}

export function useSwitchWorkspace() {
  const queryClient = useQueryClient();
  const router = useRouter();
  return useCallback((id: string) => switchWorkspace(id, { queryClient, router }), [queryClient, router]);
}
