import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import "@testing-library/jest-dom/vitest";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { ContactLimitsSection } from "./ContactLimitsSection";

const API = "http://127.0.0.1:4100";
const server = setupServer();
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterEach(() => {
  cleanup();
  server.resetHandlers();
});
afterAll(() => server.close());

function serve(data: Record<string, unknown>, role = "owner") {
  const saved: unknown[] = [];
  server.use(
    http.get(`${API}/auth/organization/get-active-member`, () => HttpResponse.json({ id: "m_1", role })),
    http.get(`${API}/workspace/preferences/defaults`, () => HttpResponse.json({ id: "pref_1", data })),
    http.patch(`${API}/workspace/preferences/defaults`, async ({ request }) => {
      const body = (await request.json()) as { data: Record<string, unknown> };
      saved.push(body.data);
      Object.assign(data, body.data);
      return HttpResponse.json({ id: "pref_1", data });
    }),
  );
  return saved;
}

function renderSection() {
  return render(
    <QueryClientProvider client={createQueryClient()}>
      <ContactLimitsSection />
    </QueryClientProvider>,
  );
}

describe("ContactLimitsSection", () => {
  it("saves a number from 1 to 100 when the field is left and brings the stored one back otherwise", async () => {
    const saved = serve({ globalContactLimitEnabled: true, globalContactLimit: 3 });
    renderSection();
    const field = await screen.findByLabelText("Maximum messages per contact");
    await waitFor(() => expect(field).toBeEnabled());

    for (const refused of ["0", "101"]) {
      await userEvent.clear(field);
      await userEvent.type(field, refused);
      await userEvent.tab();
      expect(field).toHaveValue(3);
    }
    expect(saved).toEqual([]);

    await userEvent.clear(field);
    await userEvent.type(field, "100");
    await userEvent.tab();
    await waitFor(() => expect(saved).toEqual([{ globalContactLimit: 100 }]));
    await waitFor(() => expect(field).toHaveValue(100));
  });

  it("keeps the number and period disabled while the limit is off, and everything for members", async () => {
    serve({});
    renderSection();
    const field = await screen.findByLabelText("Maximum messages per contact");
    expect(field).toBeDisabled();
    expect(field).toHaveValue(3);
    expect(screen.getByRole("combobox")).toHaveTextContent("Month");
    await waitFor(() => expect(screen.getByRole("switch")).toBeEnabled());
    cleanup();

    serve({ globalContactLimitEnabled: true }, "member");
    renderSection();
    expect(await screen.findByLabelText("Maximum messages per contact")).toBeDisabled();
    await waitFor(() => expect(screen.getByRole("switch")).toBeDisabled());
  });
});
