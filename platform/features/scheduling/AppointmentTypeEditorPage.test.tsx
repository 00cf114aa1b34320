import { QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { AppointmentTypeEditorPage } from "./AppointmentTypeEditorPage";

const API = "http://127.0.0.1:4100";
const server = setupServer();
let requests: string[] = [];

beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
  requests = [];
});
afterAll(() => server.close());

function renderEditor(id: string) {
  const root = createRootRoute({ component: Outlet });
  const list = createRoute({
    getParentRoute: () => root,
    path: "settings/appointment-types",
    component: () => <p>Appointment types list</p>,
  });
  const editor = createRoute({
    getParentRoute: () => root,
    path: "settings/appointment-types/$appointmentId",
    component: AppointmentTypeEditorPage,
  });
  const router = createRouter({
    routeTree: root.addChildren([list, editor]),
    history: createMemoryHistory({ initialEntries: [`/settings/appointment-types/${id}`] }),
  });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

describe("appointment type editor", () => {
  it("says an unknown type could not be found, asks nothing more of the service and leads back to the list", async () => {
    server.use(
      http.get(`${API}/appointments/types`, () => HttpResponse.json([{ id: "apty_1", title: "Intro", duration: 30 }])),
      http.get(`${API}/appointments/availability/rules/:id`, ({ params }) => {
        requests.push(`rules ${String(params.id)}`);
        return HttpResponse.json({ error: "Not found" }, { status: 404 });
      }),
      http.get(`${API}/appointments/types/:id/questions`, ({ params }) => {
        requests.push(`questions ${String(params.id)}`);
        return HttpResponse.json({ error: "Not found" }, { status: 404 });
      }),
    );
    const router = renderEditor("apty_missing");
    expect(await screen.findByText("This appointment type could not be found.")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Appointment Type" })).toBeInTheDocument();
    expect(screen.queryByText("Couldn't load this list.")).not.toBeInTheDocument();
    expect(requests).toEqual([]);

    await userEvent.click(screen.getByRole("link", { name: "Back to appointment types" }));
    expect(await screen.findByText("Appointment types list")).toBeInTheDocument();
    expect(router.state.location.pathname).toBe("/settings/appointment-types");
  });
});
