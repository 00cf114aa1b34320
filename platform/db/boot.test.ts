import { afterEach, describe, expect, it } from "vitest";
import { expectSession, forgetSession, rememberedWorkspace, rememberWorkspace, sessionLikely } from "./boot";
import { opfsInitialPool, OPFS_SPARE_FILES } from "./workerProtocol";

describe("the hints that start the store early", () => {
  afterEach(() => localStorage.clear());

  it("expects a session after a sign-in or an opened store, and none after a sign-out", () => {
    expect(sessionLikely()).toBe(false);
    expectSession();
    expect(sessionLikely()).toBe(true);
    expect(rememberedWorkspace()).toBeNull();

    rememberWorkspace("ws-1");
    expect(rememberedWorkspace()).toBe("ws-1");

    forgetSession();
    expect(sessionLikely()).toBe(false);
    expect(rememberedWorkspace()).toBeNull();
  });

  it("treats storage that refuses access as no hint", () => {
    const original = Object.getOwnPropertyDescriptor(globalThis, "localStorage")!;
    Object.defineProperty(globalThis, "localStorage", {
      configurable: true,
      get() {
        throw new DOMException("denied", "SecurityError");
      },
    });
    try {
      expect(() => rememberWorkspace("ws-1")).not.toThrow();
      expect(sessionLikely()).toBe(false);
      expect(rememberedWorkspace()).toBeNull();
    } finally {
      Object.defineProperty(globalThis, "localStorage", original);
    }
  });
});

describe("the file handles a new store makes up front", () => {
  it.each([
    { files: 651, seeded: true, pool: 651 + OPFS_SPARE_FILES },
    // The engine makes its own data directory: the file system's default applies.
    { files: 651, seeded: false, pool: undefined },
    { files: 0, seeded: true, pool: undefined },
    { files: undefined, seeded: true, pool: undefined },
  ])("$files files, seeded $seeded: $pool", ({ files, seeded, pool }) => {
    expect(opfsInitialPool(files, seeded)).toBe(pool);
  });
});
