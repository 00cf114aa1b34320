import type { ReactNode } from "react";
import { QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createQueryClient } from "@/app/query-client";
import { queryKeys } from "@/app/query-keys";
import type { ImportDetail } from "./import-wizard";
import { PROGRESS_POLL_MS, useImportProgress } from "./use-import-progress";

// The service's answers in order; the last one repeats.
let answers: string[] = [];
let calls: string[] = [];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  calls = [];
  vi.spyOn(globalThis, "fetch").mockImplementation(async (input) => {
    calls.push(String(input));
    const status = answers[Math.min(calls.length - 1, answers.length - 1)];
    const body = { import: { id: "imp_1", status, processedRows: calls.length, totalRows: 10 }, columns: [] };
    return new Response(JSON.stringify(body), { headers: { "content-type": "application/json" } });
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function mount() {
  const client = createQueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <QueryClientProvider client={client}>{children}</QueryClientProvider>
  );
  return { client, ...renderHook(() => useImportProgress("imp_1"), { wrapper }) };
}

// Response bodies are read on the event loop's real turns, which fake timers do not drive.
const settle = () =>
  act(async () => {
    for (let i = 0; i < 5; i++) await new Promise((resolve) => setImmediate(resolve));
  });
// The cache tells its observers on a zero timeout: let that run too.
const advance = async (ms: number) => {
  await act(() => vi.advanceTimersByTimeAsync(ms));
  await settle();
  await act(() => vi.advanceTimersByTimeAsync(0));
};
const tick = () => advance(PROGRESS_POLL_MS);

describe("following an import's progress", () => {
  it.each(["completed", "failed", "cancelled"])("asks every 2 s and stops once it is %s", async (final) => {
    answers = ["processing", "processing", final];
    const { client } = mount();
    await advance(0);
    expect(calls).toHaveLength(1);
    expect(calls[0]).toMatch(/\/imports\/imp_1$/);

    // Nothing before the 2 s are up.
    await advance(PROGRESS_POLL_MS - 100);
    expect(calls).toHaveLength(1);
    await advance(100);
    expect(calls).toHaveLength(2);
    await tick();
    expect(calls).toHaveLength(3);
    expect((client.getQueryData(queryKeys.imports.detail("imp_1")) as ImportDetail).import.status).toBe(final);

    for (let i = 0; i < 5; i++) await tick();
    expect(calls).toHaveLength(3);
  });

  it("goes on while the import waits to start or runs", async () => {
    answers = ["pending_review", "processing"];
    mount();
    await advance(0);
    for (let i = 0; i < 4; i++) await tick();
    expect(calls).toHaveLength(5);
  });

  it("stops when the screen closes", async () => {
    answers = ["processing"];
    const { unmount } = mount();
    await advance(0);
    await tick();
    expect(calls).toHaveLength(2);
    unmount();
    for (let i = 0; i < 5; i++) await tick();
    expect(calls).toHaveLength(2);
  });
});
