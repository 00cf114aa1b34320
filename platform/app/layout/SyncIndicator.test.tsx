import { QueryClient } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BatchRequest, BatchResult } from "@/db/apply";
import type { ServiceResult } from "@/db/deps";
import type { SyncStatus } from "@/db/status";
import { createSyncEngine, type SnapshotPage, type SyncEngine } from "@/db/sync";
import { SyncIndicatorView } from "./SyncIndicator";

afterEach(cleanup);

const indicator = () => screen.getByRole("status", { name: "Sync" });

describe("sync indicator", () => {
  it.each([
    [{ state: "up-to-date" }, "Up to date", false],
    [{ state: "syncing", progress: null }, "Syncing…", false],
    [{ state: "syncing", progress: 37 }, "Syncing… 37%", false],
    [{ state: "offline" }, "Offline", false],
    [
      { state: "failed", error: "relation contacts does not exist" },
      "Sync failedrelation contacts does not exist",
      true,
    ],
  ] as [SyncStatus, string, boolean][])("shows %j as %s", (status, text, retry) => {
    const onRetry = vi.fn();
    render(<SyncIndicatorView status={status} onRetry={onRetry} />);
    expect(indicator().textContent).toBe(text + (retry ? "Retry" : ""));
    expect(screen.queryByRole("button", { name: "Retry" }) !== null).toBe(retry);
    if (retry) {
      fireEvent.click(screen.getByRole("button", { name: "Retry" }));
      expect(onRetry).toHaveBeenCalledTimes(1);
    }
  });

  it("follows the engine's own state through a snapshot, a lost connection and a failed batch", async () => {
    const pages: ((page: ServiceResult<SnapshotPage>) => void)[] = [];
    let failBatches = false;
    const engine = createSyncEngine({
      getDb: () => ({ query: async () => ({ rows: [], fields: [] }) }) as never,
      applyBatch: async (request: BatchRequest): Promise<BatchResult> => {
        if (failBatches && request.events) throw new Error("disk full");
        return { cursor: 0, entries: request.entries?.length ?? 0, unknown: [] };
      },
      queryClient: new QueryClient(),
      log: () => {},
      fetchSyncPage: async () => ({ data: { entries: [], hasMore: false, cursor: 1 }, error: null, status: 200 }),
      fetchSnapshotPage: () => new Promise((resolve) => pages.push(resolve)),
    });
    const page = (nextTableIndex: number, hasMore: boolean): ServiceResult<SnapshotPage> => ({
      data: {
        entries: [{ id: 0, table: "contact", operation: "upsert", rowId: "c1", syncVersion: 1, data: { id: "c1" } }],
        hasMore,
        cursor: 7,
        nextTableIndex,
        nextRowOffset: 0,
      },
      error: null,
      status: 200,
    });
    const onRetry = vi.fn(() => void engine.initialSync());
    function Bound({ engine }: { engine: SyncEngine }) {
      const status = useSyncExternalStore(engine.status.subscribe, engine.status.get);
      return <SyncIndicatorView status={status} onRetry={onRetry} />;
    }
    render(<Bound engine={engine} />);
    expect(indicator().textContent).toBe("Syncing…");

    const pull = engine.initialSync();
    await vi.waitFor(() => expect(pages).toHaveLength(1));
    expect(indicator().textContent).toBe("Syncing… 0%");
    await act(async () => pages[0](page(21, true)));
    await vi.waitFor(() => expect(pages).toHaveLength(2));
    // 21 of the 42 mirrored tables walked.
    expect(indicator().textContent).toBe("Syncing… 50%");
    await act(async () => {
      pages[1](page(42, false));
      await pull;
    });
    expect(indicator().textContent).toBe("Up to date");

    act(() => void engine.setChannelConnected(true));
    act(() => void engine.setChannelConnected(false));
    expect(indicator().textContent).toBe("Offline");

    failBatches = true;
    engine.startSyncQueue();
    await act(async () => {
      engine.applySyncEvent({ logId: 9, type: "upsert", id: "c2", syncVersion: 2, table: "contact", data: {} });
      engine.flushEvents();
      await engine.whenQueueIdle();
    });
    expect(indicator().textContent).toBe("Sync faileddisk fullRetry");

    // Retry starts the engine over; with the store able to take the data again it catches up.
    failBatches = false;
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Retry" })));
    expect(onRetry).toHaveBeenCalledTimes(1);
    await act(async () => {
      await vi.waitFor(() => expect(pages).toHaveLength(3));
      pages[2](page(42, false));
    });
    await vi.waitFor(() => expect(indicator().textContent).toBe("Up to date"));
  });
});
