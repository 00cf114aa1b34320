import { createRootRoute, createRoute, Link, Outlet } from "@tanstack/react-router";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { chooseOption } from "@/components/ui/select-testing";
import type { AppointmentPanelRequest } from "./store";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { AppointmentPanel } = await import("./AppointmentPanel");

const server = serviceStandIn({ popups: true });
beforeEach(() => {
  toasts.length = 0;
});

const question = (identifier: string, label: string, extra: Record<string, unknown> = {}) => ({
  identifier,
  label,
  inputType: "text",
  enabled: true,
  required: false,
  ...extra,
});
const QUESTIONS: Record<string, unknown[]> = {
  apt_fit: [question("model", "Bike model")],
  apt_repair: [question("notes", "What is wrong?", { sortOrder: 1 }), question("model", "Which bike?")],
};

const appointment = {
  id: "ap_1",
  title: "Fitting",
  startTime: "2026-03-10T13:00:00.000Z",
  endTime: "2026-03-10T14:00:00.000Z",
  allDay: false,
  status: "confirmed",
  appointmentTypeId: "apt_fit",
  location: "Shop",
  description: "",
  metadata: { answers: { model: "Roadster" } },
  participants: [
    { role: "organizer", workspaceUserId: "wu_ana" },
    { role: "organizer", workspaceUserId: "wu_ben" },
  ],
};

function serve(sent: unknown[] = []) {
  server.use(
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({})),
    http.get(`${API}/workspace/preferences/defaults`, () =>
      HttpResponse.json({ data: { timezone: "America/Toronto", location: "Main office" } }),
    ),
    http.get(`${API}/workspace/users`, () =>
      HttpResponse.json([
        { id: "wu_ana", displayName: "Ana Ruiz" },
        { id: "wu_ben", displayName: "Ben Okafor" },
      ]),
    ),
    http.get(`${API}/facets`, () => HttpResponse.json([])),
    http.get(`${API}/appointments/types`, () =>
      HttpResponse.json([
        { id: "apt_fit", title: "Bike fitting", color: "green", status: "active" },
        { id: "apt_repair", title: "Repair", color: "red", status: "active" },
      ]),
    ),
    http.get(`${API}/appointments/types/:id/questions`, ({ params }) =>
      HttpResponse.json(QUESTIONS[params.id as string] ?? []),
    ),
    http.get(`${API}/appointments/availability/busy-blocks`, () =>
      HttpResponse.json({
        busyBlocks: [
          // The appointment being edited is in its own advisor's busy time.
          { workspaceUserId: "wu_ana", blocks: [{ appointmentId: "ap_1", ...span(13, 14), title: "Fitting" }] },
          { workspaceUserId: "wu_ben", blocks: [{ appointmentId: "ap_9", ...span(13.5, 15), title: "Team call" }] },
        ],
      }),
    ),
    http.get(`${API}/appointments/ap_1`, () => HttpResponse.json(appointment)),
    http.post(`${API}/appointments`, async ({ request }) => {
      sent.push(await request.json());
      return HttpResponse.json({ id: "ap_new" });
    }),
  );
}

/** Hours of 10 March 2026 in UTC (four hours ahead of Toronto). */
function span(from: number, to: number) {
  const at = (h: number) => new Date(Date.UTC(2026, 2, 10, Math.floor(h), (h % 1) * 60)).toISOString();
  return { start: at(from), end: at(to) };
}

function renderPanel(request: AppointmentPanelRequest) {
  const onClose = vi.fn();
  const root = createRootRoute({ component: () => <AppointmentPanel request={request} onClose={onClose} /> });
  renderRoutes(root);
  return { onClose };
}

const newRequest: AppointmentPanelRequest = {
  mode: "create",
  start: "2026-03-10T13:00:00.000Z",
  end: "2026-03-10T14:00:00.000Z",
};
const typePicker = () => screen.findByRole("combobox", { name: "Appointment type" }, { timeout: 5000 });

describe("appointment panel", { timeout: 20_000 }, () => {
  it("closes at once while untouched, and asks before discarding a typed title", async () => {
    serve();
    const user = userEvent.setup();
    const { onClose } = renderPanel(newRequest);
    const picker = await typePicker();
    await waitFor(() => expect(picker).toHaveTextContent("Bike fitting"), { timeout: 5000 });
    expect(screen.getByRole("textbox", { name: "Location" })).toHaveValue("Main office");

    await user.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("Discard unsaved changes?")).not.toBeInTheDocument();

    await user.type(screen.getByRole("textbox", { name: "Title" }), "Fitting");
    await user.click(screen.getByRole("button", { name: "Close" }));
    const ask = await screen.findByRole("alertdialog", { name: "Discard unsaved changes?" });
    expect(ask).toHaveTextContent("You have unsaved changes to your appointment. Are you sure you want to close?");
    await user.click(within(ask).getByRole("button", { name: "Keep editing" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue("Fitting");

    await user.click(screen.getByRole("button", { name: "Close" }));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Discard" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("keeps an answer under its identifier when the type changes and creates with the shown type's answers", async () => {
    const sent: unknown[] = [];
    serve(sent);
    const user = userEvent.setup();
    const { onClose } = renderPanel(newRequest);
    await user.type(await screen.findByRole("textbox", { name: "Bike model" }, { timeout: 5000 }), "Roadster");
    await user.type(screen.getByRole("textbox", { name: "Title" }), "Fitting");

    await chooseOption(user, await typePicker(), /Repair/);
    expect(await screen.findByRole("textbox", { name: "Which bike?" })).toHaveValue("Roadster");
    expect(screen.getByRole("textbox", { name: "What is wrong?" })).toHaveValue("");
    await user.type(screen.getByRole("textbox", { name: "What is wrong?" }), "Brakes rub");

    await chooseOption(user, await typePicker(), /Bike fitting/);
    expect(await screen.findByRole("textbox", { name: "Bike model" })).toHaveValue("Roadster");
    expect(screen.queryByRole("textbox", { name: "What is wrong?" })).not.toBeInTheDocument();

    await user.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(sent).toEqual([
      expect.objectContaining({
        title: "Fitting",
        appointmentTypeId: "apt_fit",
        startTime: "2026-03-10T13:00:00.000Z",
        endTime: "2026-03-10T14:00:00.000Z",
        location: "Main office",
        status: "confirmed",
        metadata: { answers: { model: "Roadster" } },
      }),
    ]);
    expect(toasts).toEqual(["Appointment created."]);
  });

  it("marks only the advisor whose other meeting overlaps as busy, never for the appointment itself", async () => {
    serve();
    renderPanel({ mode: "edit", appointmentId: "ap_1" });
    const list = await screen.findByRole("list", { name: "Chosen advisors" }, { timeout: 5000 });
    const row = (name: string) => within(list).getByText(name).closest("li") as HTMLElement;
    await waitFor(() => expect(within(row("Ben Okafor")).getByText("Busy")).toBeInTheDocument(), { timeout: 5000 });
    expect(row("Ben Okafor")).toHaveTextContent("Team call: 9:30 AM - 11:00 AM");
    expect(within(row("Ana Ruiz")).queryByText("Busy")).not.toBeInTheDocument();
    expect(screen.getByText("1 participant has a conflict")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Cancel Appointment" })).toBeInTheDocument();
  });

  it("asks before leaving the page with unsaved changes: Stay keeps the panel, Leave goes on and closes it", async () => {
    serve();
    const user = userEvent.setup();
    const onClose = vi.fn();
    const root = createRootRoute({
      component: () => (
        <>
          <Link to="/contacts">Contacts</Link>
          <AppointmentPanel request={newRequest} onClose={onClose} />
          <Outlet />
        </>
      ),
    });
    const contacts = createRoute({
      getParentRoute: () => root,
      path: "/contacts",
      component: () => <h1>Contacts page</h1>,
    });
    const { router } = renderRoutes(
      root.addChildren([createRoute({ getParentRoute: () => root, path: "/" }), contacts]),
    );
    await user.type(await screen.findByRole("textbox", { name: "Title" }, { timeout: 5000 }), "Fitting");

    await user.click(screen.getByRole("link", { name: "Contacts" }));
    const ask = await screen.findByRole("alertdialog", { name: "Discard unsaved changes?" });
    expect(ask).toHaveTextContent(
      "You have unsaved changes to your appointment. Are you sure you want to leave this page?",
    );
    await user.click(within(ask).getByRole("button", { name: "Stay" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument());
    expect(router.state.location.pathname).toBe("/");
    expect(onClose).not.toHaveBeenCalled();

    await user.click(screen.getByRole("link", { name: "Contacts" }));
    await user.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Leave" }));
    expect(await screen.findByRole("heading", { name: "Contacts page" })).toBeInTheDocument();
    expect(onClose).toHaveBeenCalled();
  });
});
