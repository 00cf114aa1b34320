import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import "@testing-library/jest-dom/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const service = vi.hoisted(() => ({ effective: {} as Record<string, unknown>, update: vi.fn() }));
vi.mock("@/app/queries", () => ({
  queries: {
    preferences: {
      get: () => ({ queryKey: ["preferences", "effective"], queryFn: async () => structuredClone(service.effective) }),
    },
  },
}));
vi.mock("@/app/mutations", () => ({ mutations: { preferences: { update: service.update } } }));
vi.mock("@/app/notify", () => ({ toast: { success: vi.fn(), error: vi.fn() } }));

const { NotificationSettingsPage } = await import("./NotificationSettingsPage");

beforeEach(() => {
  service.update.mockReset();
  service.update.mockImplementation(async ({ data }: { data: Record<string, unknown> }) => {
    Object.assign(service.effective, data);
    return service.effective;
  });
});
afterEach(cleanup);

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <NotificationSettingsPage />
    </QueryClientProvider>,
  );
}

describe("notification settings", () => {
  it("turning e-mail off disables the nine e-mail switches and keeps their values", async () => {
    service.effective = { notifyMentionEmail: false };
    renderPage();
    const master = await screen.findByRole("switch", { name: "Email notifications" });
    expect(screen.getByRole("switch", { name: "Contact assigned email" })).toBeChecked();
    expect(screen.getByRole("switch", { name: "Mentions email" })).not.toBeChecked();

    await userEvent.click(master);
    expect(service.update).toHaveBeenCalledWith({ data: { emailNotifications: false } });
    await waitFor(() => expect(screen.getByRole("switch", { name: "Contact assigned email" })).toBeDisabled());
    const emails = screen.getAllByRole("switch", { name: / email$/ });
    expect(emails).toHaveLength(9);
    for (const s of emails) expect(s).toBeDisabled();
    expect(screen.getByRole("switch", { name: "Contact assigned email" })).toBeChecked();
    expect(screen.getByRole("switch", { name: "Mentions email" })).not.toBeChecked();
    for (const s of screen.getAllByRole("switch", { name: / in-app$/ })) expect(s).toBeEnabled();
  });

  it("saves only the changed key", async () => {
    service.effective = {};
    renderPage();
    await userEvent.click(await screen.findByRole("switch", { name: "Task reminders in-app" }));
    expect(service.update).toHaveBeenCalledTimes(1);
    expect(service.update).toHaveBeenCalledWith({ data: { notifyTaskReminderInApp: false } });
  });
});
