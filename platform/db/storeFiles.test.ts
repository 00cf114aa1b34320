import { describe, expect, it, vi } from "vitest";
import { spreadSample, untilStoreFilesFree } from "./storeFiles";

describe("waiting for the store's files", () => {
  it("opens only once the previous holder has let go, asking less often as it waits", async () => {
    vi.useFakeTimers();
    try {
      let asked = 0;
      const freeOnFourthTry = async () => ++asked >= 4;
      const done = untilStoreFilesFree("tessarind-ws_1", freeOnFourthTry);
      await vi.advanceTimersByTimeAsync(20 + 40);
      expect(asked).toBe(3);
      await vi.advanceTimersByTimeAsync(80);
      await done;
      expect(asked).toBe(4);
    } finally {
      vi.useRealTimers();
    }
  });

  it("stops waiting after the time it is given, and the opening is tried anyway", async () => {
    vi.useFakeTimers();
    try {
      let asked = 0;
      const done = untilStoreFilesFree("tessarind-ws_1", async () => (asked++, false), 1_000);
      await vi.advanceTimersByTimeAsync(5_000);
      await expect(done).resolves.toBeUndefined();
      expect(asked).toBeLessThan(10);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    [[1, 2, 3], 5, [1, 2, 3]],
    [[1, 2, 3, 4, 5, 6, 7, 8, 9], 3, [1, 5, 9]],
    [[1, 2, 3, 4, 5, 6, 7, 8, 9, 10], 4, [1, 4, 7, 10]],
  ])("samples %j by %i as %j, first and last included", (items, count, expected) =>
    expect(spreadSample(items, count)).toEqual(expected),
  );
});
