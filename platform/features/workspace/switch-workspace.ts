import { useCallback } from "react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useRouter } from "@tanstack/react-router";
import { authClient } from "@/app/auth/auth-client";

interface SwitchDependencies {
  queryClient: Pick<QueryClient, "resetQueries">;
  router: {
    invalidate: () => Promise<unknown>;
    navigate: (options: { to: string; replace: boolean }) => Promise<unknown>;
  };
  setActive?: (organizationId: string) => Promise<{ error: { message?: string } | null }>;
  replaceAddress?: (href: string) => void;
}

export interface SwitchOptions {
  /** Where to go once the workspace is active, replacing the current address. */
  then?: string;
}

const setActiveWorkspace = (organizationId: string) => authClient.organization.setActive({ organizationId });
const replaceAddress = (href: string) => window.history.replaceState(window.history.state, "", href);

/**
 * Makes another workspace active without reloading the page. Every cached
 * result belongs to the old workspace, so the whole cache is reset before the
 * current route loads again; the signed-in providers follow the session's new
 * active workspace from there.
 */
export async function switchWorkspace(
  id: string,
  {
    queryClient,
    router,
    setActive = setActiveWorkspace,
    replaceAddress: setAddress = replaceAddress,
  }: SwitchDependencies,
  options: SwitchOptions = {},
) {
  const { error } = await setActive(id);
  if (error) throw new Error(error.message || "Failed to switch workspace");
  if (!options.then) {
    await queryClient.resetQueries();
    await router.invalidate();
    return;
  }
  // With sync on, the local store reloads the page as soon as the new
  // workspace shows in the session, so the address must already be the
  // destination; the router itself moves only once the cache holds the new
  // workspace, or its guards would judge the destination by the old one.
  setAddress(options.then);
  await queryClient.resetQueries();
  await router.navigate({ to: options.then, replace: true });
}
export function useSwitchWorkspace() {
  const queryClient = useQueryClient();
  const router = useRouter();
  return useCallback(
    (id: string, options?: SwitchOptions) => switchWorkspace(id, { queryClient, router }, options),
    [queryClient, router],
  );
}
