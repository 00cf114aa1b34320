import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { UpdateCard } from "./UpdateCard";
import { UPDATE_CHECK_DELAY_MS, useScheduledUpdateCheck, useUpdater, type UpdaterDeps } from "./useUpdater";

function fakeDesktop(update: object | null) {
  let emit: (payload: unknown) => void = () => {};
  let finish: () => void = () => {};
  const invoke = vi.fn(async (command: string, args?: object) => {
    if (command === "plugin:updater|check") return update;
    if (command === "plugin:updater|download_and_install") {
      // Progress comes back on the function passed as `onEvent`, as the shell's channel does.
      emit = (args as { onEvent: (p: unknown) => void }).onEvent;
      return new Promise<void>((resolve) => (finish = resolve));
    }
    throw new Error(`unexpected ${command}`);
  });
  const deps: UpdaterDeps = { invoke, reload: vi.fn() };
  return { deps, invoke, emit: (p: unknown) => emit(p), finish: () => finish() };
}

function Area({ isDesktop, deps }: { isDesktop: boolean; deps: UpdaterDeps }) {
  const updater = useUpdater(isDesktop, deps);
  useScheduledUpdateCheck(updater);
  return (
    <UpdateCard
      status={updater.status}
      isDesktop={isDesktop}
      onLater={updater.dismiss}
      onRestart={() => void updater.relaunch()}
    />
  );
}

describe("update check in the signed-in area", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("checks once after the delay, downloads with a bounded bar, and offers a restart", async () => {
    const desktop = fakeDesktop({ version: "0.0.45", rid: 7 });
    render(<Area isDesktop deps={desktop.deps} />);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 10));
    expect(desktop.invoke).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(20));
    expect(desktop.invoke).toHaveBeenCalledWith("plugin:updater|check");
    expect(desktop.invoke).toHaveBeenCalledWith("plugin:updater|download_and_install", {
      rid: 7,
      onEvent: expect.any(Function),
    });
    expect(screen.getByText("Downloading update...")).toBeTruthy();

    act(() => desktop.emit({ event: "Started", data: { contentLength: 100 } }));
    act(() => desktop.emit({ event: "Progress", data: { chunkLength: 60 } }));
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("60");
    act(() => desktop.emit({ event: "Progress", data: { chunkLength: 60 } }));
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("100");

    await act(async () => desktop.finish());
    expect(screen.getByText("Update ready")).toBeTruthy();
    expect(screen.getByText("Restart the app to apply the update.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(screen.queryByText("Update ready")).toBeNull();
  });

  it("shows nothing when no newer release exists", async () => {
    const desktop = fakeDesktop(null);
    const { container } = render(<Area isDesktop deps={desktop.deps} />);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS + 10));
    expect(desktop.invoke).toHaveBeenCalledTimes(1);
    expect(container.innerHTML).toBe("");
  });

  it("leaving before the delay cancels the check", async () => {
    const desktop = fakeDesktop({ version: "0.0.45", rid: 1 });
    const { unmount } = render(<Area isDesktop deps={desktop.deps} />);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    unmount();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS * 2);
    expect(desktop.invoke).not.toHaveBeenCalled();
  });

  it("does nothing outside the desktop runtime", async () => {
    const desktop = fakeDesktop({ version: "0.0.45", rid: 1 });
    render(<Area isDesktop={false} deps={desktop.deps} />);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS * 2));
    expect(desktop.invoke).not.toHaveBeenCalled();
  });

  it("a pending download without a length shows the pulsing bar", async () => {
    const desktop = fakeDesktop({ version: "0.0.45", rid: 1 });
    render(<Area isDesktop deps={desktop.deps} />);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS + 10));
    act(() => desktop.emit({ event: "Started", data: {} }));
    const bar = screen.getByRole("progressbar", { name: "Download progress" });
    expect(bar.hasAttribute("aria-valuenow")).toBe(false);
    expect(bar.className).toContain("animate-pulse");
  });
});
