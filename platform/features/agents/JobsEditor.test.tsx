import { useState } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { INBOX_JOBS, OUTBOUND_JOBS, type AgentJob } from "./agent-settings";
import { JobsEditor } from "./JobsEditor";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  Element.prototype.hasPointerCapture ??= () => false;
});
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

const types = [
  { id: "apty_1", title: "Initial assessment" },
  { id: "apty_2", title: "Follow-up visit" },
];

/** The editor as a page holds it: the page keeps the arrays and passes them back in. */
function Harness(props: { jobs: readonly AgentJob[]; enabled?: string[]; allowed?: string[]; seen: Seen }) {
  const [enabled, setEnabled] = useState(props.enabled ?? []);
  const [allowed, setAllowed] = useState(props.allowed ?? []);
  props.seen.enabled = enabled;
  props.seen.allowed = allowed;
  return (
    <JobsEditor
      jobs={props.jobs}
      enabledJobs={enabled}
      allowedAppointmentTypeIds={allowed}
      onEnabledJobsChange={setEnabled}
      onAllowedAppointmentTypeIdsChange={setAllowed}
    />
  );
}
type Seen = { enabled: string[]; allowed: string[] };

function renderEditor(props: Omit<Parameters<typeof Harness>[0], "seen">, typeList: unknown[] = types) {
  server.use(http.get(`${API}/appointments/types`, () => HttpResponse.json(typeList)));
  const seen: Seen = { enabled: [], allowed: [] };
  render(
    <QueryClientProvider client={createQueryClient()}>
      <Harness {...props} seen={seen} />
    </QueryClientProvider>,
  );
  return seen;
}

describe("JobsEditor", () => {
  it("offers each page its own jobs, in catalogue order", () => {
    renderEditor({ jobs: OUTBOUND_JOBS });
    expect(screen.getAllByRole("switch").map((s) => s.id)).toEqual(["agent-job-searchContext", "agent-job-booking"]);
    cleanup();
    renderEditor({ jobs: INBOX_JOBS });
    expect(screen.getByRole("switch", { name: "Hand off to human" })).toBeInTheDocument();
  });

  it("switching jobs appends and removes them", async () => {
    const seen = renderEditor({ jobs: INBOX_JOBS, enabled: ["handoff"] });
    await userEvent.click(screen.getByRole("switch", { name: "Search knowledge base" }));
    expect(seen.enabled).toEqual(["handoff", "searchContext"]);
    await userEvent.click(screen.getByRole("switch", { name: "Hand off to human" }));
    expect(seen.enabled).toEqual(["searchContext"]);
  });

  it("turning booking off keeps the allowed types; turning it on again shows them ticked", async () => {
    const seen = renderEditor({ jobs: INBOX_JOBS, enabled: ["booking"], allowed: ["apty_2"] });
    expect(screen.getByText("Select which appointment types the agent can book:")).toBeInTheDocument();
    await userEvent.click(await screen.findByRole("checkbox", { name: "Initial assessment" }));
    expect(seen.allowed).toEqual(["apty_2", "apty_1"]);
    await userEvent.click(screen.getByRole("checkbox", { name: "Follow-up visit" }));
    expect(seen.allowed).toEqual(["apty_1"]);

    await userEvent.click(screen.getByRole("switch", { name: "Book appointments" }));
    expect(screen.queryByRole("checkbox", { name: "Initial assessment" })).toBeNull();
    expect(seen).toEqual({ enabled: [], allowed: ["apty_1"] });

    await userEvent.click(screen.getByRole("switch", { name: "Book appointments" }));
    expect(await screen.findByRole("checkbox", { name: "Initial assessment" })).toBeChecked();
    expect(screen.getByRole("checkbox", { name: "Follow-up visit" })).not.toBeChecked();
  });

  it("says so when the workspace has no appointment types", async () => {
    renderEditor({ jobs: OUTBOUND_JOBS, enabled: ["booking"] }, []);
    expect(await screen.findByText("No appointment types configured")).toBeInTheDocument();
  });
});
