// For component tests: the outbound screens inside a router of their own and a fresh query cache.
type Screen = () => React.ReactNode;
import { QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
  useRouterState,
} from "@tanstack/react-router";
import { render } from "@testing-library/react";
import { createQueryClient } from "@/app/query-client";
import { outboundNewSearch } from "@/app/search";

function Location() {
  const href = useRouterState({ select: (s) => s.location.href });
  return <output aria-label="Location">{href}</output>;
}

/** The outbound routes with the given screens (empty ones elsewhere), opened at `path`. */
export function renderOutboundRoutes(
  path: string,
  screens: { list?: Screen; create?: Screen; layout?: Screen; overview?: Screen },
) {
  const empty = () => null;
  const root = createRootRoute({
    component: () => (
      <>
        <Location />
        <Outlet />
      </>
    ),
  });
  const list = createRoute({ getParentRoute: () => root, path: "outbound", component: screens.list ?? empty });
  const create = createRoute({
    getParentRoute: () => root,
    path: "outbound/new",
    validateSearch: outboundNewSearch,
    component: screens.create ?? empty,
  });
  const outbound = createRoute({
    getParentRoute: () => root,
    path: "outbound/$outboundId",
    component: screens.layout ?? (() => <Outlet />),
  });
  const tabs = ["overview", "conversations", "settings"].map((tab) =>
    createRoute({
      getParentRoute: () => outbound,
      path: tab,
      component: tab === "overview" && screens.overview ? screens.overview : empty,
    }),
  );
  const channels = createRoute({ getParentRoute: () => root, path: "settings/channels", component: empty });
  const router = createRouter({
    routeTree: root.addChildren([list, create, outbound.addChildren(tabs), channels]),
    history: createMemoryHistory({ initialEntries: [path] }),
  });
  const queryClient = createQueryClient();
  render(
    <QueryClientProvider client={queryClient}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { router, queryClient };
}
