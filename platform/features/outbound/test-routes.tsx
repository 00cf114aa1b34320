// For component tests: the outbound screens inside a router of their own and a fresh query cache.
type Screen = () => React.ReactNode;
import { createRootRoute, createRoute, Outlet, useRouterState } from "@tanstack/react-router";
import { outboundNewSearch } from "@/app/search";
import { renderRoutes } from "@/components/testing/app";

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
  const { router, client } = renderRoutes(root.addChildren([list, create, outbound.addChildren(tabs), channels]), {
    path,
  });
  return { router, queryClient: client };
}
