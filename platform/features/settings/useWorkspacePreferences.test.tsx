import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";

const service = vi.hoisted(() => ({
  effective: {} as Record<string, unknown>,
  defaults: { id: "wp_1", data: {} as Record<string, unknown> },
  // While set, reads never answer, so only the hook itself can put values back.
  hold: false,
  update: vi.fn(),
  updateDefaults: vi.fn(),
}));
const read = vi.hoisted(
  () => (value: unknown) => (service.hold ? new Promise(() => {}) : Promise.resolve(structuredClone(value))),
);
const notices = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }));

vi.mock("@/app/queries", () => ({
  queries: {
    preferences: {
      get: () => ({ queryKey: ["preferences", "effective"], queryFn: () => read(service.effective) }),
      getWorkspaceDefaults: () => ({
        queryKey: ["preferences", "defaults"],
        queryFn: () => read(service.defaults),
      }),
    },
  },
}));
vi.mock("@/app/mutations", () => ({
  mutations: { preferences: { update: service.update, updateDefaults: service.updateDefaults } },
}));
vi.mock("@/app/notify", () => ({ toast: notices }));

import { useFormatters, useWorkspacePreferences, useWorkspaceTimezone } from "./useWorkspacePreferences";

let client: QueryClient;
const wrapper = ({ children }: { children: ReactNode }) => (
  <QueryClientProvider client={client}>{children}</QueryClientProvider>
);

beforeEach(() => {
  client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  service.effective = { dateFormat: "MM/DD/YYYY", homeView: "/up-next" };
  service.defaults = { id: "wp_1", data: { timezone: "Europe/Paris", dateFormat: "YYYY-MM-DD" } };
  service.hold = false;
  service.update.mockReset();
  service.updateDefaults.mockReset();
  notices.success.mockReset();
  notices.error.mockReset();
});
afterEach(cleanup);

describe("useWorkspacePreferences", () => {
  it("reads stored values and falls back for absent or null ones", async () => {
    service.effective = { dateFormat: "DD MMM YYYY", language: null };
    const { result } = renderHook(() => useWorkspacePreferences(), { wrapper });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.get("dateFormat", "MM/DD/YYYY")).toBe("DD MMM YYYY");
    expect(result.current.get("language", "en-US")).toBe("en-US");
    expect(result.current.get("timeFormat", "12h")).toBe("12h");
  });

  it("shows the change before the service answers and keeps it once saved", async () => {
    let answer!: () => void;
    service.update.mockImplementation(() => new Promise<void>((resolve) => (answer = resolve)));
    const { result } = renderHook(() => useWorkspacePreferences(), { wrapper });
    await waitFor(() => expect(result.current.isLoading).toBe(false));

    let saved!: Promise<boolean>;
    act(() => {
      saved = result.current.set({ dateFormat: "DD MMM YYYY" });
    });
    await waitFor(() => expect(result.current.get("dateFormat", "")).toBe("DD MMM YYYY"));
    expect(result.current.isPending).toBe(true);
    expect(service.update).toHaveBeenCalledWith({ data: { dateFormat: "DD MMM YYYY" } });

    service.effective = { ...service.effective, dateFormat: "DD MMM YYYY" };
    await act(async () => {
      answer();
      expect(await saved).toBe(true);
    });
    expect(notices.success).toHaveBeenCalledWith("Preferences updated.");
    await waitFor(() => expect(result.current.isPending).toBe(false));
    expect(result.current.get("dateFormat", "")).toBe("DD MMM YYYY");
  });

  it("restores the previous value and says so when the write fails", async () => {
    service.update.mockRejectedValue(new Error("Unknown date format"));
    const { result } = renderHook(() => useWorkspacePreferences(), { wrapper });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    service.hold = true;

    await act(async () => {
      expect(await result.current.set({ dateFormat: "DD MMM YYYY", homeView: "contacts" })).toBe(false);
    });
    expect(result.current.get("dateFormat", "")).toBe("MM/DD/YYYY");
    expect(result.current.get("homeView", "")).toBe("/up-next");
    expect(notices.error).toHaveBeenCalledWith("Failed to update preferences.");
    expect(notices.success).not.toHaveBeenCalled();
  });

  it("writes the workspace defaults into the document's data and stays quiet when asked", async () => {
    let refuse!: () => void;
    service.updateDefaults.mockImplementation(
      () => new Promise<void>((_resolve, reject) => (refuse = () => reject(new Error("offline")))),
    );
    const { result } = renderHook(() => useWorkspacePreferences("workspaceDefaults", { toast: false }), { wrapper });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.preferences).toEqual({ timezone: "Europe/Paris", dateFormat: "YYYY-MM-DD" });
    service.hold = true;

    let saved!: Promise<boolean>;
    act(() => {
      saved = result.current.set({ timezone: "Asia/Tokyo" });
    });
    await waitFor(() =>
      expect(client.getQueryData(["preferences", "defaults"])).toEqual({
        id: "wp_1",
        data: { timezone: "Asia/Tokyo", dateFormat: "YYYY-MM-DD" },
      }),
    );
    await act(async () => {
      refuse();
      expect(await saved).toBe(false);
    });
    expect(service.updateDefaults).toHaveBeenCalledWith({ data: { timezone: "Asia/Tokyo" } });
    expect(result.current.get("timezone", "")).toBe("Europe/Paris");
    expect(notices.error).not.toHaveBeenCalled();
    expect(service.update).not.toHaveBeenCalled();
  });
});

describe("derived helpers", () => {
  it("gives the workspace time zone, or Toronto when none is stored", async () => {
    const { result } = renderHook(() => useWorkspaceTimezone(), { wrapper });
    await waitFor(() => expect(result.current).toBe("Europe/Paris"));
    service.defaults = { id: "wp_1", data: {} };
    client = new QueryClient();
    const fresh = renderHook(() => useWorkspaceTimezone(), { wrapper });
    await waitFor(() => expect(client.getQueryData(["preferences", "defaults"])).toBeDefined());
    expect(fresh.result.current).toBe("America/Toronto");
  });

  it("formats with the user's own format, not the workspace's", async () => {
    service.effective = { dateFormat: "DD MMM YYYY", timeFormat: "24h" };
    const { result } = renderHook(() => useFormatters(), { wrapper });
    await waitFor(() => expect(result.current.formatDate(new Date(2026, 2, 5))).toBe("05 Mar 2026"));
    expect(result.current.formatDateTime(new Date(2026, 2, 5, 18, 4))).toBe("05 Mar 2026 18:04");
  });
});
