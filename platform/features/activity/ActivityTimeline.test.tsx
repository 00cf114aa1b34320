import { QueryClientProvider } from "@tanstack/react-query";
import { createMemoryHistory, createRootRoute, createRouter, RouterProvider } from "@tanstack/react-router";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { ActivityTimeline } from "./ActivityTimeline";
import type { Activity } from "./activity";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  // jsdom plays no sound; the card only needs the element to exist.
  HTMLMediaElement.prototype.pause = () => {};
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const definitions = [
  {
    id: "fd_therapist",
    key: "preferred_therapist",
    label: "Preferred therapist",
    dataType: "reference",
    configJson: { relatedTargetObjectType: "workspace_user", relationMode: "single" },
  },
  { id: "fd_visit", key: "next_visit", label: "Next visit", dataType: "datetime" },
  { id: "fd_time", key: "preferred_time", label: "Preferred time", dataType: "time" },
  { id: "fd_birthday", key: "birthday", label: "Birthday", dataType: "date" },
].map((d) => ({ targetObjectType: "contact", status: "active", ...d }));

let n = 0;
const change = (field: string, label: string, newValue: unknown, extra: Record<string, unknown> = {}): Activity => ({
  id: `act_${++n}`,
  action: "field_changed",
  entityType: "contact",
  entityId: "con_1",
  actorWorkspaceUserId: "wu_1",
  actor: { displayName: "Dana Demo" },
  // A minute apart: each stands in a row of its own.
  occurredAt: new Date(Date.UTC(2026, 0, 1, 9, n)).toISOString(),
  metadata: { changes: [{ field, fieldLabel: label, newValue, newDisplayValue: null, ...extra }] },
});

function serve(items: Activity[]) {
  server.use(
    http.get(`${API}/activities`, () => HttpResponse.json({ items })),
    http.get(`${API}/facets`, ({ request }) =>
      HttpResponse.json(new URL(request.url).searchParams.get("targetObjectType") === "contact" ? definitions : []),
    ),
    http.get(`${API}/workspace/preferences`, () => HttpResponse.json({ dateFormat: "DD/MM/YYYY", timeFormat: "24h" })),
    http.get(`${API}/workspace/users`, () => HttpResponse.json([{ id: "wu_2", displayName: "Milo Member" }])),
  );
}

function renderFeed() {
  const root = createRootRoute({
    component: () => <ActivityTimeline entityType="contact" entityId="con_1" showNoteComposer={false} />,
  });
  const router = createRouter({ routeTree: root, history: createMemoryHistory({ initialEntries: ["/"] }) });
  render(
    <QueryClientProvider client={createQueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
}

const local = (iso: string, pattern: "datetime" | "time") => {
  const d = new Date(iso);
  const pad = (v: number) => String(v).padStart(2, "0");
  const clock = pattern === "time" ? `${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}` : null;
  return (
    clock ??
    `${pad(d.getDate())}/${pad(d.getMonth() + 1)}/${d.getFullYear()} ${pad(d.getHours())}:${pad(d.getMinutes())}`
  );
};

describe("activity feed", () => {
  it("shows changed values as people read them: members by name, instants and times in the reader's formats", async () => {
    serve([
      change("preferred_therapist", "Preferred therapist", "wu_2", { facetDefinitionId: "fd_therapist" }),
      // Recorded before changes carried their definition: found by the field's key.
      change("next_visit", "Next visit", "2026-12-20T10:00:00.000Z"),
      change("preferred_time", "Preferred time", "1970-01-01T14:30:00.000Z", { dataType: "time" }),
      change("birthday", "Birthday", "1990-05-17"),
      change("vip", "VIP", "wu_2", { newDisplayValue: "Gold" }),
      change("nickname", "Nickname", ""),
    ]);
    renderFeed();
    const feed = await screen.findByRole("list", { name: "Activity feed" });
    await waitFor(() => expect(feed).toHaveTextContent("set Preferred therapist to Milo Member"));
    for (const sentence of [
      `set Next visit to ${local("2026-12-20T10:00:00.000Z", "datetime")}`,
      "set Preferred time to 14:30",
      "set Birthday to 17/05/1990",
      "set VIP to Gold",
      "set Nickname to empty",
    ])
      expect(feed).toHaveTextContent(sentence);
    expect(feed).not.toHaveTextContent(/wu_2|T10:00|1970-01-01/);
  });

  it("plays a contact's call and shows its transcript, named by the caller's number", async () => {
    serve([
      {
        id: "act_call",
        action: "call_completed",
        entityType: "contact",
        entityId: "con_1",
        actorWorkspaceUserId: null,
        occurredAt: new Date().toISOString(),
        metadata: { toNumber: "+15125550160", fromNumber: "+14155550123", durationSeconds: 13 },
        callMessage: {
          direction: "inbound",
          status: "completed",
          recordingUrl: `${API}/recordings/ccm_1`,
          transcript: [
            { speaker: "Agent", text: "Thanks for calling." },
            { speaker: "Caller", text: "I'd like to book a visit." },
          ],
        },
      },
    ]);
    renderFeed();
    const feed = await screen.findByRole("list", { name: "Activity feed" });
    expect(await within(feed).findByText(/completed a call/)).toHaveTextContent(
      "completed a call with +1 415 555 0123 (13s)",
    );
    expect(within(feed).getByRole("button", { name: "Play recording" })).toBeInTheDocument();
    expect(within(feed).getByText("0:00 / 0:13")).toBeInTheDocument();
    await userEvent.click(within(feed).getByRole("button", { name: "Show transcript" }));
    const transcript = within(feed).getByRole("list", { name: "Transcript" });
    expect(transcript).toHaveTextContent("Tessarind");
    expect(transcript).toHaveTextContent("I'd like to book a visit.");
  });
});
