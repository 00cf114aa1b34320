// For component tests of the task screens: a query cache that already holds the session, the members and the
// preferences, inside a router, so a screen renders without asking the service for them.
import type { ReactNode } from "react";
import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { render } from "@testing-library/react";
import { createQueryClient } from "@/app/query-client";
import { queryKeys } from "@/app/query-keys";

export const API = "http://127.0.0.1:4100";

export const MEMBERS = [
  { id: "wu_ada", userId: "us_ada", displayName: "Ada Lovelace", email: "ada@example.com" },
  { id: "wu_alan", userId: "us_alan", displayName: "Alan Turing", email: "alan@example.com" },
  { id: "wu_gone", userId: "us_gone", displayName: "Former Member", email: "gone@example.com", status: "removed" },
];

export function seededClient(): QueryClient {
  const client = createQueryClient();
  client.setQueryData(queryKeys.session, { user: { id: "us_ada", email: "ada@example.com" }, session: { id: "s" } });
  client.setQueryData(queryKeys.workspaceUsers, MEMBERS);
  client.setQueryData(queryKeys.preferences.effective, { timezone: "UTC" });
  client.setQueryData(queryKeys.preferences.defaults, { data: { timezone: "UTC" } });
  return client;
}

export function renderInApp(ui: () => ReactNode, client: QueryClient = seededClient(), path = "/") {
  const root = createRootRoute({ component: () => <>{ui()}</> });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: [path] }) });
  render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { client, router };
}
