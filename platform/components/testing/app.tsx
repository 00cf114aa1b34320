// For component tests: screens inside a router of their own and a query cache, opened at an address.
import type { ReactNode } from "react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRouter,
  RouterProvider,
  type AnyRoute,
} from "@tanstack/react-router";
import { render } from "@testing-library/react";
import { createQueryClient } from "@/app/query-client";
import { queryKeys } from "@/app/query-keys";

export { API } from "./service";

export const MEMBERS = [
  { id: "wu_ada", userId: "us_ada", displayName: "Ada Lovelace", email: "ada@example.com" },
  { id: "wu_alan", userId: "us_alan", displayName: "Alan Turing", email: "alan@example.com" },
  { id: "wu_gone", userId: "us_gone", displayName: "Former Member", email: "gone@example.com", status: "removed" },
];

/** A query cache that already holds the session, the members and the preferences, so a screen need not ask. */
export function seededClient(): QueryClient {
  const client = createQueryClient();
  client.setQueryData(queryKeys.session, { user: { id: "us_ada", email: "ada@example.com" }, session: { id: "s" } });
  client.setQueryData(queryKeys.workspaceUsers, MEMBERS);
  client.setQueryData(queryKeys.preferences.effective, { timezone: "UTC" });
  client.setQueryData(queryKeys.preferences.defaults, { data: { timezone: "UTC" } });
  return client;
}

/** The route tree opened at `path`, with a fresh query cache unless one is given. */
export function renderRoutes(routeTree: AnyRoute, options: { path?: string; client?: QueryClient } = {}) {
  const client = options.client ?? createQueryClient();
  const router = createRouter({ routeTree, history: createMemoryHistory({ initialEntries: [options.path ?? "/"] }) });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { client, router };
}

/** One screen at `path`, with the seeded cache unless another is given. */
export function renderInApp(ui: () => ReactNode, client: QueryClient = seededClient(), path = "/") {
  return renderRoutes(createRootRoute({ component: () => <>{ui()}</> }), { path, client });
}
