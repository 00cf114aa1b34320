import { createRootRoute } from "@tanstack/react-router";
import { screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import "@testing-library/jest-dom/vitest";
import { describe, expect, it, vi } from "vitest";
import { appointmentPanelStore } from "./store";
import { API, serviceStandIn } from "@/components/testing/service";
import { renderRoutes } from "@/components/testing/app";

const toasts: string[] = [];
vi.mock("sonner", () => ({
  toast: { error: (m: string) => toasts.push(`error: ${m}`), success: (m: string) => toasts.push(m) },
}));
const { MeetingDetailPanel } = await import("./MeetingDetailPanel");

const server = serviceStandIn({ popups: true, afterEach: () => appointmentPanelStore.close() });

function serve(patches: unknown[]) {
  server.use(
    http.get(`${API}/workspace/preferences/defaults`, () =>
      HttpResponse.json({ data: { timezone: "America/Toronto" } }),
    ),
    http.get(`${API}/facets`, () => HttpResponse.json([])),
    http.get(`${API}/contacts/ct_ada`, () => HttpResponse.json(null, { status: 404 })),
    http.get(`${API}/workspace/users`, () => HttpResponse.json([{ id: "wu_ana", displayName: "Ana Ruiz" }])),
    http.get(`${API}/appointments/types`, () =>
      HttpResponse.json([{ id: "apt_fit", title: "Bike fitting", color: "green", status: "active" }]),
    ),
    http.get(`${API}/appointments/types/apt_fit/questions`, () =>
      HttpResponse.json([
        {
          identifier: "model",
          label: "Bike model",
          inputType: "single_select",
          enabled: true,
          configJson: { options: [{ value: "rd", label: "Roadster" }] },
        },
        { identifier: "clipless", label: "Clipless pedals", inputType: "boolean", enabled: true },
      ]),
    ),
    http.get(`${API}/appointments/ap_1`, () =>
      HttpResponse.json({
        id: "ap_1",
        title: "Fitting",
        startTime: "2026-03-10T13:00:00.000Z",
        endTime: "2026-03-10T14:30:00.000Z",
        status: "confirmed",
        appointmentTypeId: "apt_fit",
        location: "Shop floor",
        description: "Bring the bike",
        metadata: { answers: { model: "rd", clipless: false } },
        participants: [
          { id: "p1", role: "attendee", contactId: "ct_ada", contactName: "Ada Lovelace", responseStatus: "accepted" },
          { id: "p2", role: "organizer", workspaceUserId: "wu_ana" },
          { id: "p3", role: "attendee", name: "Guest Rider", email: "guest@example.com" },
        ],
      }),
    ),
    http.patch(`${API}/appointments/ap_1`, async ({ request }) => {
      patches.push(await request.json());
      return HttpResponse.json({ id: "ap_1" });
    }),
  );
}

function renderPanel() {
  const root = createRootRoute({ component: () => <MeetingDetailPanel appointmentId="ap_1" onClose={() => {}} /> });
  renderRoutes(root);
}

describe("appointment detail panel", { timeout: 20_000 }, () => {
  it("shows the appointment in the workspace zone with its type, people and answers, and edits or cancels it", async () => {
    const patches: unknown[] = [];
    serve(patches);
    const user = userEvent.setup();
    renderPanel();
    expect(await screen.findByText("Fitting", {}, { timeout: 5000 })).toBeInTheDocument();
    expect(screen.getByText("Tuesday, March 10, 2026")).toBeInTheDocument();
    expect(screen.getByText(/^9:00 AM – 10:30 AM \(Eastern Daylight Time\)$/)).toBeInTheDocument();
    expect(await screen.findByText("Bike fitting")).toBeInTheDocument();
    expect(screen.getByText("confirmed")).toBeInTheDocument();
    const people = screen.getByRole("list", { name: "Participants" });
    expect(within(people).getByRole("link", { name: "Ada Lovelace" })).toBeInTheDocument();
    expect(people).toHaveTextContent("Ana Ruiz");
    expect(people).toHaveTextContent("Guest Rider");
    expect(screen.getByText("Shop floor")).toBeInTheDocument();
    expect(await screen.findByText("Roadster")).toBeInTheDocument();
    expect(screen.getByText("Clipless pedals").nextSibling).toHaveTextContent("No");

    await user.click(screen.getByRole("button", { name: "Edit" }));
    expect(appointmentPanelStore.get().request).toEqual({ mode: "edit", appointmentId: "ap_1" });

    await user.click(screen.getByRole("button", { name: "Cancel appointment" }));
    const ask = await screen.findByRole("alertdialog", { name: "Cancel appointment?" });
    await user.click(within(ask).getByRole("button", { name: "Cancel Appointment" }));
    await waitFor(() => expect(patches).toEqual([{ status: "cancelled" }]));
    expect(toasts).toContain("Appointment cancelled.");
  });
});
